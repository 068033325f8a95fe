#pragma once
// The operating system's own thread behind CreateThread (platform/threads.cpp keeps the handle,
// the count and the end observer). Implemented once per system (posix/, win32/).

#include <functional>

namespace platform::native {

// Runs body on a new detached thread; false when the thread cannot be created (body not run).
bool StartDetachedThread(std::function<void()> body);

}  // namespace platform::native
