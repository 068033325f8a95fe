#include "transport/adapter_limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct LimitsCase {
    const char* name;
    std::uint32_t maxTransfer;
    std::uint32_t maxPages;
    std::uint32_t alignmentMask;
    std::uintptr_t address;  // where the 32 KB piece starts
    const char* refusal;     // empty: the adapter carries the piece
};

// Wine 8 answers every CD-ROM the same, whatever the device: 32 KB, 8 pages and the page size
// itself as the mask, which only a buffer on an even page meets.
const LimitsCase kCases[] = {
    {"a common adapter, buffer on a page", 0x10000, 17, 1, 0x7f0000, ""},
    {"Wine's own answer, buffer on 64 KB", 32768, 8, 0x1000, 0x7f0000, ""},
    {"Wine's own answer, buffer on an odd page", 32768, 8, 0x1000, 0x7f1000,
     "alignment mask 0x1000"},
    {"just 32 KB and 8 pages, mask of a page", 32768, 8, 0xfff, 0x7f3000, ""},
    {"a piece too large for the adapter", 16384, 17, 1, 0x7f0000, "largest transfer 16384 bytes"},
    {"an unaligned buffer spans a ninth page", 32768, 8, 0, 0x7f0200, "8 physical pages for 9"},
    {"a word-aligned adapter, odd address", 0x10000, 17, 1, 0x7f0001, "alignment mask 0x1"},
    {"every limit at once", 4096, 1, 0x1ff, 0x7f0100,
     "largest transfer 4096 bytes; 1 physical pages for 9; alignment mask 0x1ff"},
    {"no record read: nothing carried", 0, 0, 0, 0x7f0000,
     "largest transfer 0 bytes; 0 physical pages for 8"},
};

TEST(AdapterLimits, RefusesWhatTheRecordCannotCarry) {
    for (const LimitsCase& row : kCases) {
        SCOPED_TRACE(row.name);
        platform::IO_SCSI_CAPABILITIES limits{};
        limits.MaximumTransferLength = row.maxTransfer;
        limits.MaximumPhysicalPages = row.maxPages;
        limits.AlignmentMask = row.alignmentMask;
        EXPECT_EQ(AdapterLimitsAgainst(limits, reinterpret_cast<const void*>(row.address), 32768),
                  row.refusal);
    }
}

}  // namespace
