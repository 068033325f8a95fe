#include "platform/native/memory_blocks.h"

#include "platform/win32/windows_api.h"

namespace platform::native {

// GMEM_FIXED: the handle is the block's address, as the layer's GlobalLock hands it out.
void* AllocateBlock(std::size_t size, bool zeroed) {
    return ::GlobalAlloc(zeroed ? GPTR : GMEM_FIXED, size);
}

void FreeBlock(void* block) {
    ::GlobalFree(block);
}

}  // namespace platform::native
