/*
 * Provides Sleep and a millisecond clock that run either on real time or on a virtual counter that
 * only Sleep advances. Each call reads the kind atomically, so SetClockKind takes effect on the
 * next call.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/threads.h"

namespace platform {
namespace {

// Real time counts from static initialisation, so ClockMillis starts near 0.
const auto g_realOrigin = std::chrono::steady_clock::now();
std::atomic<ClockKind> g_kind{ClockKind::Real};
std::atomic<std::uint64_t> g_virtualMillis{0};

}  // namespace

void Sleep(DWORD dwMilliseconds) {
    if (g_kind.load() == ClockKind::Virtual) {
        // Each virtual Sleep adds its whole length at once: two threads sleeping 100 ms each move
        // the clock by 200.
        g_virtualMillis.fetch_add(dwMilliseconds);
        // Lets another thread run, as a real wait would.
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

std::uint64_t ClockMillis() {
    if (g_kind.load() == ClockKind::Virtual) {
        return g_virtualMillis.load();
    }
    auto elapsed = std::chrono::steady_clock::now() - g_realOrigin;
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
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
