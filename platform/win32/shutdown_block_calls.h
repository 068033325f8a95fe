#pragma once
// The Win32 calls behind the block against sleep and shutdown, replaceable so that a test can
// stand a recording fake in for them: Wine only stubs them.

#include <functional>
#include <memory>
#include <string>

namespace platform::win32 {

class ShutdownBlockCalls {
  public:
    virtual ~ShutdownBlockCalls() = default;
    // SetThreadExecutionState for the calling thread; 0 when it fails.
    virtual unsigned long SetExecutionState(unsigned long flags);
    // ShutdownBlockReasonCreate / ShutdownBlockReasonDestroy on the session window, handed to
    // the thread that owns it (the system accepts them from no other); false without one.
    virtual bool CreateReason(const std::wstring& reason);
    virtual bool DestroyReason();
};

// Puts calls in place of the ones in use and returns those.
std::shared_ptr<ShutdownBlockCalls> ReplaceShutdownBlockCalls(
    std::shared_ptr<ShutdownBlockCalls> calls);

// The window that answers the session's end (a void* HWND: the program's hidden one) and how to
// hand work to its thread; set once that window exists.
void SetSessionWindow(void* window, std::function<void(std::function<void()>)> handOver);

}  // namespace platform::win32
