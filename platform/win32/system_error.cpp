/*
 * Reads and sets the calling thread's last-error code, and turns a code into readable text through
 * FormatMessageW.
 */
#include "platform/native/system_error.h"

#include <string_view>

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace platform::native {

std::uint32_t LastSystemError() {
    return ::GetLastError();
}

void SetSystemError(std::uint32_t code) {
    ::SetLastError(code);
}

// In the user's language, as the system shows it, without the line break it ends with.
std::string SystemErrorText(std::uint32_t code) {
    wchar_t buffer[512];
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                         0, buffer, sizeof buffer / sizeof buffer[0], nullptr);
    // FormatMessageW returns 0 when it has no text for the code, so the view is empty and the
    // result becomes "error " and the number.
    std::wstring_view text(buffer, length);
    // System messages end in a line break, so "Access is denied.\r\n" comes out as "Access is
    // denied.".
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.remove_suffix(1);
    }
    return text.empty() ? "error " + std::to_string(code) : win32::Utf8FromWide(text);
}

const char* SystemName() {
    return "Windows";
}

}  // namespace platform::native
