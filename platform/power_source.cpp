#include "platform/power_source.h"

#include <atomic>

#include "platform/native/power_source.h"
#include "platform/power_source_testing.h"

namespace platform {
namespace {

// -1: the machine answers; 0 or 1: a test's answer.
std::atomic<int> g_testAnswer{-1};

}  // namespace

bool OnBatteryPower() {
    const int answer = g_testAnswer;
    return answer < 0 ? native::OnBatteryPower() : answer == 1;
}

void testing::SetOnBatteryPower(std::optional<bool> onBattery) {
    g_testAnswer = onBattery ? static_cast<int>(*onBattery) : -1;
}

}  // namespace platform
