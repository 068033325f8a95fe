#include "transport/transfer_buffers.h"

#include "platform/memory.h"

TransferBuffers::~TransferBuffers() {
    FreeTransferBuffers();
}

int TransferBuffers::AllocTransferBuffers() {
    // A second allocation replaces the first instead of losing it.
    FreeTransferBuffers();
    m_hBuffer = platform::GlobalAlloc(platform::GMEM_ZEROINIT, TRANSFER_BUFFER_SIZE);
    if (m_hBuffer == nullptr) {
        return -1;
    }
    m_pTransferBuf = static_cast<unsigned char*>(platform::GlobalLock(m_hBuffer));
    return 0;
}

int TransferBuffers::FreeTransferBuffers() {
    if (m_hBuffer != nullptr) {
        platform::GlobalUnlock(m_hBuffer);
        platform::GlobalFree(m_hBuffer);
    }
    // Forgotten once freed, so that a later command fails cleanly instead of using freed memory.
    m_hBuffer = nullptr;
    m_pTransferBuf = nullptr;
    return 0;
}
