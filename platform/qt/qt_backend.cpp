#include "platform/qt/qt_backend.h"

#include <QLibraryInfo>
#include <QMetaObject>

#include "platform/locale.h"

namespace platform::qt {

QtWindowBackend::QtWindowBackend(std::unique_ptr<QApplication> application)
    : m_application(std::move(application)), m_windows(std::make_unique<QtWindows>()) {
    // The toolkit ends the windows; Qt must not end the run when the last one is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    if (GetResourceLanguage() == LANG_JAPANESE) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QStringLiteral("qtbase_ja"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator.get());
            m_translator = std::move(translator);
        }
    }
}

QtWindowBackend::~QtWindowBackend() {
    if (m_translator && QCoreApplication::instance() != nullptr) {
        QCoreApplication::removeTranslator(m_translator.get());
    }
}

void QtWindowBackend::OnQtThread(std::function<void(QtWindows&)> work) {
    QtWindows* windows = m_windows.get();
    if (windows == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(
        windows->Context(), [windows, work = std::move(work)] { work(*windows); },
        Qt::QueuedConnection);
}

std::thread QtWindowBackend::StartUiThread(std::function<void()> uiThreadMain,
                                           std::function<void()> done) {
    return std::thread([this, uiThreadMain = std::move(uiThreadMain), done = std::move(done)] {
        uiThreadMain();
        OnQtThread([done](QtWindows&) { done(); });
    });
}

void QtWindowBackend::Run(const std::function<void()>& uiThreadMain) {
    std::thread uiThread = StartUiThread(uiThreadMain, [] { QCoreApplication::quit(); });
    QApplication::exec();
    uiThread.join();
    m_windows->CloseAll();
    if (m_application) {
        // Qt ends here, on its own thread, before the program's static objects go away.
        if (m_translator) {
            QCoreApplication::removeTranslator(m_translator.get());
            m_translator.reset();
        }
        m_windows.reset();
        m_application.reset();
    }
}

void QtWindowBackend::DialogCreated(const WindowObject& dialog) {
    const HWND owner = m_openDialogs.empty() ? nullptr : m_openDialogs.back();
    m_openDialogs.push_back(const_cast<HWND>(&dialog));
    OnQtThread([snapshot = SnapshotOfDialog(dialog, owner)](QtWindows& windows) {
        windows.Create(snapshot);
    });
}

void QtWindowBackend::DialogShown(const WindowObject& dialog) {
    OnQtThread([handle = const_cast<HWND>(&dialog)](QtWindows& windows) { windows.Open(handle); });
}

void QtWindowBackend::DialogEnded(const WindowObject& dialog) {
    std::erase(m_openDialogs, &dialog);
    m_texts.erase(const_cast<HWND>(&dialog));
    for (const auto& control : dialog.children) {
        m_texts.erase(control.get());
    }
    OnQtThread([handle = const_cast<HWND>(&dialog)](QtWindows& windows) { windows.End(handle); });
}

void QtWindowBackend::TextChanged(const WindowObject& window) {
    const HWND handle = const_cast<HWND>(&window);
    OnQtThread([handle, text = m_texts[handle].Next(window.text)](QtWindows& windows) {
        if (DialogWindow* dialog = windows.Find(handle)) {
            dialog->SetText(handle, text);
        }
    });
}

void QtWindowBackend::FieldTyped(const WindowObject& combo) {
    ListChanged(combo, ListOp::Select, combo.selection);
}

void QtWindowBackend::EnabledChanged(const WindowObject& window) {
    OnQtThread([handle = const_cast<HWND>(&window), on = window.enabled](QtWindows& windows) {
        if (DialogWindow* dialog = windows.Find(handle)) {
            dialog->SetEnabled(handle, on);
        }
    });
}

// The whole list travels each time: it is short, and the window then shows exactly the
// toolkit's items at their positions.
void QtWindowBackend::ListChanged(const WindowObject& combo, ListOp, int) {
    OnQtThread([snapshot = SnapshotOf(combo)](QtWindows& windows) {
        if (DialogWindow* dialog = windows.Find(snapshot.handle)) {
            dialog->SetList(snapshot);
        }
    });
}

void QtWindowBackend::RangeChanged(const WindowObject& progress) {
    PositionChanged(progress);
}

void QtWindowBackend::PositionChanged(const WindowObject& progress) {
    OnQtThread([snapshot = SnapshotOf(progress)](QtWindows& windows) {
        if (DialogWindow* dialog = windows.Find(snapshot.handle)) {
            dialog->SetProgress(snapshot);
        }
    });
}

void QtWindowBackend::MenuItemAdded(const WindowObject& dialog, const MenuItem& item) {
    OnQtThread([handle = const_cast<HWND>(&dialog), item](QtWindows& windows) {
        if (DialogWindow* window = windows.Find(handle)) {
            window->AddMenuItem(item);
        }
    });
}

void QtWindowBackend::IconChanged(const WindowObject& dialog) {
    OnQtThread([handle = const_cast<HWND>(&dialog), big = IcoBytes(dialog.bigIcon),
                small = IcoBytes(dialog.smallIcon)](QtWindows& windows) {
        if (DialogWindow* window = windows.Find(handle)) {
            window->SetIcons(big, small);
        }
    });
}

void QtWindowBackend::ShowMessageBox(const MessageBoxRequest& request, MessageBoxAnswer answer) {
    OnQtThread([request, answer = std::move(answer)](QtWindows& windows) mutable {
        windows.ShowMessageBox(request, std::move(answer));
    });
}

void QtWindowBackend::ShowFileDialog(const FileDialogRequest& request, FileDialogAnswer answer) {
    OnQtThread([request, answer = std::move(answer)](QtWindows& windows) mutable {
        windows.ShowFileDialog(request, std::move(answer));
    });
}

}  // namespace platform::qt
