#pragma once
// Text made safe to print on a terminal.

#include <string>
#include <string_view>

namespace platform::headless {

// Keeps valid UTF-8; turns "\r\n" and a lone '\r' into '\n'; replaces bytes that are not UTF-8
// and control characters other than '\n' and '\t' (escape sequences in any text shown
// included) with U+FFFD.
std::string TerminalText(std::string_view text);

}  // namespace platform::headless
