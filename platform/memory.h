#pragma once
// Global memory, and the 32-bit references that stand in the request block's 4-byte DataBuffer
// field: a 64-bit address does not fit there, so the layer hands out references to the buffers
// it knows and resolves them when a request is carried out.

#include <cstddef>

#include "platform/types.h"

namespace platform {

using HGLOBAL = void*;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_ZEROINIT = 0x0040;

// Allocates dwBytes (zero-filled with GMEM_ZEROINIT); null on failure.
HGLOBAL GlobalAlloc(UINT uFlags, std::size_t dwBytes);
void* GlobalLock(HGLOBAL hMem);
BOOL GlobalUnlock(HGLOBAL hMem);
// Frees the memory; returns null on success, hMem when it was not a live allocation.
HGLOBAL GlobalFree(HGLOBAL hMem);

// Makes buffers that the layer did not allocate (such as the INQUIRY data) known to it, so that
// references to them resolve. The buffer must outlive every request that names it.
void RegisterFixedBuffer(void* address, std::size_t size);
// Forgets the buffer that RegisterFixedBuffer made known at address, before its memory goes: its
// references no longer resolve and the range may be handed out again. Allocated buffers and
// unknown addresses are left alone.
void UnregisterFixedBuffer(void* address);

// The reference of an address inside an allocated or registered buffer; 0 for any other address.
DWORD BufferReference(const void* address);

// Sets address to what a reference names and returns true when length bytes from it lie inside
// its buffer; returns false for an unknown reference. Reference 0 with length 0 is valid (null).
bool ResolveBufferReference(DWORD reference, std::size_t length, void*& address);

}  // namespace platform
