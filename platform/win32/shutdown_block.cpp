#include "platform/native/shutdown_block.h"

#include <mutex>
#include <utility>

#include "platform/win32/shutdown_block_calls.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace platform::win32 {
namespace {

std::mutex g_mutex;
std::shared_ptr<ShutdownBlockCalls> g_calls = std::make_shared<ShutdownBlockCalls>();
HWND g_sessionWindow = nullptr;
std::function<void(std::function<void()>)> g_handOver;

std::shared_ptr<ShutdownBlockCalls> Calls() {
    std::lock_guard lock(g_mutex);
    return g_calls;
}

// Runs work with the session window on its own thread; false when there is none.
bool OnSessionWindow(std::function<void(HWND)> work) {
    std::lock_guard lock(g_mutex);
    if (g_sessionWindow == nullptr || !g_handOver) {
        return false;
    }
    g_handOver([window = g_sessionWindow, work = std::move(work)] { work(window); });
    return true;
}

}  // namespace

unsigned long ShutdownBlockCalls::SetExecutionState(unsigned long flags) {
    return ::SetThreadExecutionState(flags);
}

bool ShutdownBlockCalls::CreateReason(const std::wstring& reason) {
    return OnSessionWindow(
        [reason](HWND window) { ::ShutdownBlockReasonCreate(window, reason.c_str()); });
}

bool ShutdownBlockCalls::DestroyReason() {
    return OnSessionWindow([](HWND window) { ::ShutdownBlockReasonDestroy(window); });
}

std::shared_ptr<ShutdownBlockCalls> ReplaceShutdownBlockCalls(
    std::shared_ptr<ShutdownBlockCalls> calls) {
    std::lock_guard lock(g_mutex);
    return std::exchange(g_calls, std::move(calls));
}

void SetSessionWindow(void* window, std::function<void(std::function<void()>)> handOver) {
    std::lock_guard lock(g_mutex);
    g_sessionWindow = static_cast<HWND>(window);
    g_handOver = std::move(handOver);
}

}  // namespace platform::win32

namespace platform::native {

// The system-required state keeps the machine from sleeping while this thread holds it; the
// reason is what the shutdown screen shows beside the hidden window that refuses the session's
// end.
bool BlockSleepAndShutdown(const std::string& reason, std::string& why) {
    const auto calls = win32::Calls();
    if (calls->SetExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) == 0) {
        why = "the system refused to stay awake";
        return false;
    }
    calls->CreateReason(win32::WideForDisplay(reason));
    return true;
}

void UnblockSleepAndShutdown() {
    const auto calls = win32::Calls();
    calls->DestroyReason();
    calls->SetExecutionState(ES_CONTINUOUS);
}

}  // namespace platform::native
