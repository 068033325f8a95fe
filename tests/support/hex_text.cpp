/*
 * Converts between bytes and hex text: every HexText overload forwards to simdrive::HexText,
 * HexBytes parses text pair by pair while skipping blanks and '#' comments, and HexString copies
 * its bytes into a string.
 */
#include "tests/support/hex_text.h"

#include <stdexcept>

#include "simdrive/json_fields.h"

namespace testsupport {
namespace {

// The value of one hex digit in either case, or -1 for any other character.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string HexText(const void* bytes, std::size_t length) {
    return simdrive::HexText(static_cast<const std::uint8_t*>(bytes), length);
}

std::string HexText(std::string_view bytes) {
    return HexText(bytes.data(), bytes.size());
}

std::string HexText(const std::vector<std::uint8_t>& bytes) {
    return HexText(bytes.data(), bytes.size());
}

std::vector<std::uint8_t> HexBytes(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '#') {
            // When no line break follows the '#', find gives npos and min ends the scan at the
            // text's end.
            i = std::min(text.find('\n', i), text.size());
        } else if (i + 1 < text.size() && DigitValue(c) >= 0 && DigitValue(text[i + 1]) >= 0) {
            bytes.push_back(
                static_cast<std::uint8_t>(DigitValue(c) * 16 + DigitValue(text[i + 1])));
            i += 2;
        } else {
            // substr shows up to two characters, or one when the bad character is last.
            throw std::invalid_argument("hex text: '" + std::string(text.substr(i, 2)) + "' at " +
                                        std::to_string(i) + " is not a byte");
        }
    }
    return bytes;
}

std::string HexString(std::string_view text) {
    const std::vector<std::uint8_t> bytes = HexBytes(text);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace testsupport
