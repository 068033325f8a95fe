#include "platform/native/termination_requests.h"

#include <atomic>
#include <string>

#include "platform/win32/console_events.h"
#include "platform/win32/session_end_window.h"
#include "platform/win32/windows_api.h"

namespace platform::native {
namespace {

std::atomic<void (*)(int)> g_onRequest{nullptr};

// The system runs this on a thread of its own for Ctrl-C, Ctrl-Break and a closed console.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    void (*onRequest)(int) = g_onRequest.load();
    if (onRequest == nullptr) {
        return FALSE;  // not listening yet: the system's own handling ends the program
    }
    onRequest(static_cast<int>(event));
    // Reached only while the request is held. After a closed console, a logoff or a shutdown the
    // system ends the program as soon as this returns, so it never does: the hold's end ends the
    // program, or the system does once its grace period is over.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        for (;;) {
            Sleep(INFINITE);
        }
    }
    return TRUE;
}

}  // namespace

void ListenForTerminationRequests(void (*onRequest)(int request)) {
    g_onRequest.store(onRequest);
    win32::RegisterConsoleEventHandler();
    win32::StartSessionEndWindow();
}

std::string TerminationRequestName(int request) {
    switch (static_cast<DWORD>(request)) {
        case CTRL_C_EVENT:
            return "Ctrl-C";
        case CTRL_BREAK_EVENT:
            return "Ctrl-Break";
        case CTRL_CLOSE_EVENT:
            return "console closed";
        case CTRL_LOGOFF_EVENT:
            return "logoff";
        case CTRL_SHUTDOWN_EVENT:
            return "shutdown";
        default:
            return "console event " + std::to_string(request);
    }
}

void EndByTerminationRequest(int) {
    // The exit status Windows gives a program ended by Ctrl-C.
    ExitProcess(static_cast<UINT>(0xC000013AL));
}

}  // namespace platform::native

namespace platform::win32 {

void RegisterConsoleEventHandler() {
    // Removed first so that a handler that is still registered is not registered twice.
    SetConsoleCtrlHandler(native::OnConsoleEvent, FALSE);
    SetConsoleCtrlHandler(native::OnConsoleEvent, TRUE);
}

}  // namespace platform::win32
