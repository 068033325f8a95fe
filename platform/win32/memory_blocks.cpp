#include "platform/native/memory_blocks.h"

#include "platform/win32/windows_api.h"

namespace platform::native {

// Whole pages from the system, zero-filled whatever is asked, on an allocation-granularity
// boundary, which meets any alignment mask an adapter reports.
void* AllocateBlock(std::size_t size, bool) {
    return ::VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void FreeBlock(void* block) {
    ::VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace platform::native
