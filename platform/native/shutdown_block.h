#pragma once
// The system's own block against sleep and shutdown, behind platform/shutdown_block.cpp, which
// decides what a refusal does. Implemented once per system (logind/ on Linux, win32/).

#include <string>

namespace platform::native {

// Takes the block for reason; false with why set (a short phrase) when the system has no such
// block or refuses it.
bool BlockSleepAndShutdown(const std::string& reason, std::string& why);

// Gives back what BlockSleepAndShutdown took, on the thread that took it.
void UnblockSleepAndShutdown();

}  // namespace platform::native
