// Blocks come whole from the system's allocator, on its 64 KB granularity: that meets every
// alignment mask an adapter reports, Wine's own (the page size itself) included.

#include <gtest/gtest.h>

#include <cstddef>

#include "platform/memory.h"
#include "transport/adapter_limits.h"
#include "transport/drive_discovery.h"

namespace {

TEST(Win32MemoryBlocks, CarryAPieceThroughWinesOwnAdapterLimits) {
    g_ScsiCapabilities = {};
    g_ScsiCapabilities.MaximumTransferLength = 32768;
    g_ScsiCapabilities.MaximumPhysicalPages = 8;
    g_ScsiCapabilities.AlignmentMask = 0x1000;
    for (const std::size_t size : {std::size_t{512}, std::size_t{0x50000}, std::size_t{0x140000}}) {
        SCOPED_TRACE(size);
        platform::HGLOBAL memory = platform::GlobalAlloc(platform::GMEM_ZEROINIT, size);
        ASSERT_NE(memory, nullptr);
        const void* block = platform::GlobalLock(memory);
        EXPECT_EQ(AdapterLimitsAgainst(block, 32768), "");
        platform::GlobalUnlock(memory);
        platform::GlobalFree(memory);
    }
    g_ScsiCapabilities = {};
}

}  // namespace
