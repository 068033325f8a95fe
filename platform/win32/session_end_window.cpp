#include "platform/win32/session_end_window.h"

#include <functional>
#include <memory>
#include <thread>

#include "platform/termination.h"
#include "platform/win32/shutdown_block_calls.h"
#include "platform/win32/windows_api.h"

namespace platform::win32 {
namespace {

// Work handed to the window's thread: the shutdown block reason is accepted from no other.
constexpr UINT kRunWork = WM_APP + 1;

LRESULT CALLBACK OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunWork) {
        std::unique_ptr<std::function<void()>>(reinterpret_cast<std::function<void()>*>(lParam))
            ->
            operator()();
        return 0;
    }
    if (message == WM_QUERYENDSESSION) {
        // A logoff or shutdown would cut a drive's rewrite short: refused while it runs.
        return TerminationIsHeld() ? FALSE : TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RunWindow(HANDLE ready) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = OnMessage;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kSessionEndWindowClass;
    // A top-level window, never shown: a message-only one is not asked about the session's end.
    const HWND window =
        RegisterClassW(&windowClass) != 0
            ? CreateWindowExW(0, kSessionEndWindowClass, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                              nullptr, windowClass.hInstance, nullptr)
            : nullptr;
    if (window != nullptr) {
        SetSessionWindow(window, [window](std::function<void()> work) {
            auto* task = new std::function<void()>(std::move(work));
            if (!PostMessageW(window, kRunWork, 0, reinterpret_cast<LPARAM>(task))) {
                delete task;
            }
        });
    }
    SetEvent(ready);
    if (window == nullptr) {
        return;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
}

}  // namespace

void StartSessionEndWindow() {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread(RunWindow, ready).detach();
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
}

}  // namespace platform::win32
