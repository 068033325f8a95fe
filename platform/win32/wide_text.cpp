/*
 * Converts between UTF-8 and UTF-16 with the system's code-page calls. Each direction calls the
 * system twice: once with no buffer to learn the length, then again to fill a string of exactly
 * that size. The counts these calls take are int, so longer input is refused, never cut short.
 */
#include "platform/win32/wide_text.h"

#include <climits>

#include "platform/win32/windows_api.h"

namespace platform::win32 {
namespace {

// flags 0 replaces what is not UTF-8 with U+FFFD; MB_ERR_INVALID_CHARS refuses it.
std::optional<std::wstring> Widen(std::string_view text, DWORD flags) {
    if (text.empty()) {
        return std::wstring();
    }
    if (text.size() > INT_MAX) {
        return std::nullopt;
    }
    const int length = static_cast<int>(text.size());
    const int wide = ::MultiByteToWideChar(CP_UTF8, flags, text.data(), length, nullptr, 0);
    // Under MB_ERR_INVALID_CHARS an invalid sequence also gives 0, which becomes null here.
    if (wide <= 0) {
        return std::nullopt;
    }
    std::wstring result(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, flags, text.data(), length, result.data(), wide);
    return result;
}

}  // namespace

std::optional<std::wstring> WideFromUtf8(std::string_view text) {
    return Widen(text, MB_ERR_INVALID_CHARS);
}

std::wstring WideForDisplay(std::string_view text) {
    return Widen(text, 0).value_or(std::wstring());
}

std::string Utf8FromWide(std::wstring_view text) {
    // One UTF-16 unit needs at most three UTF-8 bytes, so this limit keeps the output length
    // within int. Too long and failed input both give an empty string.
    if (text.empty() || text.size() > INT_MAX / 3) {
        return std::string();
    }
    const int length = static_cast<int>(text.size());
    const int narrow =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0) {
        return std::string();
    }
    std::string result(static_cast<std::size_t>(narrow), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, result.data(), narrow, nullptr, nullptr);
    return result;
}

}  // namespace platform::win32
