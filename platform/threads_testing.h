#pragma once
// Test hooks into threads and the clock; production code never calls them.

namespace platform::testing {

// Makes every CreateThread fail while set.
void FailCreateThread(bool fail);
// Resets the virtual clock to 0.
void ResetVirtualClock();

}  // namespace platform::testing
