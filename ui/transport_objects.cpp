/*
 * Holds the program-wide transport objects. The buffer object and the drive are made on the heap
 * on first use and never freed. AllocTransferBuffers deletes a drive that is not open, so the next
 * TheDrive call makes one that names the new buffer.
 */
#include "ui/transport_objects.h"

MediaChangeLock g_MediaChangeLock;
DriveList g_DriveList{};

namespace {

TransferBuffers& Buffers() {
    static TransferBuffers* const buffers = new TransferBuffers;
    return *buffers;
}

ScsiDrive*& DrivePointer() {
    static ScsiDrive* drive = nullptr;
    return drive;
}

}  // namespace

ScsiDrive& TheDrive() {
    ScsiDrive*& drive = DrivePointer();
    if (drive == nullptr) {
        drive = new ScsiDrive(Buffers().pTransferBuf());
    }
    return *drive;
}

unsigned char* TransferBuf() {
    return Buffers().pTransferBuf();
}

int AllocTransferBuffers() {
    const int result = Buffers().AllocTransferBuffers();
    ScsiDrive*& drive = DrivePointer();
    if (drive != nullptr && !drive->IsOpen()) {
        delete drive;
        drive = nullptr;
    }
    return result;
}

int FreeTransferBuffers() {
    return Buffers().FreeTransferBuffers();
}
