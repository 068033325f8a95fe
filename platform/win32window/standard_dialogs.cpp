/*
 * Shows the system message box and the open or save file dialog for the toolkit's requests. UTF-8
 * texts are widened before each call, and the chosen path is narrowed back. AnswerOfShownBox
 * reduces whatever MessageBoxW returned to IDOK or IDCANCEL, and FileDialogFilter turns the
 * toolkit's '|'-separated filter into the NUL-separated list that OPENFILENAMEW expects.
 */
#include "platform/win32window/standard_dialogs.h"

#include <vector>

#include "platform/win32/wide_text.h"

namespace platform::win32window {
namespace {

// Room for the longest path the wide calls take.
constexpr std::size_t kPathRoom = 32768;

}  // namespace

int ShowMessageBox(HWND owner, const MessageBoxRequest& request) {
    const std::wstring text = win32::WideForDisplay(request.text);
    const std::wstring caption = win32::WideForDisplay(request.caption);
    return AnswerOfShownBox(MessageBoxW(owner, text.c_str(), caption.c_str(), request.type),
                            request.type);
}

int AnswerOfShownBox(int shown, unsigned type) {
    // MessageBoxW returns 0 when it could not show the box; only a plain MB_OK box then counts as
    // agreed.
    if (shown == 0) {
        return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
    }
    // Every button other than Cancel is reported as IDOK, so IDYES, for example, becomes IDOK.
    return shown == IDCANCEL ? IDCANCEL : IDOK;
}

// For example, "Text|*.txt|" becomes "Text\0*.txt\0\0" and "Text|*.txt" ends the same way, while
// an empty filter becomes the single "\0".
std::wstring FileDialogFilter(const std::string& filter) {
    std::wstring pairs = win32::WideForDisplay(filter);
    for (wchar_t& character : pairs) {
        if (character == L'|') {
            character = L'\0';
        }
    }
    // The list ends with an empty string; a filter without its last '|' still ends its pattern.
    if (!pairs.empty() && pairs.back() != L'\0') {
        pairs.push_back(L'\0');
    }
    pairs.push_back(L'\0');
    return pairs;
}

std::optional<std::string> AskForFile(HWND owner, const FileDialogRequest& request) {
    const std::wstring filter = FileDialogFilter(request.filter);
    const std::wstring extension = win32::WideForDisplay(request.defaultExtension);
    std::vector<wchar_t> path(kPathRoom, L'\0');
    const std::wstring initial = win32::WideForDisplay(request.initialFileName);
    // The buffer is zero-filled and the copy stops one short of its end, so the initial name
    // always stays NUL-ended, cut to 32767 characters at most.
    initial.copy(path.data(), std::min(initial.size(), path.size() - 1));

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    // A size of 1 is the lone terminator of an empty filter, and the dialog then shows no type
    // list.
    dialog.lpstrFilter = filter.size() > 1 ? filter.c_str() : nullptr;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    // nMaxFile counts characters, not bytes, so it covers the whole buffer.
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    dialog.Flags = request.flags | OFN_EXPLORER | OFN_ENABLESIZING;
    const BOOL chosen = request.open ? GetOpenFileNameW(&dialog) : GetSaveFileNameW(&dialog);
    // Both cancelling and a failing dialog return FALSE, and both come back as nullopt.
    if (!chosen) {
        return std::nullopt;
    }
    // The dialog writes the chosen path NUL-ended into the same buffer, and the conversion reads
    // it up to that NUL.
    return win32::Utf8FromWide(path.data());
}

}  // namespace platform::win32window
