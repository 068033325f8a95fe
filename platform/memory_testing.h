#pragma once
// Test hooks into global memory; production code never calls them.

namespace platform::testing {

// Makes the n-th GlobalAlloc from now fail (1 = the next one); 0 switches failures off.
void FailNthGlobalAlloc(int n);

}  // namespace platform::testing
