#pragma once
// The open dialogs' Win32 windows by toolkit handle. Windows' thread.

#include <map>
#include <memory>

#include "platform/win32window/dialog_window.h"

namespace platform::win32 {

class DialogWindows {
  public:
    void Create(const DialogSnapshot& dialog);
    void Open(platform::HWND dialog);
    void End(platform::HWND dialog);
    // The dialog that holds handle (itself or a control), or null.
    DialogWindow* Find(platform::HWND handle) const;
    // The Win32 window of the dialog that holds handle, or null.
    HWND WindowOf(platform::HWND handle) const;
    // Keyboard navigation (Tab, Enter, Escape) for a message bound for one of the dialogs.
    bool IsDialogMessage(MSG& message) const;
    // Destroys every window left (the end of the run).
    void CloseAll();

  private:
    std::map<platform::HWND, std::unique_ptr<DialogWindow>> m_dialogs;
};

}  // namespace platform::win32
