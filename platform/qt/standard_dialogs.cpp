/*
 * Shows Qt's message box and file dialog without blocking: each is opened with open() and deletes
 * itself when closed. The answer callback sits in one shared holder seen by two handlers. The
 * finished handler gives the person's answer, and the destroyed handler gives the fallback.
 * Whichever runs first calls the callback and empties the holder, so the callback is called once.
 */
#include "platform/qt/standard_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/qt/display_text.h"

namespace platform::qt {
namespace {

// Calls the answer once: with the person's answer, or with fallback when the window goes away
// unanswered.
template <class Answer, class Value>
std::shared_ptr<Answer> AnswerOnce(QObject* window, Answer answer, Value fallback) {
    // The holder is shared so that the destroyed handler and the caller's finished handler see the
    // same callback.
    auto pending = std::make_shared<Answer>(std::move(answer));
    QObject::connect(window, &QObject::destroyed, [pending, fallback] {
        if (*pending) {
            // exchange empties the holder before the call, so a later handler finds it empty and
            // does nothing.
            std::exchange(*pending, nullptr)(fallback);
        }
    });
    return pending;
}

// "description|pattern|" pairs as Qt's filters; the pattern in parentheses at the end is hidden.
QStringList NameFilters(const std::string& filter) {
    QStringList parts = QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size()))
                            .split(QLatin1Char('|'));
    QStringList filters;
    // The step is two; a trailing unpaired part, such as the empty one after the last '|', is
    // ignored.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // A pair with both parts empty is skipped.
        if (parts[i].isEmpty() && parts[i + 1].isEmpty()) {
            continue;
        }
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // For example "Text|*.txt;*.log|All|*.*|" gives "Text (*.txt *.log)" and "All (*.*)".
        filters.push_back(parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters;
}

bool HasWildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

}  // namespace

void ShowMessageBox(QWidget* owner, const MessageBoxRequest& request, MessageBoxAnswer answer) {
    // The low four bits of the type choose the buttons; only MB_OKCANCEL adds Cancel.
    const bool offersCancel = (request.type & 0xF) == MB_OKCANCEL;
    auto* box = new QMessageBox(owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("messagebox"));
    box->setIcon(QMessageBox::NoIcon);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(DisplayText(request.caption));
    box->setText(DisplayText(request.text));
    box->setStandardButtons(offersCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    // Escape means Cancel when there is one, and OK otherwise.
    box->setEscapeButton(offersCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    auto pending = AnswerOnce(box, std::move(answer), IDCANCEL);
    QObject::connect(box, &QDialog::finished, box, [box, pending] {
        // Escape counts as a click on the escape button, so any answer except Cancel is IDOK.
        const bool cancelled = box->standardButton(box->clickedButton()) == QMessageBox::Cancel;
        if (*pending) {
            std::exchange(*pending, nullptr)(cancelled ? IDCANCEL : IDOK);
        }
    });
    if (box->parentWidget() == nullptr) {
        // With an owner, open() blocks only that window; without one the whole application is
        // blocked.
        box->setWindowModality(Qt::ApplicationModal);
    }
    box->open();
}

void AskForFile(QWidget* owner, const FileDialogRequest& request, FileDialogAnswer answer) {
    // The dialog starts in the process's current directory.
    auto* dialog = new QFileDialog(owner, QString(), QDir::currentPath());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("filedialog"));
    // Qt's own dialog, so that the patterns match names without regard to case everywhere.
    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    // Clearing CaseSensitive makes the patterns match names whatever their case.
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    dialog->setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Opening needs an existing file; saving accepts any name.
    dialog->setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = NameFilters(request.filter);
    // With no usable pairs, Qt's default filter stays.
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
    }
    // A pattern in the name or extension fields is a filter there, not a name.
    if (!request.defaultExtension.empty() && !HasWildcard(request.defaultExtension)) {
        dialog->setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    }
    if (!request.initialFileName.empty() && !HasWildcard(request.initialFileName)) {
        dialog->selectFile(QString::fromStdString(request.initialFileName));
    }
    auto pending = AnswerOnce(dialog, std::move(answer), std::optional<std::string>());
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, pending](int result) {
        std::optional<std::string> path;
        const QStringList chosen = dialog->selectedFiles();
        // The path comes back with the platform's separators; a cancel or no selection answers
        // with an empty optional.
        if (result == QDialog::Accepted && !chosen.isEmpty()) {
            path = QDir::toNativeSeparators(chosen.front()).toStdString();
        }
        if (*pending) {
            std::exchange(*pending, nullptr)(std::move(path));
        }
    });
    dialog->open();
}

}  // namespace platform::qt
