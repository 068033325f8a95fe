/*
 * Keeps a process-wide clock that is either real, counting milliseconds from start, or virtual,
 * where Sleep only advances a counter so timed waits finish at once.
 */
#include <atomic>
#include <thread>

#include "platform/native/real_clock.h"
#include "platform/threads.h"
#include "platform/threads_testing.h"

namespace platform {
namespace {

// Taken at static initialization, so real ClockMillis counts from about program start.
const std::uint64_t g_realOrigin = native::MonotonicMillis();
std::atomic<ClockKind> g_kind{ClockKind::Real};
std::atomic<std::uint64_t> g_virtualMillis{0};

}  // namespace

void Sleep(DWORD dwMilliseconds) {
    if (g_kind.load() == ClockKind::Virtual) {
        // Virtual time advances by exactly the requested amount: Sleep(500) from 0 makes
        // ClockMillis read 500.
        g_virtualMillis.fetch_add(dwMilliseconds);
        // Lets another thread run, as a real wait would.
        std::this_thread::yield();
        return;
    }
    native::SleepMillis(dwMilliseconds);
}

std::uint64_t ClockMillis() {
    if (g_kind.load() == ClockKind::Virtual) {
        return g_virtualMillis.load();
    }
    return native::MonotonicMillis() - g_realOrigin;
}

void SetClockKind(ClockKind kind) {
    g_kind.store(kind);
}

ClockKind GetClockKind() {
    return g_kind.load();
}

namespace testing {
void ResetVirtualClock() {
    g_virtualMillis.store(0);
}
}  // namespace testing

}  // namespace platform
