/*
 * Runs Qt's event loop on the thread that calls Run, while the toolkit's user-interface code runs
 * on a thread of its own. Work crosses to the Qt thread as queued calls on m_context, a QObject
 * made on the thread that built the backend. Run starts the user-interface thread and then runs
 * exec. When that thread's main returns, it posts quit and the loop ends. Run then joins it,
 * closes the dialogs and takes down the translator, m_context and the application in that order.
 * Dialogs, message boxes and file dialogs go to QtDialog and the standard dialog functions.
 */
#include "platform/qt/qt_backend.h"

#include <QLibraryInfo>
#include <QMetaObject>

#include "platform/locale.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/standard_dialogs.h"

namespace platform::qt {
namespace {

QtDialog* QtDialogOf(ToolkitDialog* dialog) {
    // Every dialog of this backend is made by MakeDialog.
    return static_cast<QtDialog*>(dialog);
}

}  // namespace

QtWindowBackend::QtWindowBackend(std::unique_ptr<QApplication> application)
    : m_application(std::move(application)), m_context(std::make_unique<QObject>()) {
    // The toolkit ends the windows; Qt must not end the run when the last one is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    // Japanese resources get Qt's own Japanese texts, but only when qtbase_ja loads from Qt's
    // translation folder.
    if (GetResourceLanguage() == LANG_JAPANESE) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QStringLiteral("qtbase_ja"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            // installTranslator does not take ownership, so m_translator keeps it alive until it
            // is removed.
            QCoreApplication::installTranslator(translator.get());
            m_translator = std::move(translator);
        }
    }
}

QtWindowBackend::~QtWindowBackend() {
    Dialogs().CloseAll();
    // Removes the translator only while an application object still exists; after Run it is
    // already gone.
    if (m_translator && QCoreApplication::instance() != nullptr) {
        QCoreApplication::removeTranslator(m_translator.get());
    }
}

void QtWindowBackend::PostToWindowThread(std::function<void()> work) {
    // Null once Run has reset it, so later posts are dropped.
    if (m_context == nullptr) {
        return;
    }
    // A queued call runs work in the event loop of m_context's thread, not on the caller's.
    QMetaObject::invokeMethod(m_context.get(), std::move(work), Qt::QueuedConnection);
}

std::thread QtWindowBackend::StartUiThread(std::function<void()> uiThreadMain,
                                           std::function<void()> done) {
    // The thread captures this: the backend must outlive it, which Run's join ensures.
    return std::thread([this, uiThreadMain = std::move(uiThreadMain), done = std::move(done)] {
        uiThreadMain();
        PostToWindowThread(done);
    });
}

void QtWindowBackend::Run(const std::function<void()>& uiThreadMain) {
    // Quit is posted only after uiThreadMain returns, so exec ends with the user-interface code.
    std::thread uiThread = StartUiThread(uiThreadMain, [] { QCoreApplication::quit(); });
    QApplication::exec();
    // Joined before anything is taken down, since the thread still reaches the backend through
    // this.
    uiThread.join();
    Dialogs().CloseAll();
    if (m_application) {
        // Qt ends here, on its own thread, before the program's static objects go away.
        if (m_translator) {
            QCoreApplication::removeTranslator(m_translator.get());
            m_translator.reset();
        }
        // Destroyed while the application still exists, and any later PostToWindowThread becomes a
        // no-op.
        m_context.reset();
        m_application.reset();
    }
}

std::unique_ptr<ToolkitDialog> QtWindowBackend::MakeDialog(const DialogSnapshot& dialog,
                                                           ToolkitDialog* owner) {
    // A null owner stays null through the static_cast and gives a top-level dialog.
    return std::make_unique<QtDialog>(dialog, QtDialogOf(owner));
}

void QtWindowBackend::ShowMessageBoxOver(ToolkitDialog* owner, const MessageBoxRequest& request,
                                         MessageBoxAnswer answer) {
    qt::ShowMessageBox(QtDialogOf(owner), request, std::move(answer));
}

void QtWindowBackend::ShowFileDialogOver(ToolkitDialog* owner, const FileDialogRequest& request,
                                         FileDialogAnswer answer) {
    AskForFile(QtDialogOf(owner), request, std::move(answer));
}

}  // namespace platform::qt
