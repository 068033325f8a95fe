#pragma once
// The buffers through which all command data passes, allocated once when the main dialog starts.

#include <cstddef>

constexpr std::size_t TRANSFER_BUFFER_SIZE = 0x50000;
constexpr std::size_t SECOND_BUFFER_SIZE = 0x140000;
constexpr std::size_t THIRD_BUFFER_SIZE = 512;

extern unsigned char* g_pTransferBuf;

// 0 on success, -1 when an allocation fails (the buffers allocated before it stay allocated).
int AllocTransferBuffers();
// Unlocks and frees them in reverse order; g_pTransferBuf is null afterwards. Returns 0.
int FreeTransferBuffers();
