#pragma once
// The operating system's own memory behind GlobalAlloc (platform/memory.cpp keeps the books:
// locks, references, failure injection). Implemented once per system (posix/, win32/).

#include <cstddef>

namespace platform::native {

// A block of size bytes (zero-filled when zeroed), or null; the address is the block's handle.
// Blocks start on a page boundary: a drive's adapter may ask for aligned buffers, and a 32 KB
// piece then spans no more pages than it must.
void* AllocateBlock(std::size_t size, bool zeroed);
void FreeBlock(void* block);

}  // namespace platform::native
