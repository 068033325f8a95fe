#pragma once
// The window backend over real Win32 dialogs. The windows live on the thread that made the
// backend (the main thread): that is the window thread; the toolkit's user-interface thread is a
// thread of its own.

#include <functional>
#include <memory>

#include "platform/win32window/window_thread_work.h"

namespace platform::win32window {

class Win32WindowBackend : public WindowThreadBackend {
  public:
    // Made on the thread that is to own the windows.
    Win32WindowBackend();
    ~Win32WindowBackend() override;

    // False when the window thread cannot be handed work (no desktop to make windows on).
    bool Usable() const { return m_work->Usable(); }
    // Starts uiThreadMain on a new thread and pumps this thread's messages until it returns.
    void Run(const std::function<void()>& uiThreadMain) override;

  protected:
    void PostToWindowThread(std::function<void()> work) override;
    std::unique_ptr<ToolkitDialog> MakeDialog(const DialogSnapshot& dialog,
                                              ToolkitDialog* owner) override;
    void ShowMessageBoxOver(ToolkitDialog* owner, const MessageBoxRequest& request,
                            MessageBoxAnswer answer) override;
    void ShowFileDialogOver(ToolkitDialog* owner, const FileDialogRequest& request,
                            FileDialogAnswer answer) override;

  private:
    // Keyboard navigation (Tab, Enter, Escape) for a message bound for one of the dialogs.
    bool IsDialogMessage(MSG& message);

    std::unique_ptr<WindowThreadWork> m_work;
};

}  // namespace platform::win32window
