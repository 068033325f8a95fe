#pragma once
// Bytes written as hex text and read back, for tables of cases and byte fixtures.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Two lower-case digits a byte, nothing between: "3c02f1".
std::string HexText(const void* bytes, std::size_t length);
std::string HexText(std::string_view bytes);
std::string HexText(const std::vector<std::uint8_t>& bytes);

// The bytes of hex text in either case. Blanks and line breaks between bytes are skipped, and so
// is a comment from '#' to the end of its line ("70 00 05  # sense key"). Anything else, or a
// lone digit, throws std::invalid_argument naming it.
std::vector<std::uint8_t> HexBytes(std::string_view text);
// The same bytes as a string.
std::string HexString(std::string_view text);

}  // namespace testsupport
