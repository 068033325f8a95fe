#pragma once
// Fixed-format sense data (response code 0x70, 18 bytes) and the "kk/aa/qq" text that profiles
// use for it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace simdrive {

constexpr std::size_t FIXED_SENSE_SIZE = 18;

// key is sense byte 2 as a whole: 22 gives key 2 with the incorrect-length bit set.
struct SenseTriple {
    std::uint8_t key = 0;
    std::uint8_t asc = 0;
    std::uint8_t ascq = 0;
    bool operator==(const SenseTriple&) const = default;
};

constexpr SenseTriple SENSE_NO_MEDIUM{0x02, 0x3A, 0x00};
constexpr SenseTriple SENSE_INIT_REQUIRED{0x02, 0x04, 0x02};
constexpr SenseTriple SENSE_BECOMING_READY{0x02, 0x04, 0x01};
constexpr SenseTriple SENSE_POWER_ON_RESET{0x06, 0x29, 0x00};
constexpr SenseTriple SENSE_INVALID_OPCODE{0x05, 0x20, 0x00};
constexpr SenseTriple SENSE_INVALID_FIELD_IN_CDB{0x05, 0x24, 0x00};
// HARDWARE ERROR, internal target failure: what the drive answers when its state could not be kept.
constexpr SenseTriple SENSE_INTERNAL_TARGET_FAILURE{0x04, 0x44, 0x00};

// "kk/aa/qq": two hexadecimal digits each, either case; nothing else.
std::optional<SenseTriple> ParseSenseTriple(std::string_view text);

void WriteFixedSense(const SenseTriple& triple, std::uint8_t (&sense)[FIXED_SENSE_SIZE]);

}  // namespace simdrive
