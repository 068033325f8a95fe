// Blocks come whole from the system's allocator, on its 64 KB granularity: that meets every
// alignment mask an adapter reports, Wine's own (the page size itself) included.

#include <gtest/gtest.h>

#include <cstddef>

#include "platform/memory.h"
#include "transport/adapter_limits.h"

namespace {

TEST(Win32MemoryBlocks, CarryAPieceThroughWinesOwnAdapterLimits) {
    platform::IO_SCSI_CAPABILITIES wines{};
    wines.MaximumTransferLength = 32768;
    wines.MaximumPhysicalPages = 8;
    wines.AlignmentMask = 0x1000;
    for (const std::size_t size : {std::size_t{512}, std::size_t{0x50000}, std::size_t{0x140000}}) {
        SCOPED_TRACE(size);
        platform::HGLOBAL memory = platform::GlobalAlloc(platform::GMEM_ZEROINIT, size);
        ASSERT_NE(memory, nullptr);
        const void* block = platform::GlobalLock(memory);
        EXPECT_EQ(AdapterLimitsAgainst(wines, block, 32768), "");
        platform::GlobalUnlock(memory);
        platform::GlobalFree(memory);
    }
}

}  // namespace
