#pragma once
// The window backend over Qt 6 Widgets. Qt runs on the thread that made the backend (the main
// thread, where the QApplication lives): that is the window thread; the toolkit's user-interface
// thread is a thread of its own.

#include <QApplication>
#include <QObject>
#include <QTranslator>
#include <functional>
#include <memory>
#include <thread>

#include "platform/window/window_thread_backend.h"

namespace platform::qt {

class QtWindowBackend : public WindowThreadBackend {
  public:
    // Made on the Qt thread after the QApplication. When application is given the backend owns it
    // and ends it at the end of Run. In a Japanese resource language Qt's own texts (standard
    // buttons) are loaded in Japanese.
    explicit QtWindowBackend(std::unique_ptr<QApplication> application = nullptr);
    ~QtWindowBackend() override;

    // Starts uiThreadMain on a new thread and runs the Qt event loop on this one until it returns.
    void Run(const std::function<void()>& uiThreadMain) override;

  protected:
    // Starts uiThreadMain on a new thread; done is queued to the Qt thread when it has returned.
    std::thread StartUiThread(std::function<void()> uiThreadMain, std::function<void()> done);

    void PostToWindowThread(std::function<void()> work) override;
    std::unique_ptr<ToolkitDialog> MakeDialog(const DialogSnapshot& dialog,
                                              ToolkitDialog* owner) override;
    void ShowMessageBoxOver(ToolkitDialog* owner, const MessageBoxRequest& request,
                            MessageBoxAnswer answer) override;
    void ShowFileDialogOver(ToolkitDialog* owner, const FileDialogRequest& request,
                            FileDialogAnswer answer) override;

  private:
    std::unique_ptr<QApplication> m_application;
    std::unique_ptr<QTranslator> m_translator;
    // What work for the Qt thread is delivered through; gone with the windows.
    std::unique_ptr<QObject> m_context;
};

}  // namespace platform::qt
