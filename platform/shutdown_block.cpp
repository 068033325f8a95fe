#include "platform/shutdown_block.h"

#include <cstdio>
#include <mutex>

#include "platform/native/shutdown_block.h"

namespace platform {
namespace {

std::mutex g_mutex;
bool g_blocked = false;

}  // namespace

void BeginShutdownBlock(const std::string& reason) {
    std::lock_guard lock(g_mutex);
    if (g_blocked) {
        return;
    }
    std::string why;
    g_blocked = native::BlockSleepAndShutdown(reason, why);
    if (!g_blocked) {
        // The block is a safeguard, not a condition: a machine without it can still be updated.
        std::fprintf(stderr, "velmtool: sleep and shutdown are not blocked during the update: %s\n",
                     why.c_str());
        std::fflush(stderr);
    }
}

void EndShutdownBlock() {
    std::lock_guard lock(g_mutex);
    if (g_blocked) {
        native::UnblockSleepAndShutdown();
        g_blocked = false;
    }
}

}  // namespace platform
