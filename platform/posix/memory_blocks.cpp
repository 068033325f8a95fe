#include "platform/native/memory_blocks.h"

#include <cstdint>
#include <cstdlib>

namespace platform::native {
namespace {

// Windows' allocation granularity: a block there starts on such a boundary, and so does one here,
// so that an adapter's alignment mask (Wine reports the page size itself) is met alike on both
// systems, as when a recording made on one is replayed on the other.
constexpr std::uintptr_t kBoundary = 65536;

}  // namespace

// One boundary's worth more than asked, the block placed on the first boundary past room for the
// allocation's own address, which FreeBlock finds just before the block. Large zeroed blocks stay
// untouched pages until used, as calloc leaves them.
void* AllocateBlock(std::size_t size, bool zeroed) {
    const std::size_t whole = size + kBoundary + sizeof(void*);
    void* allocation = zeroed ? std::calloc(1, whole) : std::malloc(whole);
    if (allocation == nullptr) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(allocation) + sizeof(void*);
    auto* block = reinterpret_cast<void**>((start + kBoundary - 1) & ~(kBoundary - 1));
    block[-1] = allocation;
    return block;
}

void FreeBlock(void* block) {
    if (block != nullptr) {
        std::free(static_cast<void**>(block)[-1]);
    }
}

}  // namespace platform::native
