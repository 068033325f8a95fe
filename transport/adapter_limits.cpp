/*
 * Checks one transfer against an adapter's capabilities record and adds a phrase for each limit it
 * breaks: the length against the largest transfer, the pages spanned against the physical pages,
 * and the address against the alignment mask.
 */
#include "transport/adapter_limits.h"

#include <cstdint>
#include <cstdio>

namespace {

// The page size of the systems the adapter's page count is given for.
constexpr std::uintptr_t PAGE_SIZE = 4096;

void AddLimit(std::string& limits, const std::string& limit) {
    limits += (limits.empty() ? "" : "; ") + limit;
}

}  // namespace

std::string AdapterLimitsAgainst(const platform::IO_SCSI_CAPABILITIES& limits, const void* buffer,
                                 std::size_t length) {
    const auto address = reinterpret_cast<std::uintptr_t>(buffer);
    // The start's position within its page counts too: a buffer 4080 bytes into a page, with
    // length 100, spans (4080 + 100 + 4095) / 4096 = 2 pages.
    const std::uintptr_t pages = (address % PAGE_SIZE + length + PAGE_SIZE - 1) / PAGE_SIZE;
    std::string found;
    if (limits.MaximumTransferLength < length) {
        AddLimit(found,
                 "largest transfer " + std::to_string(limits.MaximumTransferLength) + " bytes");
    }
    if (limits.MaximumPhysicalPages < pages) {
        AddLimit(found, std::to_string(limits.MaximumPhysicalPages) + " physical pages for " +
                            std::to_string(pages));
    }
    if ((address & limits.AlignmentMask) != 0) {
        char mask[32];
        std::snprintf(mask, sizeof mask, "alignment mask 0x%lx",
                      static_cast<unsigned long>(limits.AlignmentMask));
        AddLimit(found, mask);
    }
    return found;
}
