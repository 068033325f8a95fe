/*
 * Implements the Win32-style window calls over the toolkit's window objects. Each call runs its
 * body on the user-interface thread through ui::Call and looks the handle up with ui::LiveWindow.
 * A handle that is not live gets 0, FALSE or null, and changes are reported to the backend through
 * ui::Notify.
 */
#include <algorithm>
#include <cstring>

#include "platform/window.h"
#include "platform/window/control_messages.h"
#include "platform/window/dialog_units.h"
#include "platform/window/ui_thread.h"
#include "platform/window/window_registry.h"

namespace platform {

LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ui::Call([&]() -> LRESULT {
        WindowObject* window = ui::LiveWindow(hWnd);
        if (window == nullptr) {
            return 0;
        }
        if (window->attached != nullptr) {
            // A window with an attached class-library object gets the message through its
            // WindowProc; a bare control answers through ControlMessage.
            return window->attached->WindowProc(msg, wParam, lParam);
        }
        return ui::ControlMessage(*window, msg, wParam, lParam);
    });
}

BOOL SetWindowTextA(HWND hWnd, LPCSTR text) {
    return ui::Call([&]() -> BOOL {
        WindowObject* window = ui::LiveWindow(hWnd);
        if (window == nullptr) {
            return FALSE;
        }
        // A null text clears the window, and the backend is told even when the text did not
        // change.
        window->text = text != nullptr ? text : "";
        ui::Notify([&](WindowBackend& b) { b.TextChanged(*window); });
        return TRUE;
    });
}

int GetWindowTextA(HWND hWnd, LPSTR text, int nMaxCount) {
    // This is checked before the call, so no work is queued for a buffer that cannot hold even the
    // terminator.
    if (text == nullptr || nMaxCount <= 0) {
        return 0;
    }
    return ui::Call([&]() -> int {
        WindowObject* window = ui::LiveWindow(hWnd);
        const std::size_t length = window != nullptr ? window->text.size() : 0;
        // One char is kept for the terminator: copying "Cancel" into a buffer of 5 gives "Canc"
        // and returns 4.
        const std::size_t copied = std::min(length, static_cast<std::size_t>(nMaxCount) - 1);
        // Skipping an empty copy keeps a dead handle, whose length counts as 0, from touching
        // window->text.
        if (copied > 0) {
            std::memcpy(text, window->text.data(), copied);
        }
        text[copied] = '\0';
        return static_cast<int>(copied);
    });
}

int GetWindowTextLengthA(HWND hWnd) {
    return ui::Call([&]() -> int {
        WindowObject* window = ui::LiveWindow(hWnd);
        return window != nullptr ? static_cast<int>(window->text.size()) : 0;
    });
}

BOOL EnableWindow(HWND hWnd, BOOL enable) {
    return ui::Call([&]() -> BOOL {
        WindowObject* window = ui::LiveWindow(hWnd);
        if (window == nullptr) {
            return FALSE;
        }
        const bool wasDisabled = !window->enabled;
        window->enabled = enable != FALSE;
        ui::Notify([&](WindowBackend& b) { b.EnabledChanged(*window); });
        // Returns TRUE when the window was disabled before the call, whatever enable asks for.
        return wasDisabled ? TRUE : FALSE;
    });
}

BOOL IsWindowEnabled(HWND hWnd) {
    return ui::Call([&]() -> BOOL {
        WindowObject* window = ui::LiveWindow(hWnd);
        return window != nullptr && window->enabled ? TRUE : FALSE;
    });
}

HWND GetDlgItem(HWND dialog, int id) {
    return ui::Call([&]() -> HWND {
        WindowObject* window = ui::LiveWindow(dialog);
        if (window == nullptr) {
            return nullptr;
        }
        // The first control with that id wins.
        for (auto& child : window->children) {
            if (child->id == id) {
                return child.get();
            }
        }
        return nullptr;
    });
}

BOOL IsIconic(HWND hWnd) {
    return ui::Call([&]() -> BOOL {
        WindowObject* window = ui::LiveWindow(hWnd);
        return window != nullptr && window->minimized ? TRUE : FALSE;
    });
}

BOOL GetClientRect(HWND hWnd, RECT* rect) {
    if (rect == nullptr) {
        return FALSE;
    }
    return ui::Call([&]() -> BOOL {
        WindowObject* window = ui::LiveWindow(hWnd);
        if (window == nullptr) {
            return FALSE;
        }
        int cx = 0;
        int cy = 0;
        // The size comes from the dialog's layout, else from the control's row, else stays 0 by 0;
        // it is then converted from dialog units to pixels, with left and top always 0.
        if (window->dialogTemplate != nullptr) {
            cx = window->dialogTemplate->cx;
            cy = window->dialogTemplate->cy;
        } else if (window->controlTemplate != nullptr) {
            cx = window->controlTemplate->cx;
            cy = window->controlTemplate->cy;
        }
        const PixelRect size = ToPixels(0, 0, cx, cy, kStandardBaseUnits);
        *rect = RECT{0, 0, size.width, size.height};
        return TRUE;
    });
}

}  // namespace platform
