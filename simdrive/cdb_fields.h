#pragma once
// The fields of a command block as the drive reads them: only as many bytes as the operation
// code's group defines (6 for group 0, 10 for groups 1 and 2), whatever length the host gave.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace simdrive {

constexpr std::uint8_t OP_TEST_UNIT_READY = 0x00;
constexpr std::uint8_t OP_INQUIRY = 0x12;
constexpr std::uint8_t OP_WRITE_BUFFER = 0x3B;
constexpr std::uint8_t OP_READ_BUFFER = 0x3C;

struct CdbFields {
    bool present = false;   // at least the operation code came
    bool complete = false;  // the whole group length came
    std::uint8_t opcode = 0;
    std::uint8_t mode = 0;          // READ/WRITE BUFFER byte 1, low 5 bits
    std::uint8_t buffer = 0;        // READ/WRITE BUFFER byte 2
    std::uint32_t offset = 0;       // READ/WRITE BUFFER bytes 3..5
    std::uint32_t length = 0;       // READ/WRITE BUFFER bytes 6..8, INQUIRY bytes 3..4
    std::uint8_t inquiryFlags = 0;  // INQUIRY byte 1 (EVPD) and page code, non-zero: not standard
};

// The command block length that SCSI defines for the operation code's group: 6 for group 0, 10 for
// groups 1 and 2, 16 for group 4, 12 for group 5. None for group 3 (reserved, and the variable
// length commands) and groups 6 and 7 (vendor specific), whose length the group does not tell.
std::optional<std::size_t> CdbLengthOfGroup(std::uint8_t opcode);

// Bytes past cdbLength are never read; missing fields read as 0.
CdbFields DecodeCdb(const std::uint8_t* cdb, std::size_t cdbLength);

}  // namespace simdrive
