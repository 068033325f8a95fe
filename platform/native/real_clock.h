#pragma once
// The operating system's own clock and wait behind the real platform clock (platform/clock.cpp
// adds the virtual one). Implemented once per system (posix/, win32/).

#include <cstdint>

#include "platform/types.h"

namespace platform::native {

// Blocks the calling thread for at least milliseconds.
void SleepMillis(DWORD milliseconds);

// Milliseconds on a monotonic clock with an arbitrary origin.
std::uint64_t MonotonicMillis();

}  // namespace platform::native
