#include "platform/native/termination_requests.h"

#include <atomic>

#include "platform/win32/windows_api.h"

namespace platform::native {
namespace {

std::atomic<void (*)(int)> g_onRequest{nullptr};

// The system runs this on a thread of its own for Ctrl-C, Ctrl-Break and a closed console.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (void (*onRequest)(int) = g_onRequest.load()) {
        onRequest(static_cast<int>(event));
    }
    // Reached only while the request is held: the program goes on (a closed console still ends
    // it once this returns, as the system allows no more).
    return TRUE;
}

}  // namespace

void ListenForTerminationRequests(void (*onRequest)(int request)) {
    g_onRequest.store(onRequest);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void EndByTerminationRequest(int) {
    // The exit status Windows gives a program ended by Ctrl-C.
    ExitProcess(static_cast<UINT>(0xC000013AL));
}

}  // namespace platform::native
