#pragma once
// A short piece of outside input, for an error line that names what was wrong: a value of
// megabytes still makes a line a person can read, and a control byte cannot move the terminal.

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// The longest piece of input an error line quotes, in bytes.
constexpr std::size_t kShortQuoteBytes = 64;

// text with each control byte shown as '?'; when it is longer than limit bytes, only its first
// bytes, cut where a UTF-8 character starts, followed by "...".
std::string ShortQuote(std::string_view text, std::size_t limit = kShortQuoteBytes);

}  // namespace base
