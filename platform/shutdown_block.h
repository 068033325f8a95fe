#pragma once
// Keeps the machine from sleeping, suspending when idle or shutting down while something must not
// be cut short (a drive's firmware being rewritten). Where the system offers no such block or
// refuses it, the program goes on and says so in one line on standard error.

#include <string>

namespace platform {

// Takes the block; reason (UTF-8) is shown where the system lists who holds it. Call
// EndShutdownBlock on the same thread. Blocks do not nest.
void BeginShutdownBlock(const std::string& reason);

// Gives the block back; nothing when none is held.
void EndShutdownBlock();

}  // namespace platform
