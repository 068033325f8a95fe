#pragma once
// Qt's message box and file dialog, shown without a nested event loop: the answer comes through
// its callback once the person has answered, or with the cancel answer when the window goes away
// unanswered. Qt thread.

#include <QWidget>

#include "platform/window/window_backend.h"

namespace platform::qt {

// owner (null for none) takes no input while the box is open.
void ShowMessageBox(QWidget* owner, const MessageBoxRequest& request, MessageBoxAnswer answer);
void AskForFile(QWidget* owner, const FileDialogRequest& request, FileDialogAnswer answer);

}  // namespace platform::qt
