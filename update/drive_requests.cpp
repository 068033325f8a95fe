/*
 * Sends the update's drive requests through the shared drive object and transfer buffer. It reads
 * the kernel state and the information block, and sends the mode-switch block. Failures of the
 * mode switch are recorded as the update's stop reason and reported. Each request overwrites the
 * transfer buffer, so a caller must use one result before making the next request.
 */
#include <cstring>

#include "firmware/firmware_layout.h"
#include "resources/resource_ids.h"
#include "transport/sense_evaluation.h"
#include "ui/transport_objects.h"
#include "ui/updater_dlg.h"
#include "update/update_outcome.h"
#include "update/update_state.h"
#include "update/update_worker.h"

namespace {

// READ BUFFER request for the kernel state: 16 bytes at this offset of this buffer id, read in
// data mode.
constexpr int KERNEL_STATE_BUFFER = 0xB0;
constexpr unsigned int KERNEL_STATE_OFFSET = 0xFFF8;
constexpr unsigned int KERNEL_STATE_SIZE = 16;
constexpr unsigned char KERNEL_STATE_NEEDS_KERNEL = 0xBC;

constexpr int DRIVE_INFO_BUFFER = 0xF1;
constexpr int READ_BUFFER_MODE_DATA = 2;

constexpr int MODE_SWITCH_BUFFER = 0xFF;
constexpr int WRITE_BUFFER_MODE_MICROCODE = 4;
constexpr unsigned int MODE_SWITCH_SIZE = 256;
constexpr char MODE_SWITCH_SIGNATURE[] = "HALVERN MRX-K910";

}  // namespace

// Returns 1 when the read fails, leaving g_bKernelUpdate as it was. Otherwise it returns 0, with
// g_bKernelUpdate set to 1 exactly when the first byte read is KERNEL_STATE_NEEDS_KERNEL.
int ReadKernelState() {
    if (TheDrive().ReadBuffer(KERNEL_STATE_BUFFER, READ_BUFFER_MODE_DATA, KERNEL_STATE_OFFSET,
                              KERNEL_STATE_SIZE, TransferBuf()) != CMD_RESULT_GOOD) {
        return 1;
    }
    g_bKernelUpdate = TransferBuf()[0] == KERNEL_STATE_NEEDS_KERNEL ? 1 : 0;
    return 0;
}

// True when the byte at INFO_SECONDARY_VENDOR_OFFSET of the information block is a space; the
// transfer buffer is left holding the block.
bool IsSecondaryVendorBlank() {
    TheDrive().ReadBuffer(DRIVE_INFO_BUFFER, READ_BUFFER_MODE_DATA, 0, DRIVE_INFO_SIZE,
                          TransferBuf());
    return TransferBuf()[INFO_SECONDARY_VENDOR_OFFSET] == ' ';
}

int SendModeSwitch() {
    // Only the signature is prepared: the rest of the block is what the buffer already holds.
    std::memcpy(TransferBuf(), MODE_SWITCH_SIGNATURE, sizeof MODE_SWITCH_SIGNATURE - 1);
    // The signature's terminating zero is not copied (sizeof minus 1). The whole 256-byte block is
    // sent in microcode mode.
    const int result = TheDrive().WriteBuffer(MODE_SWITCH_BUFFER, WRITE_BUFFER_MODE_MICROCODE, 0,
                                              MODE_SWITCH_SIZE, TransferBuf());
    if (result != CMD_RESULT_GOOD) {
        // A communication timeout is reported as a transfer error. Any other failure is reported
        // as a sense error, which records DriveError as the stop reason.
        if (TheDrive().SenseClass() == SENSE_CLASS_COMM_TIMEOUT) {
            DecideStop(UpdateReason::Transfer);
            g_pMainDlg->ReportMessage(IDS_TRANSFER_ERROR, IDS_TRANSFER_ERROR_CAPTION,
                                      IDS_LOG_TRANSFER_ERROR, platform::MB_OK);
        } else {
            ReportSenseError(SenseReportVariant::WriteBuffer);
        }
        return result;
    }
    // A block taken only in part switched nothing the update can rely on.
    return DriveTookWholeBlock() ? CMD_RESULT_GOOD : CMD_RESULT_CHECK_CONDITION;
}

// Called after a successful WRITE BUFFER: true unless the last transfer fell short, in which case
// the Transfer stop is recorded and reported here.
bool DriveTookWholeBlock() {
    if (!TheDrive().LastTransferFellShort()) {
        return true;
    }
    DecideStop(UpdateReason::Transfer);
    g_pMainDlg->ReportMessage(IDS_TRANSFER_ERROR, IDS_TRANSFER_ERROR_CAPTION,
                              IDS_LOG_TRANSFER_ERROR, platform::MB_OK);
    return false;
}
