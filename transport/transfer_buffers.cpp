#include "transport/transfer_buffers.h"

#include <array>

#include "platform/memory.h"
#include "transport/drive_discovery.h"

unsigned char* g_pTransferBuf = nullptr;

namespace {

struct LockedBuffer {
    platform::HGLOBAL handle = nullptr;
    void* address = nullptr;
};

// The transfer buffer first; the other two are kept with it and used by nothing else.
std::array<LockedBuffer, 3> g_Buffers;
constexpr std::array<std::size_t, 3> BUFFER_SIZES = {TRANSFER_BUFFER_SIZE, SECOND_BUFFER_SIZE,
                                                     THIRD_BUFFER_SIZE};

}  // namespace

int AllocTransferBuffers() {
    g_ScsiAddress.PathId = 0;
    g_ScsiAddress.TargetId = 0;
    g_ScsiAddress.Lun = 0;
    for (std::size_t i = 0; i < g_Buffers.size(); ++i) {
        LockedBuffer& buffer = g_Buffers[i];
        buffer.handle = platform::GlobalAlloc(platform::GMEM_ZEROINIT, BUFFER_SIZES[i]);
        if (buffer.handle == nullptr) {
            return -1;
        }
        buffer.address = platform::GlobalLock(buffer.handle);
        if (i == 0) {
            g_pTransferBuf = static_cast<unsigned char*>(buffer.address);
        }
    }
    return 0;
}

int FreeTransferBuffers() {
    for (auto buffer = g_Buffers.rbegin(); buffer != g_Buffers.rend(); ++buffer) {
        if (buffer->handle != nullptr) {
            platform::GlobalUnlock(buffer->handle);
            platform::GlobalFree(buffer->handle);
        }
        // Forgotten once freed, so that a later command fails cleanly instead of using freed
        // memory.
        *buffer = LockedBuffer{};
    }
    g_pTransferBuf = nullptr;
    return 0;
}
