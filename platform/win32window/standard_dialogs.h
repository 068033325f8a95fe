#pragma once
// The system's own message box and file-open dialog. Both run their modal loop on the window
// thread and return once the person has answered. Window thread.

#include <optional>
#include <string>

#include "platform/win32window/win32_api.h"

namespace platform::win32window {

// IDOK or IDCANCEL; owner (null for none) takes no input while the box is open.
int ShowMessageBox(HWND owner, const MessageBoxRequest& request);
// The answer to report for a box of type that MessageBoxW answered with shown (0: it could not be
// shown). A box that offers Cancel and never appeared is cancelled: nobody agreed to anything.
int AnswerOfShownBox(int shown, unsigned type);
// The chosen file's full path (UTF-8), or nullopt when cancelled.
std::optional<std::string> AskForFile(HWND owner, const FileDialogRequest& request);
// A "description|pattern|" filter as the file dialog's list of NUL-ended pairs.
std::wstring FileDialogFilter(const std::string& filter);

}  // namespace platform::win32window
