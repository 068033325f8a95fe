#pragma once
// The toolkit's texts are UTF-8; Win32's wide calls take UTF-16. Converted once, at the edge.

#include <string>
#include <string_view>

namespace platform::win32 {

// Bytes that are not valid UTF-8 become U+FFFD.
std::wstring Widen(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Narrow(std::wstring_view wide);

}  // namespace platform::win32
