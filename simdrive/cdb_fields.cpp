/*
 * Decodes a command block the way the simulated drive reads it. The operation code's group sets
 * how many bytes count, and those bytes are copied into a zeroed 16-byte buffer. Only INQUIRY and
 * READ/WRITE BUFFER get fields beyond the operation code.
 */
#include "simdrive/cdb_fields.h"

namespace simdrive {

std::optional<std::size_t> CdbLengthOfGroup(std::uint8_t opcode) {
    // The group is the top three bits. WRITE BUFFER, 0x3B, is group 1, so 10 bytes; INQUIRY, 0x12,
    // is group 0, so 6 bytes.
    switch (opcode >> 5) {
        case 0:
            return 6;
        case 1:
        case 2:
            return 10;
        case 4:
            return 16;
        case 5:
            return 12;
        default:
            return std::nullopt;
    }
}

CdbFields DecodeCdb(const std::uint8_t* cdb, std::size_t cdbLength) {
    CdbFields fields;
    if (cdb == nullptr || cdbLength == 0) {
        return fields;
    }
    fields.present = true;
    fields.opcode = cdb[0];
    std::uint8_t bytes[16] = {};
    // Outside the defined groups the drive reads only the operation code, which it refuses.
    const std::size_t group = CdbLengthOfGroup(fields.opcode).value_or(1);
    // A short block is still decoded, with its missing bytes reading 0. For example, a 6-byte
    // WRITE BUFFER gives complete false and length 0.
    fields.complete = cdbLength >= group;
    for (std::size_t i = 0; i < group && i < cdbLength; ++i) {
        bytes[i] = cdb[i];
    }
    if (fields.opcode == OP_INQUIRY) {
        fields.inquiryFlags = static_cast<std::uint8_t>((bytes[1] & 0x01) | bytes[2]);
        // The allocation length is big-endian: bytes 03 00 give 768.
        fields.length = static_cast<std::uint32_t>(bytes[3] << 8 | bytes[4]);
    } else if (fields.opcode == OP_READ_BUFFER || fields.opcode == OP_WRITE_BUFFER) {
        fields.mode = bytes[1] & 0x1F;
        fields.buffer = bytes[2];
        fields.offset = static_cast<std::uint32_t>(bytes[3] << 16 | bytes[4] << 8 | bytes[5]);
        fields.length = static_cast<std::uint32_t>(bytes[6] << 16 | bytes[7] << 8 | bytes[8]);
    }
    return fields;
}

}  // namespace simdrive
