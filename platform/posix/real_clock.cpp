#include "platform/native/real_clock.h"

#include <chrono>
#include <thread>

namespace platform::native {

// A very large DWORD is converted to milliseconds as is, with no capping.
void SleepMillis(DWORD milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Counts milliseconds on steady_clock, which never goes back; its epoch is unspecified, so only
// differences between readings mean anything.
std::uint64_t MonotonicMillis() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace platform::native
