#pragma once
// The hidden window by which a velmtool process answers a logoff or shutdown.

#include "platform/win32/session_end_window.h"
#include "platform/win32/windows_api.h"

namespace wintest {

// The process's hidden session-end window; null when it has none (yet).
inline HWND SessionEndWindowOf(DWORD process) {
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, platform::win32::kSessionEndWindowClass,
                                   nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == process) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace wintest
