#pragma once
// The window backend over Qt 6 Widgets. Qt runs on the thread that made the backend (the main
// thread, where the QApplication lives); the toolkit's user-interface thread is a thread of its
// own. Every notification is copied and queued to the Qt thread without waiting; the person's
// input is queued back to the user-interface thread.

#include <QApplication>
#include <QTranslator>
#include <functional>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/qt/qt_windows.h"
#include "platform/qt/shared_text.h"
#include "platform/window/window_backend.h"

namespace platform::qt {

class QtWindowBackend : public WindowBackend {
  public:
    // Made on the Qt thread after the QApplication. When application is given the backend owns it
    // and ends it at the end of Run. In a Japanese resource language Qt's own texts (standard
    // buttons) are loaded in Japanese.
    explicit QtWindowBackend(std::unique_ptr<QApplication> application = nullptr);
    ~QtWindowBackend() override;

    // Starts uiThreadMain on a new thread and runs the Qt event loop on this one until it returns.
    void Run(const std::function<void()>& uiThreadMain) override;
    // Starts uiThreadMain on a new thread; done is queued to the Qt thread when it has returned.
    std::thread StartUiThread(std::function<void()> uiThreadMain, std::function<void()> done);

    // Qt thread: the windows now shown.
    QtWindows& Windows() { return *m_windows; }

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
    // Queues work for the Qt thread; dropped once the windows are gone.
    void OnQtThread(std::function<void(QtWindows&)> work);

    std::unique_ptr<QApplication> m_application;
    std::unique_ptr<QTranslator> m_translator;
    std::unique_ptr<QtWindows> m_windows;
    std::vector<HWND> m_openDialogs;  // user-interface thread: innermost last
    // User-interface thread: each window's text as last handed over, so that a growing log travels
    // as its new bytes only.
    std::unordered_map<HWND, SharedTextWriter> m_texts;
};

}  // namespace platform::qt
