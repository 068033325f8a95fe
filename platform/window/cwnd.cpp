/*
 * Implements the window wrapper by forwarding to the handle functions or by reading the
 * WindowObject its handle points to. Members that read the object directly do so inside ui::Call
 * after a LiveWindow lookup, so a destroyed window yields null or a default. WindowProc tries the
 * message map first, then DefWindowProc. DefWindowProc turns button clicks into OnCommandDefault,
 * the close command into IDCANCEL and anything else into the built-in control handling.
 */
#include "platform/window.h"
#include "platform/window/control_messages.h"
#include "platform/window/ui_thread.h"
#include "platform/window/window_registry.h"

namespace platform {

CWnd::~CWnd() {
    // A bound control may outlive nothing of ours: unhook it so no message reaches a dead object.
    ui::Call([&] {
        if (WindowObject* window = ui::LiveWindow(m_hWnd);
            window != nullptr && window->attached == this) {
            window->attached = nullptr;
        }
    });
}

const MessageMap* CWnd::GetThisMessageMap() {
    static const MessageMap map{CCmdTarget::GetThisMessageMap(), {}};
    return &map;
}

const MessageMap* CWnd::GetMessageMap() const {
    return GetThisMessageMap();
}

void CWnd::SetWindowText(LPCSTR text) {
    SetWindowTextA(m_hWnd, text);
}

int CWnd::GetWindowText(LPSTR text, int nMaxCount) const {
    return GetWindowTextA(m_hWnd, text, nMaxCount);
}

std::string CWnd::GetWindowText() const {
    // The text is copied on the UI thread; a dead handle gives an empty string.
    return ui::Call([&] {
        WindowObject* window = ui::LiveWindow(m_hWnd);
        return window != nullptr ? window->text : std::string();
    });
}

BOOL CWnd::EnableWindow(BOOL enable) {
    return platform::EnableWindow(m_hWnd, enable);
}

LRESULT CWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(m_hWnd, msg, wParam, lParam);
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
    return MessageBoxA(m_hWnd, text, caption, type);
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) {
    return ui::Call([&]() -> CMenu* {
        WindowObject* window = ui::LiveWindow(m_hWnd);
        // No menu is returned when bRevert is set. Otherwise only a live dialog with WS_SYSMENU
        // has one, and the returned CMenu is this wrapper's own member, rebound to the current
        // handle on every call.
        if (bRevert || window == nullptr || window->kind != WindowKind::Dialog ||
            (window->style & WS_SYSMENU) == 0) {
            return nullptr;
        }
        m_systemMenu.m_hOwner = m_hWnd;
        return &m_systemMenu;
    });
}

HICON CWnd::SetIcon(HICON icon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

BOOL CWnd::IsIconic() const {
    return platform::IsIconic(m_hWnd);
}

void CWnd::GetClientRect(RECT* rect) const {
    platform::GetClientRect(m_hWnd, rect);
}

CWnd* CWnd::GetDlgItem(int id) const {
    return ui::Call([&]() -> CWnd* {
        WindowObject* control = ui::LiveWindow(platform::GetDlgItem(m_hWnd, id));
        if (control == nullptr) {
            return nullptr;
        }
        // A control bound by DDX_Control returns its bound wrapper. Otherwise a wrapper owned by
        // the control object is made once and reused, so that pointer lives only as long as the
        // control.
        if (control->attached != nullptr) {
            return control->attached;
        }
        if (!control->standIn) {
            control->standIn = std::make_unique<CWnd>();
            control->standIn->m_hWnd = control;
        }
        return control->standIn.get();
    });
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // A handler in the message map takes precedence; only unmapped messages reach the default
    // handling.
    if (DispatchMapped(message, wParam, lParam, result)) {
        return result;
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // Only BN_CLICKED notifications become commands, and the low word is the control id,
            // such as IDOK from the OK button.
            if (HIWORD(wParam) == BN_CLICKED) {
                OnCommandDefault(LOWORD(wParam));
            }
            return 0;
        case WM_SYSCOMMAND:
            // The window's close command is the dialog's cancel command.
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                // The command is sent back through WindowProc, so a mapped IDCANCEL handler runs
                // before the default cancel path.
                return WindowProc(WM_COMMAND, IDCANCEL, 0);
            }
            return 0;
        default: {
            WindowObject* window = ui::LiveWindow(m_hWnd);
            return window != nullptr ? ui::ControlMessage(*window, message, wParam, lParam) : 0;
        }
    }
}

void CWnd::OnSysCommand(UINT nID, LPARAM lParam) {
    DefWindowProc(WM_SYSCOMMAND, nID, lParam);
}

void CWnd::OnCommandDefault(UINT) {}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
    return ui::Call([&]() -> BOOL {
        WindowObject* owner = ui::LiveWindow(m_hOwner);
        // A menu not obtained from GetSystemMenu, or one whose window is gone, has no live owner
        // and appends nothing.
        if (owner == nullptr) {
            return FALSE;
        }
        MenuItem item;
        // A separator keeps the default command and empty text; only other items take the id and
        // the string.
        if ((nFlags & MF_SEPARATOR) == 0) {
            item.command = static_cast<UINT>(nIDNewItem);
            item.text = lpszNewItem != nullptr ? lpszNewItem : "";
        }
        owner->systemMenu.push_back(item);
        ui::Notify([&](WindowBackend& b) { b.MenuItemAdded(*owner, item); });
        return TRUE;
    });
}

}  // namespace platform
