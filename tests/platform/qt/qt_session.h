#pragma once
// Runs the toolkit's dialogs with the Qt window the way velmtool does: the test's thread is the
// Qt thread and waits by running Qt's events, the dialogs run on a user-interface thread of their
// own. Also finding the windows, answering message boxes and saving screenshots.

#include <QMessageBox>
#include <QWidget>
#include <functional>
#include <string>
#include <thread>

#include "platform/qt/qt_dialog.h"

namespace qttest {

class SessionBackend;

constexpr int kWaitMs = 60000;

class QtSession {
  public:
    // Installs a Qt backend for the test program's QApplication.
    QtSession();
    // Waits for the user-interface thread and removes the backend.
    ~QtSession();
    QtSession(const QtSession&) = delete;
    QtSession& operator=(const QtSession&) = delete;

    // Runs uiMain on the user-interface thread (as RunApplication runs InitInstance).
    void Start(std::function<void()> uiMain);
    // Runs Qt's events until the user-interface thread has returned; false on time-out.
    bool WaitFinished();
    // Cancels every box and file dialog and closes every dialog, as a person would, until the
    // thread has returned; false on time-out.
    bool CloseEverything();

    // The newest open dialog of a layout, or null.
    platform::qt::QtDialog* FindLayout(int layoutId);
    // The newest dialog of a layout once it is shown, or null after a time-out.
    platform::qt::QtDialog* WaitForDialog(int layoutId);
    // The message box shown now, once there is one; null after a time-out.
    QMessageBox* WaitForMessageBox();
    // Returns once the user-interface thread has handled everything queued for it so far.
    bool Sync();

  private:
    SessionBackend* m_backend;
    std::thread m_uiThread;
    bool m_finished = true;
};

// Runs Qt's events until condition holds; false on time-out.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = kWaitMs);

// Saves the widget's window as screenshots/<name>.png in the build folder; false when it fails.
bool SaveScreenshot(QWidget* window, const std::string& name);

}  // namespace qttest
