/*
 * Carries out QtSession. The constructor installs a SessionBackend as the window backend and keeps
 * a pointer to it. Start runs the test's function on a user-interface thread that the backend
 * starts, and the backend's completion callback sets m_finished. WaitFinished and CloseEverything
 * read that flag, and the destructor waits for it, joins the thread and removes the backend. All
 * waiting goes through WaitFor, which keeps Qt's events running on the test's thread while it
 * polls.
 */
#include "tests/platform/qt/qt_session.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/qt/qt_backend.h"
#include "platform/window/ui_thread.h"

namespace qttest {

// The Qt backend with what a test reaches for: its open dialogs, and a user-interface thread
// started by the test.
class SessionBackend : public platform::qt::QtWindowBackend {
  public:
    using QtWindowBackend::StartUiThread;

    // Walks the dialogs from newest to oldest, so the most recently opened dialog of that layout
    // wins.
    platform::qt::QtDialog* FindLayout(int layoutId) {
        const auto& dialogs = Dialogs().OldestFirst();
        for (auto dialog = dialogs.rbegin(); dialog != dialogs.rend(); ++dialog) {
            if ((*dialog)->LayoutId() == layoutId) {
                return static_cast<platform::qt::QtDialog*>(dialog->get());
            }
        }
        return nullptr;
    }
};

QtSession::QtSession() {
    auto backend = std::make_unique<SessionBackend>();
    // The raw pointer is taken before ownership moves to SetWindowBackend. It stays usable until
    // the destructor removes the backend.
    m_backend = backend.get();
    platform::SetWindowBackend(std::move(backend));
}

QtSession::~QtSession() {
    // Only a session that was started has a thread; the destructor aborts rather than join a
    // thread that is still running.
    if (m_uiThread.joinable()) {
        if (!WaitFinished()) {
            // A dialog the test left open would hold the thread for ever.
            std::fprintf(stderr, "the dialogs did not end\n");
            std::abort();
        }
        m_uiThread.join();
    }
    // The backend is removed only after the thread has ended, so the dialogs never outlive it.
    platform::SetWindowBackend(nullptr);
}

void QtSession::Start(std::function<void()> uiMain) {
    // Reset before the thread starts, so a previous run's true cannot end WaitFinished at once.
    m_finished = false;
    m_uiThread = m_backend->StartUiThread(
        [uiMain = std::move(uiMain)] {
            platform::ui::UiScope scope;
            uiMain();
        },
        [this] { m_finished = true; });
}

bool QtSession::WaitFinished() {
    return WaitFor([this] { return m_finished; });
}

bool QtSession::CloseEverything() {
    // Every poll goes over the top-level windows again, so windows that appear after an earlier
    // pass are dealt with too. Toolkit dialogs are closed and other dialogs are rejected.
    return WaitFor([this] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible()) {
                continue;
            }
            if (dynamic_cast<platform::qt::QtDialog*>(widget) != nullptr) {
                widget->close();
            } else if (auto* other = qobject_cast<QDialog*>(widget)) {
                other->reject();  // a message box or a file dialog
            }
        }
        return m_finished;
    });
}

platform::qt::QtDialog* QtSession::FindLayout(int layoutId) {
    return m_backend->FindLayout(layoutId);
}

platform::qt::QtDialog* QtSession::WaitForDialog(int layoutId) {
    platform::qt::QtDialog* found = nullptr;
    WaitFor([&] {
        found = FindLayout(layoutId);
        return found != nullptr && found->isVisible();
    });
    // WaitFor's result is ignored, so visibility is checked again and null is returned on a
    // time-out.
    return found != nullptr && found->isVisible() ? found : nullptr;
}

QMessageBox* QtSession::WaitForMessageBox() {
    QMessageBox* found = nullptr;
    WaitFor([&] {
        // Reset on each poll, so a box that has since hidden is not returned; when several are
        // visible, the last one listed wins.
        found = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget);
                box != nullptr && box->isVisible()) {
                found = box;
            }
        }
        return found != nullptr;
    });
    return found;
}

bool QtSession::Sync() {
    // Shared, so the flag still exists if the posted task runs after this call has timed out. A
    // failed Post returns false straight away.
    auto done = std::make_shared<std::atomic<bool>>(false);
    if (!platform::ui::Post([done] { *done = true; })) {
        return false;
    }
    return WaitFor([done] { return done->load(); });
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    // qWaitFor runs Qt's events between checks of the condition.
    return QTest::qWaitFor(condition, timeoutMs);
}

bool SaveScreenshot(QWidget* window, const std::string& name) {
    if (window == nullptr) {
        return false;
    }
    // The folder comes from the VELM_SCREENSHOTS string literal and is created if missing; grab
    // renders the widget into an image that is saved as PNG.
    QDir().mkpath(QStringLiteral(VELM_SCREENSHOTS));
    const QString path = QStringLiteral(VELM_SCREENSHOTS "/") + QString::fromStdString(name) +
                         QStringLiteral(".png");
    return window->grab().save(path, "PNG");
}

}  // namespace qttest
