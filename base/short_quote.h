#pragma once
// A short piece of outside input, for an error line that names what was wrong: a value of
// megabytes still makes a line a person can read.

#include <string>
#include <string_view>

namespace simdrive {

// The longest piece of input an error line quotes, in bytes.
constexpr std::size_t kShortQuoteBytes = 64;

// text itself when it is at most kShortQuoteBytes long; otherwise its first bytes, cut where a
// UTF-8 character starts, followed by "...".
std::string ShortQuote(std::string_view text);

}  // namespace simdrive
