#pragma once
// The open dialogs' toolkit windows, oldest first. Window thread.

#include <memory>
#include <vector>

#include "platform/window/toolkit_dialog.h"

namespace platform {

class ToolkitDialogs {
  public:
    ToolkitDialogs() = default;
    ~ToolkitDialogs();
    ToolkitDialogs(const ToolkitDialogs&) = delete;
    ToolkitDialogs& operator=(const ToolkitDialogs&) = delete;

    void Add(std::unique_ptr<ToolkitDialog> dialog);
    // Ends the window of the dialog with that handle, if it is open.
    void End(HWND dialog);
    // The dialog that holds handle (itself or a control), or null.
    ToolkitDialog* Find(HWND handle) const;
    // Ends every window left, the newest first, so that no owner goes before a dialog over it.
    void CloseAll();

    const std::vector<std::unique_ptr<ToolkitDialog>>& OldestFirst() const { return m_dialogs; }

  private:
    std::vector<std::unique_ptr<ToolkitDialog>> m_dialogs;
};

}  // namespace platform
