/*
 * Builds a modeless Win32 dialog for one toolkit dialog from an in-memory template and binds each
 * child window to its toolkit handle. It applies the toolkit's changes (text, enabled state, combo
 * lists, progress, system menu items and icons) on the window thread. Input takes the opposite
 * path: the static Procedure finds the object through DWLP_USER, OnMessage and OnCommand turn
 * messages into calls such as ClickButton or SendCancelCommand, and PostInput hands those to the
 * user-interface thread. m_applying covers the object's own changes so that notifications they
 * raise are not reported as input. The window icons are rebuilt from kept .ico bytes whenever the
 * DPI changes.
 */
#include "platform/win32window/win32_dialog.h"

#include "platform/termination.h"
#include "platform/win32/wide_text.h"
#include "platform/win32window/dialog_template.h"
#include "platform/win32window/ico_icon.h"
#include "platform/win32window/icon_sides.h"

namespace platform::win32window {
namespace {

bool IsIconStatic(WindowKind kind, DWORD style) {
    // The low four bits of a static's style hold its type, and SS_ICON is one of those values.
    return kind == WindowKind::Static && (style & 0xF) == SS_ICON;
}

std::wstring WindowText(HWND window) {
    // The extra character holds the terminating NUL; the resize then keeps only the characters
    // actually copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Commands of the system menu's own items are below the system's range.
constexpr WPARAM kSystemCommands = 0xF000;

// One instance of the base class, which asks the real system calls.
const IconMetrics kSystemMetrics;

}  // namespace

Win32Dialog::Win32Dialog(const DialogSnapshot& snapshot, HWND owner)
    : ToolkitDialog(snapshot), m_owner(owner) {
    // An empty template leaves m_window null, and every later method then does nothing.
    const std::vector<WORD> dialogTemplate = BuildDialogTemplate(snapshot);
    if (dialogTemplate.empty()) {
        return;
    }
    CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                               reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()), owner,
                               &Win32Dialog::Procedure, reinterpret_cast<LPARAM>(this));
    // m_window is set by Procedure on WM_INITDIALOG while CreateDialogIndirectParamW runs, so a
    // null here means the dialog was not made.
    if (m_window == nullptr) {
        return;
    }
    // Controls have to be bound first: SetList, SetProgress and the icon setup below look up their
    // windows by handle.
    BindControls(snapshot);
    for (const ControlSnapshot& control : snapshot.controls) {
        if (control.kind == WindowKind::ComboBox) {
            SetList(control);
        } else if (control.kind == WindowKind::Progress) {
            SetProgress(control);
        } else if (IsIconStatic(control.kind, control.style)) {
            // The icon side is taken at the window's own DPI; for example, a 32-pixel system icon
            // size at 96 DPI gives 32.
            const int side =
                IconSidesAt(kSystemMetrics.WindowDpi(m_window), kSystemMetrics).bigSide;
            if (HICON icon = IconFromIco(control.icon, side)) {
                m_icons.push_back(icon);
                // As a static made with its icon from the resources does, it takes the
                // picture's size.
                HWND picture = WindowOf(control.handle);
                SendMessageW(picture, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
                SetWindowPos(picture, nullptr, 0, 0, side, side,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
    }
}

// Destruction frees the window before the icons it may still show.
Win32Dialog::~Win32Dialog() {
    if (m_window != nullptr) {
        // The owner first takes the input back, so Windows activates it, not another program.
        if (m_owner != nullptr) {
            ::EnableWindow(m_owner, TRUE);
        }
        // With the user data cleared, the messages that DestroyWindow sends find no object and get
        // the default handling.
        SetWindowLongPtrW(m_window, DWLP_USER, 0);
        DestroyWindow(m_window);
    }
    for (HICON icon : m_icons) {
        DestroyIcon(icon);
    }
    for (const WindowIcon& icon : m_windowIcons) {
        if (icon.shown != nullptr) {
            DestroyIcon(icon.shown);
        }
    }
}

// The template lists the controls in layout order, and Windows makes them in that order.
void Win32Dialog::BindControls(const DialogSnapshot& snapshot) {
    // The controls are paired with child windows in order; when there are fewer children than
    // controls, the rest stay unbound, and WindowOf returns null for them.
    HWND child = GetWindow(m_window, GW_CHILD);
    for (const ControlSnapshot& control : snapshot.controls) {
        if (child == nullptr) {
            return;
        }
        // m_controls and m_handles are filled together, so every window in m_handles has an entry
        // in m_controls.
        m_controls[control.handle] = Control{child, control.kind, control.style};
        m_handles[child] = control.handle;
        child = GetWindow(child, GW_HWNDNEXT);
    }
}

bool Win32Dialog::Holds(platform::HWND handle) const {
    // A handle is held when it is the dialog itself or one of its bound controls.
    return handle == Handle() || m_controls.contains(handle);
}

HWND Win32Dialog::WindowOf(platform::HWND handle) const {
    if (handle == Handle()) {
        return m_window;
    }
    const auto found = m_controls.find(handle);
    return found != m_controls.end() ? found->second.window : nullptr;
}

void Win32Dialog::Open() {
    if (m_window == nullptr) {
        return;
    }
    // Disabling the owner makes this dialog modal towards it; the destructor enables it again.
    if (m_owner != nullptr) {
        ::EnableWindow(m_owner, FALSE);
    }
    ShowWindow(m_window, SW_SHOW);
    SetForegroundWindow(m_window);
    if (HWND first = GetNextDlgTabItem(m_window, nullptr, FALSE)) {
        // With lParam TRUE, wParam is a window handle, and the dialog manager moves the focus to
        // the first tab stop and updates the default button.
        SendMessageW(m_window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
    }
}

void Win32Dialog::SetText(platform::HWND handle, const SharedText& text) {
    HWND window = WindowOf(handle);
    if (window == nullptr) {
        return;
    }
    // An icon static keeps the picture it was given; text is not applied to it.
    if (const auto found = m_controls.find(handle);
        found != m_controls.end() && IsIconStatic(found->second.kind, found->second.style)) {
        return;
    }
    const std::wstring wide = win32::WideForDisplay(text.View());
    // SetWindowTextW may send notifications while it runs; m_applying keeps OnCommand from
    // reporting them as input.
    m_applying = true;
    SetWindowTextW(window, wide.c_str());
    m_applying = false;
}

void Win32Dialog::SetEnabled(platform::HWND handle, bool enabled) {
    if (HWND window = WindowOf(handle)) {
        ::EnableWindow(window, enabled ? TRUE : FALSE);
    }
}

// The list shows the toolkit's items at their positions; a list with CBS_SORT does not sort
// items inserted at a position.
void Win32Dialog::SetList(const ControlSnapshot& combo) {
    HWND window = WindowOf(combo.handle);
    if (window == nullptr) {
        return;
    }
    m_applying = true;
    // On the first call this creates an empty list, so a combo box with no items is not reset.
    std::vector<std::string>& shown = m_listItems[combo.handle];
    // The list is rebuilt only when the items differ from those last shown.
    if (shown != combo.items) {
        SendMessageW(window, CB_RESETCONTENT, 0, 0);
        for (std::size_t index = 0; index < combo.items.size(); ++index) {
            const std::wstring item = win32::WideForDisplay(combo.items[index]);
            SendMessageW(window, CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(item.c_str()));
        }
        shown = combo.items;
    }
    // CB_GETCURSEL returns -1 when nothing is selected, which is compared like any index.
    if (SendMessageW(window, CB_GETCURSEL, 0, 0) != combo.selection) {
        SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(combo.selection), 0);
    }
    const std::wstring field = win32::WideForDisplay(combo.text);
    // The field is written only when it differs, so an unchanged field is left untouched.
    if (WindowText(window) != field) {
        SetWindowTextW(window, field.c_str());
    }
    m_applying = false;
}

void Win32Dialog::SetProgress(const ControlSnapshot& progress) {
    if (HWND window = WindowOf(progress.handle)) {
        // PBM_SETRANGE32 takes the low end in wParam and the high end in lParam; the position is
        // set after the range, within it.
        SendMessageW(window, PBM_SETRANGE32, static_cast<WPARAM>(progress.rangeLow),
                     progress.rangeHigh);
        SendMessageW(window, PBM_SETPOS, static_cast<WPARAM>(progress.position), 0);
    }
}

void Win32Dialog::AddMenuItem(const MenuItem& item) {
    // With FALSE, GetSystemMenu returns the window's own copy, which can be changed.
    HMENU menu = m_window != nullptr ? GetSystemMenu(m_window, FALSE) : nullptr;
    if (menu == nullptr) {
        return;
    }
    // A command of 0 with no text is taken as a separator.
    if (item.command == 0 && item.text.empty()) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        return;
    }
    const std::wstring text = win32::WideForDisplay(item.text);
    // Choosing the item sends WM_SYSCOMMAND with this command, and OnMessage hands it on when it
    // lies below kSystemCommands.
    AppendMenuW(menu, MF_STRING, item.command, text.c_str());
}

void Win32Dialog::SetIcons(std::span<const unsigned char> big,
                           std::span<const unsigned char> small) {
    if (m_window == nullptr) {
        return;
    }
    // The bytes are kept so that ShowWindowIcons can rebuild both icons at a new DPI; index 0 is
    // big and index 1 is small, matching the arrays there.
    m_windowIcons[0].ico.assign(big.begin(), big.end());
    m_windowIcons[1].ico.assign(small.begin(), small.end());
    ShowWindowIcons(IconSidesAt(kSystemMetrics.WindowDpi(m_window), kSystemMetrics));
}

// Each icon is made anew at its side from the file's closest picture; the one it replaces goes
// once the window has let go of it.
void Win32Dialog::ShowWindowIcons(IconSides sides) {
    const int side[] = {sides.bigSide, sides.smallSide};
    const WPARAM which[] = {ICON_BIG, ICON_SMALL};
    for (std::size_t index = 0; index < m_windowIcons.size(); ++index) {
        WindowIcon& icon = m_windowIcons[index];
        HICON picture = IconFromIco(icon.ico, side[index]);
        // The new icon is set before the old one is destroyed, so the window never holds a
        // destroyed icon.
        SendMessageW(m_window, WM_SETICON, which[index], reinterpret_cast<LPARAM>(picture));
        if (icon.shown != nullptr) {
            DestroyIcon(icon.shown);
        }
        icon.shown = picture;
    }
}

INT_PTR CALLBACK Win32Dialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // lParam carries the this pointer passed to CreateDialogIndirectParamW; messages sent
        // before WM_INITDIALOG find no object and return FALSE.
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        reinterpret_cast<Win32Dialog*>(lParam)->m_window = window;
    }
    auto* self = reinterpret_cast<Win32Dialog*>(GetWindowLongPtrW(window, DWLP_USER));
    return self != nullptr ? self->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR Win32Dialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const platform::HWND dialog = Handle();
    switch (message) {
        case WM_INITDIALOG:
            // The focus is given when the toolkit has initialised the dialog and shows it.
            return FALSE;
        case WM_COMMAND:
            // LOWORD is the control or command id, HIWORD the notification code, and lParam the
            // control's window, null for menus and accelerators.
            OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return TRUE;
        case WM_SYSCOMMAND:
            // The toolkit decides about closing (refused during an update) and the menu's own
            // items; moving, the keyboard menu and the rest stay Windows' own.
            if ((wParam & 0xFFF0) == SC_CLOSE || wParam < kSystemCommands) {
                const auto command = static_cast<UINT>(wParam);
                PostInput([dialog, command] { SendSystemCommand(dialog, command); });
                // DWLP_MSGRESULT 0 together with TRUE tells the dialog manager that the command
                // was handled, so Windows does not act on it.
                SetWindowLongPtrW(m_window, DWLP_MSGRESULT, 0);
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            // Returning TRUE keeps the dialog manager from closing the window itself; the toolkit
            // decides.
            PostInput([dialog] { SendCancelCommand(dialog); });
            return TRUE;
        case WM_QUERYENDSESSION:
            // A logoff or shutdown would cut a drive's rewrite short: refused while it runs.
            if (platform::TerminationIsHeld()) {
                // A FALSE result for WM_QUERYENDSESSION refuses the logoff or shutdown.
                SetWindowLongPtrW(m_window, DWLP_MSGRESULT, FALSE);
                return TRUE;
            }
            return FALSE;
        case WM_DPICHANGED:
            // The window moved to a screen of another scale: the dialog manager scales the
            // dialog itself, the icons are drawn again at the new DPI.
            ShowWindowIcons(IconSidesAt(LOWORD(wParam), kSystemMetrics));
            return FALSE;
        case WM_SIZE:
            // Only a minimize, or the first size change after one, is reported; for example,
            // SIZE_RESTORED while minimized posts false, and SIZE_RESTORED otherwise posts
            // nothing.
            if (wParam == SIZE_MINIMIZED || (m_minimized && wParam != SIZE_MINIMIZED)) {
                m_minimized = wParam == SIZE_MINIMIZED;
                PostInput([dialog, minimized = m_minimized] { SetMinimized(dialog, minimized); });
            }
            return FALSE;
        default:
            return FALSE;
    }
}

void Win32Dialog::OnCommand(WORD id, WORD code, HWND control) {
    // Notifications raised by the object's own SetText or SetList calls are not input.
    if (m_applying) {
        return;
    }
    const platform::HWND dialog = Handle();
    // Escape, the Close button and the window's close command are one cancel command.
    if (id == IDCANCEL) {
        PostInput([dialog] { SendCancelCommand(dialog); });
        return;
    }
    const auto found = m_handles.find(control);
    if (control == nullptr || found == m_handles.end()) {
        return;
    }
    const platform::HWND handle = found->second;
    // at cannot fail here, because every window in m_handles has its entry in m_controls.
    switch (m_controls.at(handle).kind) {
        case WindowKind::Button:
            if (code == BN_CLICKED) {
                PostInput([handle] { ClickButton(handle); });
            }
            break;
        case WindowKind::ComboBox:
            if (code == CBN_SELCHANGE) {
                // CB_GETCURSEL returns -1 when there is no selection, and nothing is posted then.
                const auto index = static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0));
                if (index >= 0) {
                    PostInput([handle, index] { SelectItem(handle, index); });
                }
            } else if (code == CBN_EDITCHANGE) {
                // The typed text is read now, on the window thread, and carried by value to the
                // user-interface thread.
                PostInput([handle, typed = win32::Utf8FromWide(WindowText(control))] {
                    TypeText(handle, typed);
                });
            }
            break;
        default:
            break;
    }
}

}  // namespace platform::win32window
