#pragma once
// Threads and the platform clock. The clock is real, or virtual (VELM_CLOCK=virtual): then Sleep
// returns at once and advances a clock that every user of ClockMillis, the simulated drives
// included, shares.

#include <cstdint>
#include <functional>

#include "platform/types.h"

namespace platform {

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

// Starts a detached thread; returns a handle that may be closed and is never waited on, or null
// when the thread cannot be created.
HANDLE CreateThread(void* lpThreadAttributes, std::size_t dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, void* lpParameter, DWORD dwCreationFlags,
                    DWORD* lpThreadId);

void Sleep(DWORD dwMilliseconds);

// Milliseconds since the platform started, on the real or the virtual clock.
std::uint64_t ClockMillis();

enum class ClockKind { Real, Virtual };
void SetClockKind(ClockKind kind);
ClockKind GetClockKind();

// Number of threads made by CreateThread that have not ended yet.
int RunningThreadCount();

// Called (on the ending thread) whenever a thread made by CreateThread ends; one observer.
void SetThreadEndObserver(std::function<void()> observer);

// Waits until every thread made by CreateThread has returned and finished its end observer, so
// that nothing of the program is in use when it ends. Called by StopPlatform.
void WaitForThreadsToFinish();

}  // namespace platform
