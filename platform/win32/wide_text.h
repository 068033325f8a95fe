#pragma once
// The layer's texts are UTF-8; the Win32 calls it makes take UTF-16.

#include <optional>
#include <string>
#include <string_view>

namespace platform::win32 {

// Null when text is not valid UTF-8 (no name on the system could be spelt by it).
std::optional<std::wstring> WideFromUtf8(std::string_view text);

// Text to be shown: bytes that are not valid UTF-8 become U+FFFD.
std::wstring WideForDisplay(std::string_view text);

// A name or a path from the system, as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

}  // namespace platform::win32
