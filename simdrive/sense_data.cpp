/*
 * Turns the "kk/aa/qq" text of a profile into a SenseTriple, and lays a triple out as 18 bytes of
 * fixed-format sense data. ParseSenseTriple checks the shape of the text, and HexByte converts
 * each two-character field.
 */
#include "simdrive/sense_data.h"

#include <algorithm>

namespace simdrive {
namespace {

// Accumulates the digits with the most significant first: "3A" gives 3*16 + 10 = 58. Any character
// that is not a hex digit rejects the whole field.
std::optional<std::uint8_t> HexByte(std::string_view text) {
    std::uint8_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        value = static_cast<std::uint8_t>(value * 16 + digit);
    }
    return value;
}

}  // namespace

std::optional<SenseTriple> ParseSenseTriple(std::string_view text) {
    // Length and slash positions are checked first, so each substr below is exactly two
    // characters.
    if (text.size() != 8 || text[2] != '/' || text[5] != '/') {
        return std::nullopt;
    }
    auto key = HexByte(text.substr(0, 2));
    auto asc = HexByte(text.substr(3, 2));
    auto ascq = HexByte(text.substr(6, 2));
    if (!key || !asc || !ascq) {
        return std::nullopt;
    }
    return SenseTriple{*key, *asc, *ascq};
}

void WriteFixedSense(const SenseTriple& triple, std::uint8_t (&sense)[FIXED_SENSE_SIZE]) {
    // Zeroing first leaves every byte that is not set below at 0.
    std::fill(std::begin(sense), std::end(sense), 0);
    sense[0] = 0x70;
    sense[2] = triple.key;
    // 18 - 8 = 10, the count of bytes after byte 7.
    sense[7] = FIXED_SENSE_SIZE - 8;  // additional sense length
    sense[12] = triple.asc;
    sense[13] = triple.ascq;
}

}  // namespace simdrive
