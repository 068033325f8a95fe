/*
 * Builds one Qt window for a toolkit dialog snapshot. The layout's style bits give the window
 * flags, its font gives the fixed size, and each control becomes a Qt widget at the pixel
 * rectangle its dialog units give. Each widget is filed by handle in m_controls, and by id in
 * m_byId when it has one; the Set methods use these maps to push later toolkit state into the
 * widgets. Clicks, choices, typed text, menu commands, cancel, close and minimising are only
 * wrapped in PostInput and posted back. The window stays open until the toolkit ends it.
 */
#include "platform/qt/qt_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>

#include "platform/qt/dialog_font.h"
#include "platform/qt/display_text.h"
#include "platform/qt/ico_icon.h"
#include "platform/qt/log_view.h"
#include "platform/window/window_backend.h"

namespace platform::qt {
namespace {

// Icon statics are drawn this many pixels square whatever the layout's rectangle says.
constexpr int kIconSide = 32;

// A static text shows '&' as a mnemonic mark unless SS_NOPREFIX: "&&" is one '&', a lone '&'
// shows nothing.
QString StaticText(std::string_view text, DWORD style) {
    QString shown = DisplayText(text);
    if ((style & SS_NOPREFIX) != 0) {
        return shown;
    }
    QString plain;
    // Each '&' is dropped and the character after it is kept, so "Save && &Quit" shows as "Save &
    // Quit".
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] == QLatin1Char('&') && i + 1 < shown.size()) {
            ++i;
        }
        plain += shown[i];
    }
    return plain;
}

Qt::WindowFlags FlagsOf(const DialogTemplate* layout, bool owned) {
    // Without a layout the window gets a caption and a system menu and no extended style.
    const DWORD style = layout != nullptr ? layout->style : WS_CAPTION | WS_SYSMENU;
    const DWORD exStyle = layout != nullptr ? layout->exStyle : 0;
    // An application window has its own taskbar entry; a dialog over another one does not.
    Qt::WindowFlags flags = (exStyle & WS_EX_APPWINDOW) != 0 || !owned ? Qt::Window : Qt::Dialog;
    // CustomizeWindowHint turns off Qt's default decorations, so only the hints added below
    // appear.
    flags |= Qt::CustomizeWindowHint;
    // WS_CAPTION is two bits and WS_BORDER is one of them, so a border alone gives no title bar.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        flags |= Qt::WindowTitleHint;
    }
    if ((style & WS_SYSMENU) != 0) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        // The box bits share their values with WS_GROUP and WS_TABSTOP and only count on the
        // window itself. They are read only when there is a system menu.
        if ((style & WS_MINIMIZEBOX) != 0) {
            flags |= Qt::WindowMinimizeButtonHint;
        }
        if ((style & WS_MAXIMIZEBOX) != 0) {
            flags |= Qt::WindowMaximizeButtonHint;
        }
    }
    return flags;
}

bool IsIconStatic(const ControlSnapshot& control) {
    // The low four bits of a static's style are its type, and SS_ICON is 3.
    return control.kind == WindowKind::Static && (control.style & 0xF) == SS_ICON;
}

}  // namespace

QtDialog::QtDialog(const DialogSnapshot& snapshot, QWidget* owner)
    : QDialog(owner, FlagsOf(snapshot.layout, owner != nullptr)), ToolkitDialog(snapshot) {
    setObjectName(QStringLiteral("dialog%1").arg(snapshot.id));
    setWindowTitle(DisplayText(snapshot.caption));
    if (owner != nullptr) {
        // Window modality blocks only the owner window, not the whole application.
        setWindowModality(Qt::WindowModal);
    }
    if (snapshot.layout != nullptr) {
        setFont(DialogFont(*snapshot.layout));
        // The units come from the font just set, and Build converts every control rectangle with
        // them, so the font must be set first. Without a layout the units stay default and the
        // size is not fixed.
        m_units = DialogBaseUnits(font());
        const PixelRect size = ToPixels(0, 0, snapshot.layout->cx, snapshot.layout->cy, m_units);
        setFixedSize(size.width, size.height);
    }
    std::vector<QWidget*> tabStops;
    for (const ControlSnapshot& control : snapshot.controls) {
        Build(control, tabStops);
    }
    // Chains neighbouring tab stops, so Tab follows the layout order.
    for (std::size_t i = 1; i < tabStops.size(); ++i) {
        QWidget::setTabOrder(tabStops[i - 1], tabStops[i]);
    }
    m_tabStops = std::move(tabStops);
    // Alt+Space opens the system menu at the dialog's top-left corner.
    auto* systemMenuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(systemMenuKey, &QShortcut::activated, this,
            [this] { PopupSystemMenu(mapToGlobal(QPoint(0, 0))); });
}

void QtDialog::Build(const ControlSnapshot& control, std::vector<QWidget*>& tabStops) {
    const HWND handle = control.handle;
    const ControlTemplate* row = control.layout;
    const PixelRect rect =
        row != nullptr ? ToPixels(row->x, row->y, row->cx, row->cy, m_units) : PixelRect{};
    const bool tabStop = (control.style & WS_TABSTOP) != 0;
    QWidget* widget = nullptr;
    switch (control.kind) {
        case WindowKind::Button: {
            auto* button = new QPushButton(DisplayText(control.text), this);
            // The low four bits of a button's style are its type.
            button->setDefault((control.style & 0xF) == BS_DEFPUSHBUTTON);
            // A click does nothing here; the handle is captured by value and ClickButton runs on
            // the other side of PostInput.
            connect(button, &QPushButton::clicked, this,
                    [handle] { PostInput([handle] { ClickButton(handle); }); });
            widget = button;
            break;
        }
        case WindowKind::Static: {
            auto* label = new QLabel(this);
            if (IsIconStatic(control)) {
                label->setPixmap(IcoImage(control.icon, kIconSide));
            } else {
                label->setText(StaticText(control.text, control.style));
                // Plain text, so markup characters in a label show literally.
                label->setTextFormat(Qt::PlainText);
                label->setWordWrap(true);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            }
            widget = label;
            break;
        }
        case WindowKind::Edit:
            // A multiline edit becomes a LogView fed with shared text; any other edit becomes a
            // one-line field.
            if ((control.style & ES_MULTILINE) != 0) {
                auto* log = new LogView(this);
                log->ShowText(SharedText(control.text));
                widget = log;
            } else {
                auto* edit = new QLineEdit(DisplayText(control.text), this);
                edit->setReadOnly((control.style & ES_READONLY) != 0);
                edit->setFrame((control.style & WS_BORDER) != 0);
                // Puts the cursor at the start so that the beginning of a long text is what shows.
                edit->setCursorPosition(0);
                widget = edit;
            }
            break;
        case WindowKind::ComboBox: {
            auto* combo = new QComboBox(this);
            // The low two bits of a combo box's style are its type; only CBS_DROPDOWN (2) gets an
            // editable field.
            combo->setEditable((control.style & 0x3) == CBS_DROPDOWN);
            // Items stay where they were inserted: the toolkit's list is shown as it is.
            combo->setInsertPolicy(QComboBox::NoInsert);
            // Qt emits activated only for the person's choices, so the setCurrentIndex calls in
            // SetList are not posted back as input.
            connect(combo, &QComboBox::activated, this, [handle](int index) {
                PostInput([handle, index] { SelectItem(handle, index); });
            });
            if (QLineEdit* field = combo->lineEdit()) {
                // textEdited fires only for typing, not for setEditText, so SetText and SetList
                // don't echo back as input.
                connect(field, &QLineEdit::textEdited, this, [handle](const QString& text) {
                    PostInput([handle, typed = text.toStdString()] { TypeText(handle, typed); });
                });
            }
            widget = combo;
            break;
        }
        case WindowKind::Progress: {
            auto* bar = new QProgressBar(this);
            bar->setTextVisible(false);
            widget = bar;
            break;
        }
        // The dialog's own entry builds no widget and is not filed.
        case WindowKind::Dialog:
            return;
    }
    // Controls without an id are named by how many controls were filed before them, for example
    // "static3".
    widget->setObjectName(control.id != IDC_STATIC
                              ? QStringLiteral("control%1").arg(control.id)
                              : QStringLiteral("static%1").arg(m_controls.size()));
    const bool focusable =
        control.kind != WindowKind::Static && control.kind != WindowKind::Progress;
    // Statics and progress bars never take focus. Other controls take focus by Tab when they have
    // WS_TABSTOP, and only by click otherwise.
    widget->setFocusPolicy(!focusable ? Qt::NoFocus : tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    if (focusable && tabStop) {
        tabStops.push_back(widget);
    }
    if (IsIconStatic(control)) {
        widget->setGeometry(rect.x, rect.y, kIconSide, kIconSide);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // The layout's height includes the dropped list; the closed box is as high as its font.
        const int closed = combo->sizeHint().height();
        const int row = std::max(1, combo->fontMetrics().height() + 2);
        // For example, a 100-pixel layout height, a 24-pixel closed box and a 16-pixel font give
        // (100 - 24) / 18 = 4 visible items. Both the row height and the item count are at least
        // 1.
        combo->setMaxVisibleItems(std::max(1, (rect.height - closed) / row));
        widget->setGeometry(rect.x, rect.y, rect.width, closed);
    } else {
        widget->setGeometry(rect.x, rect.y, rect.width, rect.height);
    }
    widget->setEnabled(control.enabled);
    // The control is filed before SetList and SetProgress run, because both look the widget up by
    // handle.
    m_controls[handle] = ControlEntry{control.kind, control.style, widget};
    if (control.id != IDC_STATIC) {
        // With a duplicate id, emplace keeps the first widget.
        m_byId.emplace(control.id, widget);
    }
    if (control.kind == WindowKind::ComboBox) {
        SetList(control);
    } else if (control.kind == WindowKind::Progress) {
        SetProgress(control);
    }
}

QWidget* QtDialog::Control(HWND handle) const {
    const auto found = m_controls.find(handle);
    return found != m_controls.end() ? found->second.widget : nullptr;
}

bool QtDialog::Holds(HWND handle) const {
    // The dialog's own handle counts as held as well as its controls' handles.
    return handle == Handle() || Control(handle) != nullptr;
}

QWidget* QtDialog::ControlById(int id) const {
    const auto found = m_byId.find(id);
    return found != m_byId.end() ? found->second : nullptr;
}

void QtDialog::Open() {
    show();
    activateWindow();
    // Focus goes to the first enabled tab stop in layout order; with none, Qt's default focus
    // stays.
    const auto first = std::find_if(m_tabStops.begin(), m_tabStops.end(),
                                    [](QWidget* widget) { return widget->isEnabled(); });
    if (first != m_tabStops.end()) {
        (*first)->setFocus(Qt::OtherFocusReason);
    }
}

void QtDialog::SetText(HWND handle, const SharedText& text) {
    // The dialog's own handle sets the window title; an unknown handle is ignored.
    if (handle == Handle()) {
        setWindowTitle(DisplayText(text.View()));
        return;
    }
    const auto found = m_controls.find(handle);
    if (found == m_controls.end()) {
        return;
    }
    QWidget* widget = found->second.widget;
    // LogView is tested before QLineEdit, and a non-editable combo box ignores text.
    if (auto* log = dynamic_cast<LogView*>(widget)) {
        log->ShowText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(DisplayText(text.View()));
        edit->setCursorPosition(0);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // The field is rewritten only when it differs, so an echo of the same text leaves it
        // untouched.
        if (combo->isEditable() && combo->currentText() != DisplayText(text.View())) {
            combo->setEditText(DisplayText(text.View()));
        }
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        button->setText(DisplayText(text.View()));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        // Icon statics keep their picture and never take text.
        if (!(found->second.kind == WindowKind::Static && (found->second.style & 0xF) == SS_ICON)) {
            label->setText(StaticText(text.View(), found->second.style));
        }
    }
}

void QtDialog::SetEnabled(HWND handle, bool enabled) {
    if (handle == Handle()) {
        // The dialog's handle enables or disables the whole window with all its controls.
        setEnabled(enabled);
    } else if (QWidget* widget = Control(handle)) {
        widget->setEnabled(enabled);
    }
}

void QtDialog::SetList(const ControlSnapshot& combo) {
    auto* box = qobject_cast<QComboBox*>(Control(combo.handle));
    if (box == nullptr) {
        return;
    }
    QStringList items;
    for (const std::string& item : combo.items) {
        items.push_back(DisplayText(item));
    }
    QStringList shown;
    for (int i = 0; i < box->count(); ++i) {
        shown.push_back(box->itemText(i));
    }
    // The list is rebuilt only when the item texts differ, so an unchanged list keeps its state.
    if (shown != items) {
        box->clear();
        box->addItems(items);
    }
    // The selection is set every time, even when the items were kept.
    box->setCurrentIndex(combo.selection);
    const QString field = DisplayText(combo.text);
    if (box->isEditable() && box->currentText() != field) {
        box->setEditText(field);
    }
}

void QtDialog::SetProgress(const ControlSnapshot& progress) {
    auto* bar = qobject_cast<QProgressBar*>(Control(progress.handle));
    if (bar == nullptr) {
        return;
    }
    // The ends are ordered first, so a low of 100 and a high of 0 give the range 0 to 100.
    bar->setRange(std::min(progress.rangeLow, progress.rangeHigh),
                  std::max(progress.rangeLow, progress.rangeHigh));
    bar->setValue(progress.position);
}

void QtDialog::AddMenuItem(const MenuItem& item) {
    // Items are only stored here; PopupSystemMenu builds a new menu from them each time.
    m_menu.push_back(item);
}

void QtDialog::SetIcons(std::span<const unsigned char> big, std::span<const unsigned char> small) {
    QIcon icon = IconFromIco(big);
    // The big icon's sizes win, and the small icon adds only the sizes the big one lacks. A
    // 32-pixel big and a 16-pixel small give both sizes.
    for (const QSize& size : IconFromIco(small).availableSizes()) {
        if (!icon.availableSizes().contains(size)) {
            icon.addPixmap(IconFromIco(small).pixmap(size));
        }
    }
    setWindowIcon(icon);
}

void QtDialog::PopupSystemMenu(const QPoint& where) {
    // With no items there is no popup at all.
    if (m_menu.empty()) {
        return;
    }
    auto* menu = new QMenu(this);
    // The menu deletes itself when it closes, because a new one is made for each popup.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const HWND dialog = Handle();
    for (const MenuItem& item : m_menu) {
        // An item with command 0 and no text is a separator.
        if (item.command == 0 && item.text.empty()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(DisplayText(item.text));
        connect(action, &QAction::triggered, this, [dialog, command = item.command] {
            PostInput([dialog, command] { SendSystemCommand(dialog, command); });
        });
    }
    // popup does not block; a chosen command arrives through the triggered connection.
    menu->popup(where);
}

// The dialog ends only when the toolkit says so; the keys and the frame send commands instead.
void QtDialog::accept() {}

// Escape comes here; a cancel command is posted and the window stays open.
void QtDialog::reject() {
    const HWND dialog = Handle();
    PostInput([dialog] { SendCancelCommand(dialog); });
}

void QtDialog::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window; the toolkit decides whether SC_CLOSE ends it.
    event->ignore();
    const HWND dialog = Handle();
    PostInput([dialog] { SendSystemCommand(dialog, SC_CLOSE); });
}

// The dialog paints itself differently while minimised, so the toolkit must know.
void QtDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        const HWND dialog = Handle();
        const bool minimized = isMinimized();
        PostInput([dialog, minimized] { SetMinimized(dialog, minimized); });
    }
    // The base class still handles the change.
    QDialog::changeEvent(event);
}

void QtDialog::contextMenuEvent(QContextMenuEvent* event) {
    // A right click shows the system menu at the pointer.
    PopupSystemMenu(event->globalPos());
    event->accept();
}

}  // namespace platform::qt
