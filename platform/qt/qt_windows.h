#pragma once
// The Qt side of the toolkit: the open dialogs' windows by handle, the message boxes and file
// dialogs, all shown without a nested event loop (answers come through callbacks). Qt thread.

#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <string>

#include "platform/qt/dialog_window.h"
#include "platform/window/window_backend.h"

namespace platform::qt {

class QtWindows {
  public:
    QtWindows();
    ~QtWindows();
    QtWindows(const QtWindows&) = delete;
    QtWindows& operator=(const QtWindows&) = delete;

    // The object that queued work for the Qt thread is delivered through.
    QObject* Context() { return &m_context; }

    void Create(const DialogSnapshot& dialog);
    void Open(HWND dialog);
    void End(HWND dialog);
    // The dialog that holds handle (itself or a control), or null.
    DialogWindow* Find(HWND handle) const;
    // The newest open dialog built from layout id, or null.
    DialogWindow* FindLayout(int layoutId) const;
    // Closes every window left (the end of the run).
    void CloseAll();

    void ShowMessageBox(const MessageBoxRequest& request, MessageBoxAnswer answer);
    void ShowFileDialog(const FileDialogRequest& request, FileDialogAnswer answer);

  private:
    QObject m_context;
    std::map<HWND, QPointer<DialogWindow>> m_dialogs;
    std::vector<HWND> m_order;  // creation order, for FindLayout
};

}  // namespace platform::qt
