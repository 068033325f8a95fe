#pragma once
// The skeleton of a window backend whose windows live on a thread of their own (the window
// thread: the main thread, where the toolkit's event loop runs), beside the toolkit's
// user-interface thread. Every notification is copied and handed to the window thread without
// waiting; there the dialog that holds the window applies it. A toolkit adds its thread, its
// dialogs and its message boxes and file dialogs.

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/window/shared_text.h"
#include "platform/window/toolkit_dialogs.h"
#include "platform/window/window_backend.h"

namespace platform {

class WindowThreadBackend : public WindowBackend {
  public:
    ~WindowThreadBackend() override;

    void DialogCreated(const WindowObject& dialog) override;
    void DialogShown(const WindowObject& dialog) override;
    void DialogEnded(const WindowObject& dialog) override;
    void TextChanged(const WindowObject& window) override;
    void FieldTyped(const WindowObject& combo) override;
    void EnabledChanged(const WindowObject& window) override;
    void ListChanged(const WindowObject& combo, ListOp op, int position) override;
    void RangeChanged(const WindowObject& progress) override;
    void PositionChanged(const WindowObject& progress) override;
    void MenuItemAdded(const WindowObject& dialog, const MenuItem& item) override;
    void IconChanged(const WindowObject& dialog) override;
    void ShowMessageBox(const MessageBoxRequest& request, MessageBoxAnswer answer) override;
    void ShowFileDialog(const FileDialogRequest& request, FileDialogAnswer answer) override;
    // Input arrives through the toolkit's queue, which wakes the loop by itself.
    IdleResult Idle() override { return IdleResult::Wait; }

  protected:
    WindowThreadBackend();

    // Window thread: the dialogs' windows now open.
    ToolkitDialogs& Dialogs() { return *m_dialogs; }

    // Any thread: runs work on the window thread, in the order handed over; work handed over
    // once the toolkit's windows are gone is dropped.
    virtual void PostToWindowThread(std::function<void()> work) = 0;
    // Window thread: the toolkit's window of a dialog; owner is the dialog below it, or null.
    virtual std::unique_ptr<ToolkitDialog> MakeDialog(const DialogSnapshot& dialog,
                                                      ToolkitDialog* owner) = 0;
    // Window thread: the toolkit's message box and file dialog over owner (null for none).
    virtual void ShowMessageBoxOver(ToolkitDialog* owner, const MessageBoxRequest& request,
                                    MessageBoxAnswer answer) = 0;
    virtual void ShowFileDialogOver(ToolkitDialog* owner, const FileDialogRequest& request,
                                    FileDialogAnswer answer) = 0;

  private:
    void OnWindowThread(std::function<void(ToolkitDialogs&)> work);
    // Hands a change of one window to the dialog that holds it.
    void OnDialogOf(HWND handle, std::function<void(ToolkitDialog&)> change);

    std::unique_ptr<ToolkitDialogs> m_dialogs;  // window thread
    std::vector<HWND> m_openDialogs;            // user-interface thread: innermost last
    // User-interface thread: each window's text as last handed over, so that a growing log travels
    // as its new bytes only.
    std::unordered_map<HWND, SharedTextWriter> m_texts;
};

}  // namespace platform
