#include "platform/native/real_clock.h"

#include "platform/win32/windows_api.h"

namespace platform::native {

void SleepMillis(DWORD milliseconds) {
    ::Sleep(milliseconds);
}

// The performance counter, since GetTickCount64 moves in steps of the timer tick (~16 ms).
std::uint64_t MonotonicMillis() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER value;
        ::QueryPerformanceFrequency(&value);
        return value.QuadPart;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    const auto ticks = static_cast<std::uint64_t>(now.QuadPart);
    const auto perSecond = static_cast<std::uint64_t>(frequency);
    return ticks / perSecond * 1000 + ticks % perSecond * 1000 / perSecond;
}

}  // namespace platform::native
