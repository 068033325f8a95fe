#include "platform/native/memory_blocks.h"

#include <cstdint>
#include <cstdlib>

namespace platform::native {
namespace {

constexpr std::uintptr_t kPage = 4096;

}  // namespace

// One page more than asked, the block placed on the first page boundary past room for the
// allocation's own address, which FreeBlock finds just before the block. Large zeroed blocks stay
// untouched pages until used, as calloc leaves them.
void* AllocateBlock(std::size_t size, bool zeroed) {
    const std::size_t whole = size + kPage + sizeof(void*);
    void* allocation = zeroed ? std::calloc(1, whole) : std::malloc(whole);
    if (allocation == nullptr) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(allocation) + sizeof(void*);
    auto* block = reinterpret_cast<void**>((start + kPage - 1) & ~(kPage - 1));
    block[-1] = allocation;
    return block;
}

void FreeBlock(void* block) {
    if (block != nullptr) {
        std::free(static_cast<void**>(block)[-1]);
    }
}

}  // namespace platform::native
