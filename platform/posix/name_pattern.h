#pragma once
// File-name patterns and name order of directory searches, as on the original platform.

#include <string_view>

namespace platform::posix {

// Letters match without regard to case, '?' matches one character (one UTF-8 sequence), '*' any
// run of characters, and a pattern ending in ".*" also matches a name that has no dot.
bool NameMatches(std::string_view pattern, std::string_view name);

// The order of names in a search: by their upper-cased bytes; names equal in that way by their
// bytes, so that the order is total.
bool NameBefore(std::string_view left, std::string_view right);

}  // namespace platform::posix
