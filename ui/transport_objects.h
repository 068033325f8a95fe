#pragma once
// The program's transport objects, in one place for the dialog, the update and the checks: the
// drive that commands go to, the transfer buffer it names, the media-change lock and the drives
// found at start. The drive and the buffer are made on first use and never destroyed, so that no
// exit-time destructor runs after the platform's own state is gone.

#include "transport/drive_discovery.h"
#include "transport/media_change_lock.h"
#include "transport/scsi_drive.h"
#include "transport/transfer_buffers.h"

ScsiDrive& TheDrive();
// The transfer buffer; null before AllocTransferBuffers and after FreeTransferBuffers.
unsigned char* TransferBuf();
// Allocate and free the transfer buffer (0, or -1 when allocation fails). A closed drive is made
// anew on allocation to name the new buffer.
int AllocTransferBuffers();
int FreeTransferBuffers();

extern MediaChangeLock g_MediaChangeLock;
extern DriveList g_DriveList;
