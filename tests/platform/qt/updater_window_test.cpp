// velmtool's main dialog in the Qt window, in both languages: where its controls are, how the
// keyboard moves through them, a whole update on the simulated drive driven by clicks, a worker's
// message box holding the update, the close command refused while the update runs, minimise and
// restore told to the toolkit, and the about box from the system-menu item.

#include "tests/platform/qt/updater_window.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <vector>

#include "platform/qt/dialog_font.h"
#include "platform/qt/display_text.h"
#include "platform/resources.h"
#include "ui/updater_dlg.h"

namespace {

using platform::PixelRect;
using platform::qt::DisplayText;
using platform::qt::QtDialog;
using qttest::kEnglish;
using qttest::kJapanese;
using qttest::Language;
using qttest::SaveScreenshot;
using qttest::WaitFor;

// Ids that `Control` and `ControlById` take for the main dialog's controls; the tab-order test
// lists them in the order Tab must visit them.
constexpr int kStart = 1003;
constexpr int kClose = 2;
constexpr int kDriveList = 1000;
constexpr int kOpenFile = 1001;
constexpr int kPath = 1002;
constexpr int kLog = 1005;
constexpr int kFileVersion = 1007;
constexpr int kDriveVersion = 1008;
constexpr int kProgress = 1009;

// Each test below runs once for every `Language` value given at instantiation.
class MainDialogTest : public qttest::UpdaterWindowTest,
                       public testing::WithParamInterface<Language> {};

// Names each instantiation after its language, the same name that picks the Japanese-only checks
// and goes into every screenshot name.
std::string LanguageName(const testing::TestParamInfo<Language>& info) {
    return info.param.name;
}

// The widget of a layout row: controls by id, static texts by their place among the controls.
QWidget* WidgetOfRow(QtDialog* dialog, const platform::ControlTemplate& row, int index) {
    // A row with its own id is found by that id; `IDC_STATIC` cannot single out one row, so static
    // rows are found by the object name `static<index>`, where index is the row's place in
    // `layout->controls` (the first row is `static0`).
    if (row.id != platform::IDC_STATIC) {
        return dialog->ControlById(row.id);
    }
    return dialog->findChild<QWidget*>(QStringLiteral("static%1").arg(index));
}

TEST_P(MainDialogTest, EveryControlWhereItsDialogUnitsPutIt) {
    QtDialog* dialog = Open(GetParam());
    ASSERT_NE(dialog, nullptr);
    const platform::DialogTemplate* layout = platform::FindDialogTemplate(102);
    ASSERT_NE(layout, nullptr);

    // The base units come from the 9-point dialog font this machine shows the layout's face in.
    const QFont font = dialog->font();
    EXPECT_EQ(font.pointSize(), 9);
    if (std::string(GetParam().name) == "ja") {
        EXPECT_EQ(font.family(), QStringLiteral("IPAPGothic"));
    }
    // The units the dialog reports must equal those measured from its own font, so every control's
    // pixel rectangle follows the font that is actually shown.
    const platform::BaseUnits units = platform::qt::DialogBaseUnits(font);
    EXPECT_EQ(dialog->Units().x, units.x);
    EXPECT_EQ(dialog->Units().y, units.y);
    EXPECT_GT(units.x, 0);
    EXPECT_GT(units.y, 0);

    // The client area is the template's whole cx by cy in dialog units, converted with the same
    // units as the controls.
    const PixelRect client = platform::ToPixels(0, 0, layout->cx, layout->cy, units);
    EXPECT_EQ(dialog->size(), QSize(client.width, client.height));
    for (std::size_t index = 0; index < layout->controls.size(); ++index) {
        const platform::ControlTemplate& row = layout->controls[index];
        const std::string name =
            "row " + std::to_string(index + 1) + " (id " + std::to_string(row.id) + ")";
        // The index passed is the row's position among all rows, so moving a row in the template
        // changes which static name it must carry.
        QWidget* widget = WidgetOfRow(dialog, row, static_cast<int>(index));
        ASSERT_NE(widget, nullptr) << name;
        const PixelRect expected = platform::ToPixels(row.x, row.y, row.cx, row.cy, units);
        const QRect shown = widget->geometry();
        EXPECT_EQ(shown.x(), expected.x) << name;
        EXPECT_EQ(shown.y(), expected.y) << name;
        EXPECT_EQ(shown.width(), expected.width) << name;
        // A combo box row's height includes room for the dropped list, so only its closed height
        // is checked, as smaller.
        if (row.controlClass == platform::ControlClass::ComboBox) {
            // The height holds the dropped list; the closed box is shorter.
            EXPECT_LT(shown.height(), expected.height) << name;
        } else {
            EXPECT_EQ(shown.height(), expected.height) << name;
        }
    }
    // Pairs with the `_after` screenshot taken at the end of the whole-update test.
    EXPECT_TRUE(SaveScreenshot(dialog, std::string("main_") + GetParam().name + "_before"));
}

TEST_P(MainDialogTest, WindowCaptionFlagsAndIcons) {
    QtDialog* dialog = Open(GetParam());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("velmtool"));
    const Qt::WindowFlags flags = dialog->windowFlags();
    // Only the type bits are compared, so the hint bits checked below do not disturb this test.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window) << "its own taskbar entry";
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // No minimise or maximise button; the next test still minimises, but through `showMinimized`
    // rather than the title bar.
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // Both the large 32-pixel and the small 16-pixel icon must be present.
    const QList<QSize> sizes = dialog->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
}

TEST_P(MainDialogTest, MinimiseAndRestoreReachTheToolkit) {
    QtDialog* dialog = Open(GetParam());
    ASSERT_NE(dialog, nullptr);
    // `IsIconic` is the platform layer's query, so this checks that the toolkit's window state
    // reaches it; `WaitFor` polls because the change can arrive only after later events.
    const platform::HWND handle = dialog->Handle();
    dialog->showMinimized();
    EXPECT_TRUE(WaitFor([&] { return platform::IsIconic(handle) != platform::FALSE; }));
    dialog->showNormal();
    EXPECT_TRUE(WaitFor([&] { return platform::IsIconic(handle) == platform::FALSE; }));
}

TEST_P(MainDialogTest, TabOrderIsLayoutOrderAndStartIsDefaultWithFocus) {
    QtDialog* dialog = Open(GetParam());
    ASSERT_NE(dialog, nullptr);
    // Default and focus checks need the window active; before that `focusWidget` may not be the
    // dialog's.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto* start = Control<QPushButton>(kStart);
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->isDefault());
    EXPECT_FALSE(Control<QPushButton>(kClose)->isDefault());
    EXPECT_FALSE(Control<QPushButton>(kOpenFile)->isDefault());
    // Start must hold the focus when the dialog opens, not only be the default button.
    EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == start; }));

    // The list begins and ends with `kStart`, so the sixth Tab checks that focus wraps from the
    // log back to Start.
    const std::vector<int> order = {kStart, kClose, kDriveList, kOpenFile, kPath, kLog, kStart};
    for (std::size_t i = 1; i < order.size(); ++i) {
        // Each press goes to whatever holds the focus now, so the walk follows the real chain
        // rather than jumping from known controls.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        QWidget* expected = dialog->ControlById(order[i]);
        // An editable combo box's field takes the focus for it.
        const bool reached =
            focused == expected || (focused != nullptr && focused->parentWidget() == expected);
        EXPECT_TRUE(reached) << "tab " << i << " should reach " << order[i] << ", got "
                             << (focused ? focused->objectName().toStdString() : "nothing");
    }
    // The two version labels and the progress bar never take the focus, otherwise Tab would stop
    // on them between the listed controls.
    for (int id : {kFileVersion, kDriveVersion, kProgress}) {
        EXPECT_EQ(dialog->ControlById(id)->focusPolicy(), Qt::NoFocus) << id;
    }
}

TEST_P(MainDialogTest, WholeUpdateDrivenThroughTheWindow) {
    QtDialog* dialog = Open(GetParam());
    ASSERT_NE(dialog, nullptr);
    auto* start = Control<QPushButton>(kStart);
    auto* log = Control<QPlainTextEdit>(kLog);
    auto* driveVersion = Control<QLabel>(kDriveVersion);
    auto* drives = Control<QComboBox>(kDriveList);
    ASSERT_TRUE(start && log && driveVersion && drives);
    // The simulated drive starts at 1.20 and the file offers 1.30; after the update the drive
    // label must read 1.30.
    EXPECT_EQ(driveVersion->text(), QStringLiteral("1.20"));
    EXPECT_EQ(Control<QLabel>(kFileVersion)->text(), QStringLiteral("1.30"));
    ASSERT_EQ(drives->count(), 1);
    EXPECT_EQ(drives->currentIndex(), 0);
    EXPECT_TRUE(drives->currentText().startsWith(QStringLiteral("E:")))
        << drives->currentText().toStdString();
    // The opening log is catalog texts 135 to 139 joined, passed through `DisplayText` as the
    // control shows them.
    EXPECT_EQ(log->toPlainText(), DisplayText(Catalog(135) + Catalog(136) + Catalog(137) +
                                              Catalog(138) + Catalog(139)));

    QTest::mouseClick(start, Qt::LeftButton);
    // Start first raises a confirmation box; the Cancel label is checked only for Japanese.
    QMessageBox* confirmation = Session().WaitForMessageBox();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_NE(confirmation->button(QMessageBox::Cancel), nullptr);
    EXPECT_TRUE(SaveScreenshot(confirmation, std::string("confirm_") + GetParam().name));
    if (std::string(GetParam().name) == "ja") {
        EXPECT_EQ(confirmation->button(QMessageBox::Cancel)->text(),
                  QString::fromUtf8("キャンセル"));
    }
    // Answering Ok starts the update, which then runs off the click handler, so everything after
    // is polled.
    ASSERT_TRUE(AnswerBox(QMessageBox::Ok));

    // The success text is catalog 126 and 127, the new version, then 128 and 129.
    const std::string success = Catalog(126) + Catalog(127) + "1.30" + Catalog(128) + Catalog(129);
    // All three conditions are required together: the worker finished, Start enabled again, and
    // the log ending in the success text.
    ASSERT_TRUE(WaitFor([&] {
        return !g_pMainDlg->IsUpdating() && start->isEnabled() &&
               log->toPlainText().endsWith(DisplayText(success));
    })) << log->toPlainText().toStdString();
    // The control shows the whole log, grown piece by piece.
    EXPECT_EQ(log->toPlainText(), DisplayText(g_pMainDlg->m_strLog));
    EXPECT_EQ(driveVersion->text(), QStringLiteral("1.30"));
    // The bar ends full at 100 and shows no percentage text.
    EXPECT_EQ(Control<QProgressBar>(kProgress)->value(), 100);
    EXPECT_FALSE(Control<QProgressBar>(kProgress)->isTextVisible());
    EXPECT_TRUE(SaveScreenshot(dialog, std::string("main_") + GetParam().name + "_after"));

    // Close after the update must end the session, which `WaitFinished` confirms.
    QTest::mouseClick(Control<QPushButton>(kClose), Qt::LeftButton);
    EXPECT_TRUE(Session().WaitFinished());
}

// A disc in the drive: the worker's box holds the update until the person answers it, and
// meanwhile neither the window's close command nor Escape closes the dialog.
TEST_P(MainDialogTest, WorkerBoxHoldsTheUpdateAndTheCloseCommandIsRefused) {
    // The `{"disc", "loaded"}` option starts the simulated drive with a disc in it, the case the
    // worker raises its box for.
    QtDialog* dialog = Open(GetParam(), {{"disc", "loaded"}});
    ASSERT_NE(dialog, nullptr);
    auto* log = Control<QPlainTextEdit>(kLog);
    QTest::mouseClick(Control<QPushButton>(kStart), Qt::LeftButton);
    // This Ok answers the confirmation box; the disc box comes later from the worker.
    ASSERT_TRUE(AnswerBox(QMessageBox::Ok));

    QMessageBox* disc = nullptr;
    // `WaitForMessageBox` is asked again on every poll until the box with catalog text 110 is the
    // one found, since the confirmation box may still be showing at first.
    ASSERT_TRUE(WaitFor([&] {
        disc = Session().WaitForMessageBox();
        return disc != nullptr && disc->text() == DisplayText(Catalog(110));
    }));
    EXPECT_EQ(disc->parentWidget(), dialog) << "owned by the dialog";
    EXPECT_TRUE(g_pMainDlg->IsUpdating());
    EXPECT_FALSE(Control<QPushButton>(kClose)->isEnabled());

    // Alt+F4 (the window's close command) and Escape, while the update runs.
    dialog->close();
    static_cast<QDialog*>(dialog)->reject();
    ASSERT_TRUE(Session().Sync());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(g_pMainDlg->IsUpdating()) << "the worker went on before the box was answered";
    // Text 110 is not yet in the log, which shows the worker is still held at its box.
    EXPECT_FALSE(log->toPlainText().contains(DisplayText(Catalog(110))));

    // Answering the disc box releases the worker, whose log then ends in catalog text 117.
    QTest::mouseClick(disc->button(QMessageBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] {
        return !g_pMainDlg->IsUpdating() && Control<QPushButton>(kClose)->isEnabled() &&
               log->toPlainText().endsWith(DisplayText(Catalog(117)));
    })) << log->toPlainText().toStdString();
    // A second `Sync` after the update shows that no close request was queued during it and
    // carried out now.
    ASSERT_TRUE(Session().Sync());
    EXPECT_TRUE(dialog->isVisible()) << "a refused close came back later";

    // Once the update is over, the close command ends the dialog.
    dialog->close();
    EXPECT_TRUE(Session().WaitFinished());
}

TEST_P(MainDialogTest, AboutItemOnAltSpaceAndInTheContextMenu) {
    QtDialog* dialog = Open(GetParam());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    const QString item = DisplayText(Catalog(101));

    // Returns the first visible top-level menu, or a typed null, so both returns agree on
    // `QMenu*`.
    auto shownMenu = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* menu = qobject_cast<QMenu*>(widget); menu != nullptr && menu->isVisible()) {
                return menu;
            }
        }
        return static_cast<QMenu*>(nullptr);
    };
    // Matching on the displayed text of catalog 101 lets the same lookup serve both languages.
    auto aboutAction = [&](QMenu* menu) -> QAction* {
        for (QAction* action : menu->actions()) {
            if (action->text() == item) {
                return action;
            }
        }
        return nullptr;
    };

    // A right click at (5, 5) in dialog coordinates, sent straight to the dialog, needs no real
    // mouse.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                            dialog->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(dialog, &click);
    QMenu* context = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (context = shownMenu()) != nullptr; }));
    // The context menu holds exactly two actions: a separator first, then About.
    ASSERT_EQ(context->actions().size(), 2);
    EXPECT_TRUE(context->actions()[0]->isSeparator());
    EXPECT_NE(aboutAction(context), nullptr);
    // Waiting for this menu to go keeps `shownMenu` from returning it in place of the system menu
    // below.
    context->close();
    ASSERT_TRUE(WaitFor([&] { return shownMenu() == nullptr; }));

    // Alt+Space opens the system menu.
    QTest::keyClick(dialog, Qt::Key_Space, Qt::AltModifier);
    QMenu* systemMenu = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (systemMenu = shownMenu()) != nullptr; }));
    QAction* about = aboutAction(systemMenu);
    ASSERT_NE(about, nullptr);
    about->trigger();

    // The about box is layout 100 and must be owned by the main dialog.
    QtDialog* box = Session().WaitForDialog(100);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
    EXPECT_EQ(box->parentWidget(), dialog);
    auto* ok = qobject_cast<QPushButton*>(box->ControlById(platform::IDOK));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    // Row 0 of the about layout is a static icon label, shown at 32 by 32.
    auto* icon = box->findChild<QLabel*>(QStringLiteral("static0"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
    EXPECT_TRUE(SaveScreenshot(box, std::string("about_") + GetParam().name));

    QTest::mouseClick(ok, Qt::LeftButton);
    // Once `FindLayout(100)` is null the box is gone while the main dialog stays visible, so its
    // Close can still end the session.
    ASSERT_TRUE(WaitFor([&] { return Session().FindLayout(100) == nullptr; }));
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(Control<QPushButton>(kClose), Qt::LeftButton);
    EXPECT_TRUE(Session().WaitFinished());
}

// Every test runs in English and in Japanese, named through `LanguageName`.
INSTANTIATE_TEST_SUITE_P(Languages, MainDialogTest, testing::Values(kEnglish, kJapanese),
                         LanguageName);

}  // namespace
