// The Open firmware file dialog in the Qt window: it starts in the current directory, its filter
// matches firmware names without regard to case, and the chosen file reaches the path field.

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/platform/qt/updater_window.h"

namespace {

using qttest::WaitFor;

// Open, Control and Session come from UpdaterWindowTest, which makes the temporary folder the
// current directory.
class OpenFirmwareFileTest : public qttest::UpdaterWindowTest {};

// Returns the first visible file dialog among the top-level widgets, or null; a hidden dialog left
// behind is skipped.
QFileDialog* ShownFileDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// The names the dialog lists in its folder, sorted.
QStringList ListedNames(QFileDialog* dialog) {
    QStringList names;
    // Looks for the dialog's own model and its list view by object name. If either is absent, the
    // list is empty, and the WaitFor below keeps polling.
    auto* model = dialog->findChild<QFileSystemModel*>();
    auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (model == nullptr || view == nullptr || view->model() == nullptr) {
        return names;
    }
    const QModelIndex root = view->rootIndex();
    // Rows are read through the view's model under its root index, so only the names the filter
    // lets through are counted.
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        names.push_back(view->model()->index(row, 0, root).data().toString());
    }
    // Sorted so the comparison does not depend on the order in which the folder is listed.
    names.sort();
    return names;
}

TEST_F(OpenFirmwareFileTest, StartsHereMatchesWithoutCaseAndHandsBackThePath) {
    ASSERT_NE(Open(qttest::kEnglish), nullptr);
    const std::filesystem::path here = std::filesystem::current_path();
    // Q47AB0CD.130 (sixth character '0') and readme.txt must be filtered out. Q47AB1CD.130 is not
    // written here; it is expected from the folder Open prepared with its firmware file.
    for (const char* name : {"q47xy1zz.bin", "Q47AB0CD.130", "readme.txt"}) {
        std::ofstream(here / name) << "x";
    }

    QTest::mouseClick(Control<QPushButton>(1001), Qt::LeftButton);
    QFileDialog* dialog = nullptr;
    // The assignment inside the condition keeps the dialog that was found for the steps below.
    ASSERT_TRUE(WaitFor([&] { return (dialog = ShownFileDialog()) != nullptr; }));
    EXPECT_EQ(dialog->directory().absolutePath(), QString::fromStdString(here.string()));
    // The filter is written in lower case, yet the expected list holds upper-case names, so
    // matching must ignore case.
    EXPECT_EQ(dialog->nameFilters(),
              QStringList{QStringLiteral("firmware file(q47??1*.*) (q47??1*.*)")});
    const QStringList expected = {QStringLiteral("Q47AB1CD.130"), QStringLiteral("q47xy1zz.bin")};
    // The listing fills in over time, so it is polled; on failure the names seen are printed.
    EXPECT_TRUE(WaitFor([&] { return ListedNames(dialog) == expected; }))
        << ListedNames(dialog).join(QLatin1Char(',')).toStdString();

    // Typed into the name field, as a person would (it has the focus).
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("q47xy1zz.bin"));
    // Accepting takes the name typed into the field as the chosen file.
    static_cast<QDialog*>(dialog)->accept();
    const QString chosen = QString::fromStdString((here / "q47xy1zz.bin").string());
    // The path field must end up holding the absolute path in the current directory; it is polled
    // because the result is set on the user-interface thread.
    EXPECT_TRUE(WaitFor([&] { return Control<QLineEdit>(1002)->text() == chosen; }))
        << Control<QLineEdit>(1002)->text().toStdString();
}

TEST_F(OpenFirmwareFileTest, CancelLeavesThePathAlone) {
    ASSERT_NE(Open(qttest::kEnglish), nullptr);
    const QString before = Control<QLineEdit>(1002)->text();
    QTest::mouseClick(Control<QPushButton>(1001), Qt::LeftButton);
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = ShownFileDialog()) != nullptr; }));
    dialog->reject();
    // After the dialog has gone, Sync lets the user-interface thread handle any result before the
    // field is read.
    ASSERT_TRUE(WaitFor([] { return ShownFileDialog() == nullptr; }));
    ASSERT_TRUE(Session().Sync());
    EXPECT_EQ(Control<QLineEdit>(1002)->text(), before);
}

}  // namespace
