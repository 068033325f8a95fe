#include "platform/native/memory_blocks.h"

#include <cstdlib>

namespace platform::native {

void* AllocateBlock(std::size_t size, bool zeroed) {
    return zeroed ? std::calloc(1, size) : std::malloc(size);
}

void FreeBlock(void* block) {
    std::free(block);
}

}  // namespace platform::native
