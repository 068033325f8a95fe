#pragma once
// The buffer through which all command data of a run passes: allocated once (the dialog at its
// start, a subcommand before its first drive) and freed once; no command allocates.

#include <cstddef>

constexpr std::size_t TRANSFER_BUFFER_SIZE = 0x50000;

class TransferBuffers {
  public:
    TransferBuffers() = default;
    ~TransferBuffers();  // frees what is still allocated
    TransferBuffers(const TransferBuffers&) = delete;
    TransferBuffers& operator=(const TransferBuffers&) = delete;

    // 0 on success, -1 when the allocation fails.
    int AllocTransferBuffers();
    // Unlocks and frees the buffer; pTransferBuf() is null afterwards. Returns 0.
    int FreeTransferBuffers();
    // Null before a successful allocation and after the buffer is freed.
    unsigned char* pTransferBuf() const { return m_pTransferBuf; }

  private:
    void* m_hBuffer = nullptr;
    unsigned char* m_pTransferBuf = nullptr;
};
