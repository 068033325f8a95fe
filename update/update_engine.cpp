#include "update/update_engine.h"

#include <cstring>
#include <string>

#include "firmware/compatibility_checks.h"
#include "firmware/firmware_layout.h"
#include "firmware/firmware_naming.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/power_source.h"
#include "platform/shutdown_block.h"
#include "platform/termination.h"
#include "platform/threads.h"
#include "resources/resource_ids.h"
#include "transport/adapter_limits.h"
#include "transport/sense_evaluation.h"
#include "update/literal_texts.h"

using namespace platform;

namespace {

constexpr DWORD WAIT_AFTER_FIRST_SWITCH_MS = 3000;
constexpr DWORD WAIT_AFTER_RESTART_MS = 4000;
constexpr int PROGRESS_PREPARED = 5;
constexpr int PROGRESS_SWITCHED = 10;
constexpr int PROGRESS_KERNEL_WRITTEN = 15;
constexpr int PROGRESS_NORMAL_BEGINS = 20;
constexpr int PROGRESS_RESTARTED = 90;
constexpr int PROGRESS_COMPLETE = 100;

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

UpdateReason MisfitReason(int result) {
    return result == CHECK_RESULT_HARDWARE_MISMATCH ? UpdateReason::Hardware
                                                    : UpdateReason::Edition;
}

bool IsKernelEdition(const FirmwareHeader& header) {
    const std::string edition =
        FieldText(header.bytes, HEADER_PRIMARY_VENDOR_OFFSET, VENDOR_FIELD_SIZE);
    return edition == g_strVendorNames[VENDOR_INDEX_TOLVEX] ||
           edition == g_strVendorNames[VENDOR_INDEX_ULMOR];
}

// The text of INQUIRY bytes from..35, once byte 36 has been set to 0.
std::string InquiryText(const ScsiDrive& drive, std::size_t from) {
    return reinterpret_cast<const char*>(drive.InquiryData() + from);
}

}  // namespace

void UpdateEngine::DecideStop(UpdateReason reason) {
    DecideOutcome(m_UpdateOutcome.writingBegan ? UpdateResult::Failed : UpdateResult::Refused,
                  reason);
}

void UpdateEngine::DecideOutcome(UpdateResult result, UpdateReason reason) {
    m_UpdateOutcome.result = result;
    m_UpdateOutcome.reason = reason;
    m_UpdateOutcome.logMark = m_reporter->LogLength();
}

// The face's report may name the file and the system's reason; the events say what they always
// said.
void UpdateEngine::DecideUnopenedFile(const FirmwareFile& file, const std::string& path) {
    DecideStop(FileIsMissing(path) ? UpdateReason::FileMissing : UpdateReason::FileUnreadable);
    m_UpdateOutcome.unopenedFile = path;
    m_UpdateOutcome.fileSystemError = file.OpenError();
}

bool UpdateEngine::OnStart(const UpdateRequest& request) {
    if (m_bUpdating != 0) {
        return false;
    }
    m_request = request;
    m_reporter.emplace(m_events, request.oemCodePage);
    m_UpdateOutcome = UpdateOutcome{};
    m_UpdateOutcome.revisionBefore = request.driveVersion;
    m_UpdateOutcome.fileVersion = request.fileVersion;
    if (request.driveVersion == request.fileVersion) {
        DecideOutcome(UpdateResult::Current, UpdateReason::None);
        m_reporter->ReportMessage(IDS_ALREADY_UPDATED, IDS_ALREADY_UPDATED_CAPTION,
                                  IDS_LOG_ALREADY_UPDATED);
        return false;
    }
    const bool japanese = m_reporter->UseJapaneseLiterals();
    if (!m_events.Confirm(ConfirmationText(japanese, request.driveVersion, request.fileVersion),
                          ConfirmationCaption(japanese))) {
        return false;
    }
    // Raised before the face starts the run, so that a close command queued right behind this
    // Start cannot take the transfer buffer away before the run's first step.
    m_bUpdating = 1;
    return true;
}

void UpdateEngine::StartAbandoned() {
    m_bUpdating = 0;
}

// The exit taken when no drive was opened: nothing to close.
void UpdateEngine::EndWithoutDrive() {
    m_events.UpdateEnded();
    m_bUpdating = 0;
}

void UpdateEngine::EndUpdate() {
    m_drive.CloseDrive();
    m_mediaChangeLock.RestoreMediaChangeNotify();
    m_normalFile.Close();
    m_kernelFile.Close();
    EndShutdownBlock();
    // A request to end the program that came while the drive was written is still held: the face
    // ends the hold once it has told what it must.
    m_events.UpdateEnded();
    // Last: once it is down the face may close and take the engine with it.
    m_bUpdating = 0;
}

// TEST UNIT READY twice; true when the drive is empty and the update may go on.
bool UpdateEngine::DriveIsEmpty() {
    m_drive.TestUnitReady();
    // Ready, or on its way to ready: a disc is in the drive.
    if (m_drive.TestUnitReady() == CMD_RESULT_GOOD ||
        m_drive.SenseClass() == SENSE_CLASS_BECOMING_READY) {
        DecideStop(UpdateReason::Disc);
        m_reporter->ReportMessage(IDS_DISC_IN_DRIVE, IDS_DISC_IN_DRIVE_CAPTION,
                                  IDS_LOG_DISC_IN_DRIVE);
        return false;
    }
    if (m_drive.SenseClass() == SENSE_CLASS_NO_MEDIUM ||
        m_drive.SenseClass() == SENSE_CLASS_INIT_REQUIRED) {
        return true;
    }
    StopForDriveError(SenseReportVariant::Readiness);
    return false;
}

void UpdateEngine::StopForDriveError(SenseReportVariant variant) {
    DecideStop(UpdateReason::DriveError);
    m_reporter->ReportSenseError(variant, m_drive);
}

// Opens the normal file, once for the whole update, and reads its header.
bool UpdateEngine::ReadNormalHeader() {
    if (!m_normalFile.Open(m_target.filePath)) {
        DecideUnopenedFile(m_normalFile, m_target.filePath);
        m_reporter->ReportFileOpenFailure(m_target.filePath);
        return false;
    }
    m_UpdateOutcome.fileVersion =
        FieldText(m_normalFile.Header().bytes, HEADER_VERSION_OFFSET, HEADER_VERSION_SIZE);
    return true;
}

int UpdateEngine::ReadKernelState() {
    if (m_drive.ReadBuffer(protocol::BUFFER_KERNEL_STATE, protocol::MODE_DATA,
                           protocol::KERNEL_STATE_OFFSET, protocol::KERNEL_STATE_SIZE,
                           m_pTransferBuf) != CMD_RESULT_GOOD) {
        return 1;
    }
    m_bKernelUpdate = m_pTransferBuf[0] == protocol::KERNEL_STATE_NEEDS_KERNEL ? 1 : 0;
    return 0;
}

// Decides whether the drive's kernel part must be written first; false when the drive's revision
// or kernel state could not be read, which has been reported.
bool UpdateEngine::DecideKernelUpdate() {
    // An INQUIRY that failed, or whose answer stopped short, leaves bytes of an earlier one (maybe
    // another drive's): they must decide nothing.
    if (m_drive.Inquiry() != CMD_RESULT_GOOD ||
        !m_drive.InquiryAnswerReaches(protocol::INQUIRY_TEXT_END)) {
        DecideStop(UpdateReason::NoResponse);
        m_reporter->AppendLogString(IDS_LOG_NO_RESPONSE);
        return false;
    }
    m_drive.InquiryData()[protocol::INQUIRY_TEXT_END] = 0;
    const std::string revision = InquiryText(m_drive, protocol::INQUIRY_REVISION_OFFSET);
    if (revision == protocol::REVISION_CALLING_FOR_KERNEL) {
        m_bKernelUpdate = 1;
    } else if (revision == protocol::REVISION_KERNEL_ONLY && ReadKernelState() != 0) {
        StopForDriveError(SenseReportVariant::BufferRead);
        return false;
    }
    return true;
}

// The drive's edition as its information block names it, once a check has read the block.
void UpdateEngine::NoteEdition() {
    if (m_pTransferBuf != nullptr) {
        m_UpdateOutcome.edition =
            FieldText(m_pTransferBuf, INFO_PRIMARY_VENDOR_OFFSET, VENDOR_FIELD_SIZE);
    }
}

// Runs the three compatibility checks on one file; reports the first misfit.
bool UpdateEngine::FileFitsDrive(FirmwareFile& file, const std::string& path) {
    for (auto check : {CheckHardwareVersion, CheckPrimaryVendor, CheckSecondaryVendor}) {
        const int result = check(m_drive, m_pTransferBuf, file, path);
        if (result == CHECK_RESULT_OPEN_FAILED) {
            DecideUnopenedFile(file, path);
            m_reporter->ReportImproperFirmware(result, path);
            return false;
        }
        NoteEdition();
        if (result != CHECK_RESULT_FITS) {
            DecideStop(MisfitReason(result));
            m_reporter->ReportImproperFirmware(result, path);
            return false;
        }
    }
    return true;
}

// True when the open drive's adapter can carry every piece from the transfer buffer; otherwise the
// refusal is shown and logged. Past the first mode switch each piece would fail instead.
bool UpdateEngine::AdapterCarriesPieces() {
    const std::string limits =
        AdapterLimitsAgainst(m_drive.ScsiCapabilities(), m_pTransferBuf, IMAGE_PIECE_SIZE);
    if (limits.empty()) {
        return true;
    }
    DecideStop(UpdateReason::AdapterLimits);
    const bool japanese = m_reporter->UseJapaneseLiterals();
    m_reporter->ReportText(AdapterRefusal(japanese, limits), AdapterRefusalCaption(japanese));
    return false;
}

// Reads a file whole for its digest (sha256); false, reported as a file that cannot be read, when
// the reading fails.
bool UpdateEngine::ReadFileWhole(FirmwareFile& file, unsigned char kind, std::string& sha256) {
    if (!file.ReadWhole(kind)) {
        DecideStop(UpdateReason::FileUnreadable);
        m_reporter->ReportFileOpenFailure(file.Path());
        return false;
    }
    sha256 = file.Sha256();
    return true;
}

// False, with a box and a log line naming both digests, when the file is not the one whose SHA-256
// the face was given.
bool UpdateEngine::FileHasDigest(const FirmwareFile& file, const std::string& expected) {
    if (expected.empty() || file.Sha256() == expected) {
        return true;
    }
    DecideStop(UpdateReason::Checksum);
    const bool japanese = m_reporter->UseJapaneseLiterals();
    m_reporter->ReportText(DigestRefusal(japanese, file.Path(), file.Sha256(), expected),
                           DigestRefusalCaption(japanese));
    return false;
}

// Asked right before the first command that changes the drive, so that the commands before it
// are those of a run that does not ask.
bool UpdateEngine::PowerSourceAllowsUpdate() {
    if (m_request.battery == BatteryRule::NotAsked) {
        return true;
    }
    m_UpdateOutcome.onBattery = OnBatteryPower();
    if (!m_UpdateOutcome.onBattery || m_request.battery == BatteryRule::Noted) {
        return true;
    }
    DecideStop(UpdateReason::Battery);
    const bool japanese = m_reporter->UseJapaneseLiterals();
    m_reporter->ReportText(BatteryRefusal(japanese), BatteryRefusalCaption(japanese));
    return false;
}

bool UpdateEngine::IsSecondaryVendorBlank() {
    m_drive.ReadBuffer(protocol::BUFFER_DRIVE_INFO, protocol::MODE_DATA, 0, DRIVE_INFO_SIZE,
                       m_pTransferBuf);
    return m_pTransferBuf[INFO_SECONDARY_VENDOR_OFFSET] == ' ';
}

void UpdateEngine::ReportTransferError() {
    DecideStop(UpdateReason::Transfer);
    m_reporter->ReportMessage(IDS_TRANSFER_ERROR, IDS_TRANSFER_ERROR_CAPTION,
                              IDS_LOG_TRANSFER_ERROR);
}

int UpdateEngine::SendModeSwitch() {
    // Only the signature is prepared: the rest of the block is what the buffer already holds.
    std::memcpy(m_pTransferBuf, protocol::MODE_SWITCH_SIGNATURE,
                protocol::MODE_SWITCH_SIGNATURE_SIZE);
    const int result = m_drive.WriteBuffer(protocol::BUFFER_MODE_SWITCH, protocol::MODE_MICROCODE,
                                           0, protocol::MODE_SWITCH_SIZE, m_pTransferBuf);
    if (result != CMD_RESULT_GOOD) {
        if (m_drive.SenseClass() == SENSE_CLASS_COMM_TIMEOUT) {
            ReportTransferError();
        } else {
            StopForDriveError(SenseReportVariant::WriteBuffer);
        }
        return result;
    }
    // A block taken only in part switched nothing the update can rely on.
    return DriveTookWholeBlock() ? CMD_RESULT_GOOD : CMD_RESULT_CHECK_CONDITION;
}

// After a WRITE BUFFER that succeeded: false, with the transfer error reported, when the drive
// took only part of the block (the rest would be a hole in what it keeps).
bool UpdateEngine::DriveTookWholeBlock() {
    if (!m_drive.LastTransferFellShort()) {
        return true;
    }
    ReportTransferError();
    return false;
}

// Waits for the drive's restart; a drive that the system took away meanwhile is found again.
void UpdateEngine::WaitForRestart(DWORD milliseconds) {
    Sleep(milliseconds);
    m_drive.ReconnectDrive(m_target.drive->data() + protocol::ENTRY_IDENTITY_OFFSET);
}

bool UpdateEngine::WriteKernelPart() {
    m_reporter->AppendLogString(IDS_LOG_KERNEL_PART);
    if (DownloadKernelImage() == 0) {
        return false;
    }
    m_reporter->AppendLogString(IDS_LOG_RESTARTING);
    m_events.SetProgress(PROGRESS_KERNEL_WRITTEN);
    WaitForRestart(WAIT_AFTER_RESTART_MS);
    if (m_drive.Inquiry() != CMD_RESULT_GOOD) {
        DecideStop(UpdateReason::NoResponse);
        m_reporter->AppendLogString(IDS_LOG_NO_RESPONSE);
        return false;
    }
    return true;
}

// Returns whether the drive answered with a revision. A drive that still reports the revision it
// had before was not updated, whatever the commands answered: that is a failure, not a success.
bool UpdateEngine::ReportNewRevision() {
    const bool arrived = m_drive.Inquiry() == CMD_RESULT_GOOD &&
                         m_drive.InquiryAnswerReaches(protocol::INQUIRY_TEXT_END);
    m_drive.InquiryData()[protocol::INQUIRY_TEXT_END] = 0;
    const std::string revision = InquiryText(m_drive, protocol::INQUIRY_REVISION_OFFSET);
    if (!arrived) {
        DecideStop(UpdateReason::NoResponse);
        m_reporter->AppendLogString(IDS_LOG_NO_RESPONSE);
        return false;
    }
    m_UpdateOutcome.revisionAfter = revision;
    if (revision == protocol::REVISION_KERNEL_ONLY) {
        DecideStop(UpdateReason::KernelMode);
        m_reporter->AppendLogString(IDS_LOG_KERNEL_MODE);
    } else if (revision == m_UpdateOutcome.revisionBefore) {
        DecideStop(UpdateReason::Unchanged);
        m_reporter->AppendLogText(UpdateNotTakenLine(m_reporter->UseJapaneseLiterals(), revision));
    } else {
        if (revision == m_UpdateOutcome.fileVersion) {
            DecideOutcome(UpdateResult::Updated, UpdateReason::None);
        } else {
            DecideOutcome(UpdateResult::UnexpectedRevision, UpdateReason::OtherRevision);
        }
        m_reporter->AppendLogString(IDS_LOG_COMPLETE);
        m_reporter->AppendLogString(IDS_LOG_NEW_VERSION);
        m_reporter->AppendLogText(revision);
        m_reporter->AppendLogString(IDS_LOG_NEW_VERSION_END);
        m_reporter->AppendLogString(IDS_LOG_REBOOT);
        m_events.SetProgress(PROGRESS_COMPLETE);
    }
    return true;
}

void UpdateEngine::UpdateThreadProc(const UpdateTarget& target) {
    m_bUpdating = 1;
    m_target = target;

    // No drive chosen (typed text, or no drive listed) names no drive.
    if (!m_target.drive) {
        // No lock was taken in this run, so none is released: an earlier update's is not ours.
        DecideOutcome(UpdateResult::NoDrive, UpdateReason::OpenFailed);
        m_reporter->ReportMessage(IDS_DEVICE_OPEN_FAILED, IDS_DEVICE_OPEN_ERROR,
                                  IDS_LOG_DEVICE_OPEN_FAILED);
        return EndWithoutDrive();
    }
    const char driveLetter = static_cast<char>((*m_target.drive)[protocol::ENTRY_LETTER_OFFSET]);
    m_mediaChangeLock.DisableMediaChangeNotify(driveLetter);
    if (m_drive.OpenDrive(driveLetter) == 0) {
        if (DriveBusyElsewhere(driveLetter)) {
            DecideOutcome(UpdateResult::Busy, UpdateReason::Busy);
        } else {
            DecideOutcome(UpdateResult::NoDrive, UpdateReason::OpenFailed);
        }
        m_reporter->ReportMessage(IDS_DEVICE_OPEN_FAILED, IDS_DEVICE_OPEN_ERROR,
                                  IDS_LOG_DEVICE_OPEN_FAILED);
        m_mediaChangeLock.RestoreMediaChangeNotify();
        return EndWithoutDrive();
    }

    if (!DriveIsEmpty()) {
        return EndUpdate();
    }
    m_reporter->AppendLogString(IDS_LOG_PREPARING);
    m_events.SetProgress(PROGRESS_PREPARED);
    m_bKernelUpdate = 0;

    if (!ReadNormalHeader()) {
        return EndUpdate();
    }
    if (IsKernelEdition(m_normalFile.Header())) {
        if (m_UpdateOutcome.fileVersion == protocol::REVISION_CALLING_FOR_KERNEL) {
            DecideStop(UpdateReason::Downgrade);
            m_reporter->ReportMessage(IDS_DOWNGRADE_REFUSED, IDS_DOWNGRADE_CAPTION,
                                      IDS_LOG_DOWNGRADE_REFUSED);
            return EndUpdate();
        }
        if (!DecideKernelUpdate()) {
            return EndUpdate();
        }
    }

    if (m_bKernelUpdate == 1) {
        m_UpdateOutcome.kernelPath = MakeKernelFilePath(m_target.filePath);
        if (!FileFitsDrive(m_kernelFile, m_UpdateOutcome.kernelPath)) {
            return EndUpdate();
        }
    }
    if (!FileFitsDrive(m_normalFile, m_target.filePath)) {
        return EndUpdate();
    }
    if (m_request.digestFiles &&
        ((m_bKernelUpdate == 1 &&
          !ReadFileWhole(m_kernelFile, IMAGE_KIND_KERNEL, m_UpdateOutcome.kernelSha256)) ||
         !ReadFileWhole(m_normalFile, IMAGE_KIND_NORMAL, m_UpdateOutcome.fileSha256))) {
        return EndUpdate();
    }
    // A short file or one of the wrong kind found inside the download would be found after the
    // drive has been switched (and its kernel part written): every file is judged before the
    // first such command.
    if (m_bKernelUpdate == 1 && !ImageFileIsWholeOfKind(m_kernelFile, IMAGE_KIND_KERNEL)) {
        return EndUpdate();
    }
    if (!ImageFileIsWholeOfKind(m_normalFile, IMAGE_KIND_NORMAL)) {
        return EndUpdate();
    }
    if ((m_bKernelUpdate == 1 && !FileHasDigest(m_kernelFile, m_request.kernelSha256)) ||
        !FileHasDigest(m_normalFile, m_request.normalSha256)) {
        return EndUpdate();
    }

    if (!AdapterCarriesPieces()) {
        return EndUpdate();
    }
    m_UpdateOutcome.pieces =
        static_cast<int>((m_bKernelUpdate == 1 ? KERNEL_IMAGE_SIZE / IMAGE_PIECE_SIZE : 0) +
                         NORMAL_IMAGE_SIZE / IMAGE_PIECE_SIZE);
    if (!PowerSourceAllowsUpdate()) {
        return EndUpdate();
    }
    if (m_request.checkOnly) {
        DecideOutcome(UpdateResult::WouldUpdate, UpdateReason::None);
        return EndUpdate();
    }

    // From the first command that may change the drive, Ctrl-C, a closed terminal or a kill would
    // leave it half written: such a request waits for the end of the update.
    HoldTermination(UpdateCannotBeInterrupted(m_reporter->UseJapaneseLiterals()));
    m_UpdateOutcome.writingBegan = true;
    BeginShutdownBlock(UpdateUnderWay(m_reporter->UseJapaneseLiterals(), driveLetter));
    if (!IsSecondaryVendorBlank() && SendModeSwitch() != CMD_RESULT_GOOD) {
        return EndUpdate();
    }
    WaitForRestart(WAIT_AFTER_FIRST_SWITCH_MS);
    m_reporter->AppendLogString(IDS_LOG_DONE);
    m_events.SetProgress(PROGRESS_SWITCHED);

    if (m_bKernelUpdate == 1 && !WriteKernelPart()) {
        return EndUpdate();
    }
    m_events.SetProgress(PROGRESS_NORMAL_BEGINS);
    m_reporter->AppendLogString(IDS_LOG_NORMAL_PART);
    if (DownloadNormalImage() == 0) {
        return EndUpdate();
    }
    m_reporter->AppendLogString(IDS_LOG_RESTARTING);
    if (SendModeSwitch() != CMD_RESULT_GOOD) {
        return EndUpdate();
    }
    WaitForRestart(WAIT_AFTER_RESTART_MS);
    m_events.SetProgress(PROGRESS_RESTARTED);

    // Without an answer the INQUIRY data still holds an earlier command's, perhaps another
    // drive's: the face keeps what it showed.
    if (ReportNewRevision()) {
        m_events.DriveIdentified(InquiryText(m_drive, protocol::INQUIRY_IDENTIFICATION_OFFSET),
                                 InquiryText(m_drive, protocol::INQUIRY_REVISION_OFFSET));
    }
    return EndUpdate();
}
