/*
 * Hands the person's input to dialogs and controls as the messages and backend notifications that
 * a click, pick or keystroke causes. When the work runs, each function checks that the window is
 * still live, of the right kind and enabled, and then calls the dialog's attached object or tells
 * the backend. Deliver decides where the work runs: at once on the user-interface thread, or on
 * the caller when no such thread takes work; otherwise the work is queued and not awaited.
 */
#include "platform/window.h"
#include "platform/window/control_messages.h"
#include "platform/window/ui_thread.h"
#include "platform/window/window_registry.h"

namespace platform {
namespace {

// Input acts at once on the user-interface thread; from elsewhere it is queued, never awaited.
template <class F>
bool Deliver(F act) {
    // A queued act's result is dropped, so a queued call reports true even if the window later
    // turns out unable to take the input.
    if (ui::OnUiThread() || !ui::Post([act] { act(); })) {
        return act();
    }
    return true;
}

// A dialog counts only while a class-library object is attached to receive its messages.
WindowObject* LiveDialog(HWND window) {
    WindowObject* dialog = ui::LiveWindow(window);
    return dialog != nullptr && dialog->kind == WindowKind::Dialog && dialog->attached != nullptr
               ? dialog
               : nullptr;
}

WindowObject* LiveEnabled(HWND window, WindowKind kind) {
    WindowObject* control = ui::LiveWindow(window);
    return control != nullptr && control->kind == kind && control->enabled ? control : nullptr;
}

}  // namespace

bool ClickButton(HWND button) {
    return Deliver([button] {
        WindowObject* control = LiveEnabled(button, WindowKind::Button);
        WindowObject* dialog = control != nullptr ? LiveDialog(control->parent) : nullptr;
        // Both the button and its dialog must be enabled for the click to be taken.
        if (dialog == nullptr || !dialog->enabled) {
            return false;
        }
        // A button with id 1 gives wParam low word 1 and high word BN_CLICKED; lParam carries the
        // button's handle.
        const WPARAM command = MAKEWPARAM(static_cast<WORD>(control->id), BN_CLICKED);
        dialog->attached->WindowProc(WM_COMMAND, command, reinterpret_cast<LPARAM>(button));
        return true;
    });
}

bool SendCancelCommand(HWND dialog) {
    return Deliver([dialog] {
        WindowObject* window = LiveDialog(dialog);
        if (window == nullptr) {
            return false;
        }
        // IDCANCEL as the whole wParam means control id IDCANCEL with notification code 0.
        window->attached->WindowProc(WM_COMMAND, IDCANCEL, 0);
        return true;
    });
}

bool SendSystemCommand(HWND dialog, UINT command) {
    return Deliver([dialog, command] {
        WindowObject* window = LiveDialog(dialog);
        if (window == nullptr) {
            return false;
        }
        window->attached->WindowProc(WM_SYSCOMMAND, command, 0);
        return true;
    });
}

bool SelectItem(HWND combo, int index) {
    return Deliver([combo, index] {
        WindowObject* control = LiveEnabled(combo, WindowKind::ComboBox);
        // With three items, only indexes 0 to 2 are taken.
        if (control == nullptr || index < 0 || index >= static_cast<int>(control->items.size())) {
            return false;
        }
        ui::SelectComboItem(*control, index);
        // A pick by the person, unlike CB_SETCURSEL, tells the dialog, as the original platform's
        // combo box does.
        WindowObject* dialog = LiveDialog(control->parent);
        // Without a live dialog the selection still changes, but no command is sent.
        if (dialog != nullptr) {
            const WPARAM command = MAKEWPARAM(static_cast<WORD>(control->id), CBN_SELCHANGE);
            dialog->attached->WindowProc(WM_COMMAND, command, reinterpret_cast<LPARAM>(combo));
        }
        return true;
    });
}

bool TypeText(HWND combo, const std::string& text) {
    return Deliver([combo, text] {
        WindowObject* control = LiveEnabled(combo, WindowKind::ComboBox);
        if (control == nullptr) {
            return false;
        }
        control->text = text;
        control->selection = -1;
        // Only the backend hears of typing; the dialog receives no WM_COMMAND.
        ui::Notify([&](WindowBackend& b) { b.FieldTyped(*control); });
        return true;
    });
}

bool SetMinimized(HWND dialog, bool minimized) {
    return Deliver([dialog, minimized] {
        WindowObject* window = LiveDialog(dialog);
        if (window == nullptr) {
            return false;
        }
        // A window is painted anew when it is minimised or restored.
        if (window->minimized != minimized) {
            window->minimized = minimized;
            window->attached->WindowProc(WM_PAINT, 0, 0);
        }
        return true;
    });
}

void WakeUiThread() {
    ui::Wake();
}

}  // namespace platform
