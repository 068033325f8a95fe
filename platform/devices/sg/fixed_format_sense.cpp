/*
 * Converts descriptor-format sense data to the fixed format in the caller's buffer. The input is
 * copied aside before the output is built in a separate 18-byte array and written back over it, so
 * reading and writing never overlap. Only the information and sense-key specific descriptors are
 * carried over.
 */
#include "platform/devices/sg/fixed_format_sense.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform::devices::sg {
namespace {

constexpr std::size_t kFixedLength = 18;
constexpr std::uint8_t kInformationDescriptor = 0x00;
constexpr std::uint8_t kSenseKeySpecificDescriptor = 0x02;

}  // namespace

std::uint8_t ToFixedFormatSense(std::uint8_t* sense, std::uint8_t length, std::uint8_t capacity) {
    if (length == 0 || ((sense[0] & 0x7F) != 0x72 && (sense[0] & 0x7F) != 0x73)) {
        return length;
    }
    std::array<std::uint8_t, 256> in{};
    std::memcpy(in.data(), sense, length);
    std::array<std::uint8_t, kFixedLength> out{};
    // Current sense (0x72) maps to 0x70 and deferred sense (0x73) to 0x71. Key, ASC and ASCQ move
    // from bytes 1 to 3 to bytes 2, 12 and 13.
    out[0] = (in[0] & 0x7F) == 0x72 ? 0x70 : 0x71;
    out[2] = in[1] & 0x0F;
    out[7] = kFixedLength - 8;
    out[12] = in[2];
    out[13] = in[3];

    // Descriptors that have a place in the fixed format: information and sense-key specific.
    std::size_t end = std::min<std::size_t>(length, 8 + in[7]);
    // Each descriptor is a type byte and a length byte, then that many bytes. The walk stops at
    // the additional length in byte 7 or at the bytes received, whichever comes first. For
    // example, length 20 with byte 7 = 12 gives end 20.
    for (std::size_t at = 8; at + 2 <= end; at += 2 + in[at + 1]) {
        std::size_t descriptorEnd = at + 2 + in[at + 1];
        if (descriptorEnd > end) {
            break;
        }
        // The 8-byte information field fits the 4-byte fixed field only when its top 4 bytes are
        // zero. Bit 7 of descriptor byte 2 marks it valid, and the VALID bit is then set in byte
        // 0.
        if (in[at] == kInformationDescriptor && descriptorEnd >= at + 12 && (in[at + 2] & 0x80) &&
            in[at + 4] == 0 && in[at + 5] == 0 && in[at + 6] == 0 && in[at + 7] == 0) {
            out[0] |= 0x80;
            std::memcpy(&out[3], &in[at + 8], 4);
        } else if (in[at] == kSenseKeySpecificDescriptor && descriptorEnd >= at + 7) {
            std::memcpy(&out[15], &in[at + 4], 3);
        }
    }

    // When capacity is below 18, the fixed sense is cut to capacity.
    std::uint8_t newLength =
        static_cast<std::uint8_t>(std::min<std::size_t>(kFixedLength, capacity));
    std::memcpy(sense, out.data(), newLength);
    return newLength;
}

}  // namespace platform::devices::sg
