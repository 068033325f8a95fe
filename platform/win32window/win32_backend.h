#pragma once
// The window backend over real Win32 dialogs. The windows live on the thread that made the
// backend (the main thread); the toolkit's user-interface thread is a thread of its own. Every
// notification is copied and handed to the windows' thread without waiting; the person's input
// is handed back to the user-interface thread.

#include <functional>
#include <memory>
#include <vector>

#include "platform/win32window/dialog_windows.h"
#include "platform/win32window/window_thread_work.h"

namespace platform::win32 {

class Win32WindowBackend : public WindowBackend {
  public:
    // Made on the thread that is to own the windows.
    Win32WindowBackend();
    ~Win32WindowBackend() override;

    // False when the windows' thread cannot be handed work (no desktop to make windows on).
    bool Usable() const { return m_work->Usable(); }
    // Starts uiThreadMain on a new thread and pumps this thread's messages until it returns.
    void Run(const std::function<void()>& uiThreadMain) override;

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

  private:
    // Hands work to the windows' thread.
    void OnWindowThread(std::function<void(DialogWindows&)> work);
    // Hands a change of one window to the dialog that holds it.
    void OnDialogOf(platform::HWND handle, std::function<void(DialogWindow&)> change);

    std::unique_ptr<DialogWindows> m_windows;  // windows' thread
    std::unique_ptr<WindowThreadWork> m_work;
    std::vector<platform::HWND> m_openDialogs;  // user-interface thread: innermost last
};

}  // namespace platform::win32
