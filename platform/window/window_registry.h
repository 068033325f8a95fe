#pragma once
// The toolkit's bookkeeping: which HWNDs are alive, and the installed backend. User-interface
// thread (or the caller when none runs).

#include "platform/window/window_backend.h"

namespace platform::ui {

void RegisterWindow(WindowObject* window);
void UnregisterWindow(WindowObject* window);
// True for a window that exists now; null and destroyed windows are not alive.
bool IsLiveWindow(HWND window);
// The live window, or null.
inline WindowObject* LiveWindow(HWND window) {
    return IsLiveWindow(window) ? window : nullptr;
}

// Tells the backend, when one is installed.
template <class F>
void Notify(F&& tell) {
    if (WindowBackend* backend = GetWindowBackend()) {
        tell(*backend);
    }
}

}  // namespace platform::ui
