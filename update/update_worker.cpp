#include "update/update_worker.h"

#include <cstring>
#include <string>

#include "firmware/compatibility_checks.h"
#include "firmware/firmware_layout.h"
#include "firmware/firmware_naming.h"
#include "platform/files.h"
#include "platform/shutdown_block.h"
#include "platform/termination.h"
#include "platform/threads.h"
#include "resources/resource_ids.h"
#include "transport/adapter_limits.h"
#include "transport/sense_evaluation.h"
#include "ui/progress_log.h"
#include "ui/transport_objects.h"
#include "ui/updater_dlg.h"
#include "update/update_outcome.h"
#include "update/update_state.h"

using namespace platform;

namespace {

constexpr DWORD WAIT_AFTER_FIRST_SWITCH_MS = 3000;
constexpr DWORD WAIT_AFTER_RESTART_MS = 4000;
constexpr std::size_t INQUIRY_REVISION_OFFSET = 32;
constexpr std::size_t INQUIRY_IDENTIFICATION_OFFSET = 8;
constexpr std::size_t INQUIRY_TEXT_END = 36;

const char* UpdateCannotBeInterrupted() {
    return UseJapaneseLiterals()
               ? "velmtool: いまは書き換えを中断できません．書き換えが終わってから終了します"
               : "velmtool: the update cannot be interrupted now; velmtool ends when it is over";
}

// The drive threw the image away: it still runs the revision it had before the update.
std::string UpdateNotTakenLine(const std::string& revision) {
    if (UseJapaneseLiterals()) {
        return "\r\n\r\nファームウェアの書き換えに失敗しました．ドライブのバージョンは" + revision +
               "のままです．\r\nもう一度，ファームウェアの書き換えを行ってください．";
    }
    return "\r\n\r\nUpdate failure. Drive still reports version " + revision +
           ". \r\nPlease retry firmware update again.";
}

// Shown where the system lists what holds off sleep and shutdown.
std::string UpdateUnderWay(char driveLetter) {
    const std::string drive{driveLetter, ':'};
    return UseJapaneseLiterals() ? "ドライブ " + drive + " のファームウェアを書き換えています"
                                 : "Rewriting the firmware of drive " + drive;
}

// The refusal of an adapter that cannot carry the pieces, with the limits in the way.
std::string AdapterRefusal(const std::string& limits) {
    if (UseJapaneseLiterals()) {
        return "ドライブのアダプターは 32 KB ずつの書き込みを運べません (" + limits +
               ")．ドライブには何も書き込んでいません．";
    }
    return "The drive's adapter cannot carry the update's 32 KB pieces (" + limits +
           ").\r\nNothing has been written to the drive.";
}

const char* const REVISION_CALLING_FOR_KERNEL = "1.28";
const char* const REVISION_KERNEL_ONLY = "0000";

// A header field taken as a text: its bytes up to the first NUL, at most the field's size.
std::string FieldText(const FirmwareHeader& header, std::size_t offset, std::size_t size) {
    const char* field = reinterpret_cast<const char*>(header.bytes + offset);
    return std::string(field, strnlen(field, size));
}

// After an INQUIRY: ends the identification at byte 36 and returns the revision text.
std::string TerminatedRevision() {
    TheDrive().InquiryData()[INQUIRY_TEXT_END] = 0;
    return reinterpret_cast<const char*>(TheDrive().InquiryData() + INQUIRY_REVISION_OFFSET);
}

void SetProgress(CUpdaterDlg& dlg, int position) {
    dlg.m_ctlProgress.SendMessage(PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void ReportOpenFailure(CUpdaterDlg& dlg) {
    dlg.ReportMessage(IDS_DEVICE_OPEN_FAILED, IDS_DEVICE_OPEN_ERROR, IDS_LOG_DEVICE_OPEN_FAILED,
                      MB_OK);
}

// The exit taken when no drive was opened: nothing to close.
DWORD EndWithoutDrive(CUpdaterDlg& dlg) {
    g_bUpdating = 0;
    dlg.EnableControlSet(TRUE);
    return 0;
}

DWORD EndUpdate(CUpdaterDlg& dlg) {
    TheDrive().CloseDrive();
    g_MediaChangeLock.RestoreMediaChangeNotify();
    dlg.EnableControlSet(TRUE);
    g_bUpdating = 0;
    EndShutdownBlock();
    // The update is over: a request to end the program that came while it ran ends it now.
    ReleaseTermination();
    return 0;
}

// Whether the file at path is missing (or no file is chosen) rather than present but unreadable.
bool FileIsMissing(const std::string& path) {
    if (path.empty()) {
        return true;
    }
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return true;
    }
    FindClose(search);
    return false;
}

UpdateReason FileOpenReason(const std::string& path) {
    return FileIsMissing(path) ? UpdateReason::FileMissing : UpdateReason::FileUnreadable;
}

UpdateReason MisfitReason(int result, const std::string& path) {
    if (result == CHECK_RESULT_OPEN_FAILED) {
        return FileOpenReason(path);
    }
    return result == CHECK_RESULT_HARDWARE_MISMATCH ? UpdateReason::Hardware
                                                    : UpdateReason::Edition;
}

// The drive's edition as its information block names it, once a check has read the block.
void NoteEdition() {
    if (TransferBuf() != nullptr) {
        const char* field =
            reinterpret_cast<const char*>(TransferBuf() + INFO_PRIMARY_VENDOR_OFFSET);
        g_UpdateOutcome.edition.assign(field, strnlen(field, VENDOR_FIELD_SIZE));
    }
}

// Runs the three compatibility checks on one file; reports the first misfit.
bool FileFitsDrive(CUpdaterDlg& dlg, const std::string& path) {
    for (int (*check)(const char*) :
         {CheckHardwareVersion, CheckPrimaryVendor, CheckSecondaryVendor}) {
        const int result = check(path.c_str());
        if (result != CHECK_RESULT_OPEN_FAILED) {
            NoteEdition();
        }
        if (result != CHECK_RESULT_FITS) {
            DecideStop(MisfitReason(result, path));
            dlg.ReportImproperFirmware(result, path.c_str());
            return false;
        }
    }
    return true;
}

// TEST UNIT READY twice; true when the drive is empty and the update may go on.
bool DriveIsEmpty(CUpdaterDlg& dlg) {
    TheDrive().TestUnitReady();
    if (TheDrive().TestUnitReady() == CMD_RESULT_GOOD) {
        DecideStop(UpdateReason::Disc);
        dlg.ReportMessage(IDS_DISC_IN_DRIVE, IDS_DISC_IN_DRIVE_CAPTION, IDS_LOG_DISC_IN_DRIVE,
                          MB_OK);
        return false;
    }
    switch (TheDrive().SenseClass()) {
        case SENSE_CLASS_NO_MEDIUM:
        case SENSE_CLASS_INIT_REQUIRED:
            return true;
        case SENSE_CLASS_BECOMING_READY:
            DecideStop(UpdateReason::Disc);
            dlg.ReportMessage(IDS_DISC_IN_DRIVE, IDS_DISC_IN_DRIVE_CAPTION, IDS_LOG_DISC_IN_DRIVE,
                              MB_OK);
            return false;
        default:
            ReportSenseError(SenseReportVariant::Readiness);
            return false;
    }
}

bool ReadHeader(const std::string& path, FirmwareHeader& header) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD bytesRead = 0;
    ReadFile(file, header.bytes, FIRMWARE_HEADER_SIZE, &bytesRead, nullptr);
    CloseHandle(file);
    return true;
}

bool IsKernelEdition(const FirmwareHeader& header) {
    const std::string edition = FieldText(header, HEADER_PRIMARY_VENDOR_OFFSET, VENDOR_FIELD_SIZE);
    return edition == g_strVendorNames[VENDOR_INDEX_TOLVEX] ||
           edition == g_strVendorNames[VENDOR_INDEX_ULMOR];
}

// True when the INQUIRY just sent succeeded and its own answer holds the revision: bytes an earlier
// INQUIRY left in the drive's INQUIRY data (maybe another drive's) must decide nothing.
bool RevisionArrived(int inquiryResult) {
    return inquiryResult == CMD_RESULT_GOOD && TheDrive().InquiryAnswerReaches(INQUIRY_TEXT_END);
}

// Decides whether the drive's kernel part must be written first (g_bKernelUpdate); false when the
// drive's revision or kernel state could not be read, which has been reported.
bool DecideKernelUpdate(CUpdaterDlg& dlg) {
    if (!RevisionArrived(TheDrive().Inquiry())) {
        DecideStop(UpdateReason::NoResponse);
        dlg.AppendLogString(IDS_LOG_NO_RESPONSE);
        return false;
    }
    const std::string revision = TerminatedRevision();
    if (revision == REVISION_CALLING_FOR_KERNEL) {
        g_bKernelUpdate = 1;
    } else if (revision == REVISION_KERNEL_ONLY && ReadKernelState() != 0) {
        ReportSenseError(SenseReportVariant::BufferRead);
        return false;
    }
    return true;
}

// Waits for the drive's restart; a drive that the system took away meanwhile is found again.
void WaitForRestart(DWORD milliseconds, LRESULT listPosition) {
    Sleep(milliseconds);
    TheDrive().ReconnectDrive(g_DriveList[static_cast<std::size_t>(listPosition)].data() +
                              protocol::ENTRY_IDENTITY_OFFSET);
}

bool WriteKernelPart(CUpdaterDlg& dlg, const std::string& kernelPath, LRESULT listPosition) {
    dlg.AppendLogString(IDS_LOG_KERNEL_PART);
    if (dlg.DownloadKernelImage(kernelPath.c_str()) == 0) {
        return false;
    }
    dlg.AppendLogString(IDS_LOG_RESTARTING);
    SetProgress(dlg, 15);
    WaitForRestart(WAIT_AFTER_RESTART_MS, listPosition);
    if (TheDrive().Inquiry() != CMD_RESULT_GOOD) {
        DecideStop(UpdateReason::NoResponse);
        dlg.AppendLogString(IDS_LOG_NO_RESPONSE);
        return false;
    }
    return true;
}

// True when the open drive's adapter can carry every piece from the transfer buffer; otherwise the
// refusal is shown and logged. Past the first mode switch each piece would fail instead.
bool AdapterCarriesPieces(CUpdaterDlg& dlg) {
    const std::string limits =
        AdapterLimitsAgainst(TheDrive().ScsiCapabilities(), TransferBuf(), IMAGE_PIECE_SIZE);
    if (limits.empty()) {
        return true;
    }
    DecideStop(UpdateReason::AdapterLimits);
    const std::string text = AdapterRefusal(limits);
    dlg.MessageBox(text.c_str(), UseJapaneseLiterals() ? "アダプターエラー" : "Update stopped",
                   MB_OK);
    dlg.AppendLogText(("\r\n" + text).c_str());
    return false;
}

// Returns whether the drive answered with a revision. A drive that still reports the revision it
// had before was not updated, whatever the commands answered: that is a failure, not a success.
bool ReportNewRevision(CUpdaterDlg& dlg) {
    const bool arrived = RevisionArrived(TheDrive().Inquiry());
    const std::string revision = TerminatedRevision();
    if (!arrived) {
        DecideStop(UpdateReason::NoResponse);
        dlg.AppendLogString(IDS_LOG_NO_RESPONSE);
        return false;
    }
    g_UpdateOutcome.revisionAfter = revision;
    if (revision == REVISION_KERNEL_ONLY) {
        DecideStop(UpdateReason::KernelMode);
        dlg.AppendLogString(IDS_LOG_KERNEL_MODE);
    } else if (revision == g_UpdateOutcome.revisionBefore) {
        DecideStop(UpdateReason::Unchanged);
        dlg.AppendLogText(UpdateNotTakenLine(revision).c_str());
    } else {
        if (revision == g_UpdateOutcome.fileVersion) {
            DecideOutcome(UpdateResult::Updated, UpdateReason::None);
        } else {
            DecideOutcome(UpdateResult::UnexpectedRevision, UpdateReason::OtherRevision);
        }
        dlg.AppendLogString(IDS_LOG_COMPLETE);
        dlg.AppendLogString(IDS_LOG_NEW_VERSION);
        dlg.AppendLogText(revision.c_str());
        dlg.AppendLogString(IDS_LOG_NEW_VERSION_END);
        dlg.AppendLogString(IDS_LOG_REBOOT);
        SetProgress(dlg, 100);
    }
    return true;
}

// Rewrites the updated drive's list item and the drive-version label from the INQUIRY data.
void RefreshDriveEntry(CUpdaterDlg& dlg, char driveLetter) {
    const LRESULT position = dlg.m_cmbDrive.SendMessage(CB_GETCURSEL);
    dlg.m_cmbDrive.SendMessage(CB_DELETESTRING, static_cast<WPARAM>(position));
    std::string entry{driveLetter, ':', ' '};
    entry +=
        reinterpret_cast<const char*>(TheDrive().InquiryData() + INQUIRY_IDENTIFICATION_OFFSET);
    dlg.m_cmbDrive.SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(position),
                               reinterpret_cast<LPARAM>(entry.c_str()));
    dlg.m_cmbDrive.SendMessage(CB_SETCURSEL, static_cast<WPARAM>(position));
    dlg.m_lblDriveVersion.SetWindowText(
        reinterpret_cast<const char*>(TheDrive().InquiryData() + INQUIRY_REVISION_OFFSET));
}

}  // namespace

DWORD UpdateThreadProc(void* /*parameter*/) {
    CUpdaterDlg& dlg = *g_pMainDlg;
    g_bUpdating = 1;

    const LRESULT position = dlg.m_cmbDrive.SendMessage(CB_GETCURSEL);
    // No selected item (typed text, or no drive listed) names no drive.
    if (position < 0 || position >= static_cast<LRESULT>(protocol::DRIVE_LIST_ENTRIES)) {
        // No lock was taken in this run, so none is released: an earlier update's is not ours.
        DecideOutcome(UpdateResult::NoDrive, UpdateReason::OpenFailed);
        ReportOpenFailure(dlg);
        return EndWithoutDrive(dlg);
    }
    const char driveLetter = static_cast<char>(g_DriveList[static_cast<std::size_t>(position)][0]);
    g_MediaChangeLock.DisableMediaChangeNotify(driveLetter);
    if (TheDrive().OpenDrive(driveLetter) == 0) {
        if (DriveBusyElsewhere(driveLetter)) {
            DecideOutcome(UpdateResult::Busy, UpdateReason::Busy);
        } else {
            DecideOutcome(UpdateResult::NoDrive, UpdateReason::OpenFailed);
        }
        ReportOpenFailure(dlg);
        g_MediaChangeLock.RestoreMediaChangeNotify();
        return EndWithoutDrive(dlg);
    }

    if (!DriveIsEmpty(dlg)) {
        return EndUpdate(dlg);
    }
    dlg.AppendLogString(IDS_LOG_PREPARING);
    SetProgress(dlg, 5);
    g_bKernelUpdate = 0;

    const std::string normalPath = dlg.m_edtFilePath.GetWindowText();
    // Zeroed so that a file shorter than the header reads as NULs past its end.
    FirmwareHeader header{};
    if (!ReadHeader(normalPath, header)) {
        DecideStop(FileOpenReason(normalPath));
        dlg.ReportFileOpenFailure(normalPath.c_str());
        return EndUpdate(dlg);
    }
    g_UpdateOutcome.fileVersion = FieldText(header, HEADER_VERSION_OFFSET, HEADER_VERSION_SIZE);
    if (IsKernelEdition(header)) {
        if (g_UpdateOutcome.fileVersion == REVISION_CALLING_FOR_KERNEL) {
            DecideStop(UpdateReason::Downgrade);
            dlg.ReportMessage(IDS_DOWNGRADE_REFUSED, IDS_DOWNGRADE_CAPTION,
                              IDS_LOG_DOWNGRADE_REFUSED, MB_OK);
            return EndUpdate(dlg);
        }
        if (!DecideKernelUpdate(dlg)) {
            return EndUpdate(dlg);
        }
    }

    std::string kernelPath;
    if (g_bKernelUpdate == 1) {
        kernelPath = MakeKernelFilePath(normalPath);
        g_UpdateOutcome.kernelPath = kernelPath;
        if (!FileFitsDrive(dlg, kernelPath)) {
            return EndUpdate(dlg);
        }
    }
    if (!FileFitsDrive(dlg, normalPath)) {
        return EndUpdate(dlg);
    }
    // A short file or one of the wrong kind found inside the download would be found after the
    // drive has been switched (and its kernel part written): every file is checked before the
    // first such command.
    if (g_bKernelUpdate == 1 &&
        !dlg.ImageFileIsWholeOfKind(kernelPath.c_str(), IMAGE_KIND_KERNEL)) {
        return EndUpdate(dlg);
    }
    if (!dlg.ImageFileIsWholeOfKind(normalPath.c_str(), IMAGE_KIND_NORMAL)) {
        return EndUpdate(dlg);
    }

    if (!AdapterCarriesPieces(dlg)) {
        return EndUpdate(dlg);
    }
    g_UpdateOutcome.pieces =
        static_cast<int>((g_bKernelUpdate == 1 ? KERNEL_IMAGE_SIZE / IMAGE_PIECE_SIZE : 0) +
                         NORMAL_IMAGE_SIZE / IMAGE_PIECE_SIZE);
    if (g_bCheckOnly) {
        DecideOutcome(UpdateResult::WouldUpdate, UpdateReason::None);
        return EndUpdate(dlg);
    }

    // From the first command that may change the drive, Ctrl-C, a closed terminal or a kill would
    // leave it half written: such a request waits for the end of the update.
    HoldTermination(UpdateCannotBeInterrupted());
    g_UpdateOutcome.writingBegan = true;
    BeginShutdownBlock(UpdateUnderWay(driveLetter));
    if (!IsSecondaryVendorBlank() && SendModeSwitch() != CMD_RESULT_GOOD) {
        return EndUpdate(dlg);
    }
    WaitForRestart(WAIT_AFTER_FIRST_SWITCH_MS, position);
    dlg.AppendLogString(IDS_LOG_DONE);
    SetProgress(dlg, 10);

    if (g_bKernelUpdate == 1 && !WriteKernelPart(dlg, kernelPath, position)) {
        return EndUpdate(dlg);
    }
    SetProgress(dlg, 20);
    dlg.AppendLogString(IDS_LOG_NORMAL_PART);
    if (dlg.DownloadNormalImage(normalPath.c_str()) == 0) {
        return EndUpdate(dlg);
    }
    dlg.AppendLogString(IDS_LOG_RESTARTING);
    if (SendModeSwitch() != CMD_RESULT_GOOD) {
        return EndUpdate(dlg);
    }
    WaitForRestart(WAIT_AFTER_RESTART_MS, position);
    SetProgress(dlg, 90);

    // Without an answer the INQUIRY buffer still holds an earlier command's data, perhaps another
    // drive's from discovery: the entry keeps what it showed.
    if (ReportNewRevision(dlg)) {
        RefreshDriveEntry(dlg, driveLetter);
    }
    return EndUpdate(dlg);
}
