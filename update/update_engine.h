#pragma once
// The update engine: one update, or one check, of one drive. Its inputs are the drive (its entry
// in the drive list) and the normal firmware file, from which the kernel file's name is derived;
// what happens is told as events (update/update_events.h) and the outcome is kept where each
// refusal or failure is decided. It knows nothing of windows: the dialog and the command line are
// its two faces.

#include <atomic>
#include <optional>
#include <string>

#include "firmware/firmware_file.h"
#include "platform/types.h"
#include "transport/drive_discovery.h"
#include "transport/media_change_lock.h"
#include "transport/scsi_drive.h"
#include "update/update_events.h"
#include "update/update_outcome.h"
#include "update/update_reporter.h"

// How a run minds the machine's power source, before the first command that changes the drive.
enum class BatteryRule {
    NotAsked,  // the dialog: the person sees the machine
    Noted,     // asked and kept in the outcome; the run goes on
    Refused,   // asked; on battery the update is refused
};

// What the Start command compares and how the run speaks.
struct UpdateRequest {
    std::string driveVersion;        // the drive's revision as the face shows it
    std::string fileVersion;         // the file's version as the face shows it
    platform::UINT oemCodePage = 0;  // 932: texts held in the code are Japanese
    // Stop before the first command that changes the drive, with WouldUpdate when every step
    // passed.
    bool checkOnly = false;
    BatteryRule battery = BatteryRule::NotAsked;
    // Each file to be written is read whole once its checks have passed, its SHA-256 kept in the
    // outcome and its image sent from what was read. The dialog reads pieces as it sends them.
    bool digestFiles = false;
    // The SHA-256 each file must have (64 lower-case hex digits; empty: any); a file with another
    // is refused before the first command that changes the drive. Only with digestFiles.
    std::string normalSha256;
    std::string kernelSha256;
};

// What the run writes: the drive and the file, as the face names them when the run begins.
struct UpdateTarget {
    std::optional<DriveListEntry> drive;  // the chosen drive's entry; none: no drive is chosen
    std::string filePath;                 // the normal firmware file; empty: none chosen
};

class UpdateEngine {
  public:
    // events and the transfer buffer outlive the engine; the buffer serves every command's data.
    UpdateEngine(UpdateEvents& events, unsigned char* transferBuf)
        : m_events(events), m_pTransferBuf(transferBuf) {}

    // The Start command, on the face's thread: forgets the last outcome, compares the two versions
    // (equal: reported, and nothing runs) and asks to confirm. True when the update is to run: the
    // engine is updating from then on, until UpdateThreadProc ends or StartAbandoned.
    bool OnStart(const UpdateRequest& request);
    // The update itself, from opening the drive to closing it; blocks until it is over. Runs once
    // per OnStart that returned true, on any one thread.
    void UpdateThreadProc(const UpdateTarget& target);
    // The face could not run the update (no thread for it): the engine is idle again.
    void StartAbandoned();

    // Whether an update is under way; any thread.
    bool IsUpdating() const { return m_bUpdating != 0; }
    // What the last run came to; read once it has ended.
    const UpdateOutcome& Outcome() const { return m_UpdateOutcome; }

  private:
    void DecideStop(UpdateReason reason);
    // Stops for a command the drive refused, with its sense report.
    void StopForDriveError(SenseReportVariant variant);
    void DecideOutcome(UpdateResult result, UpdateReason reason);
    void DecideUnopenedFile(const FirmwareFile& file, const std::string& path);
    void EndWithoutDrive();
    void EndUpdate();

    bool DriveIsEmpty();
    bool ReadNormalHeader();
    bool DecideKernelUpdate();
    int ReadKernelState();
    bool FileFitsDrive(FirmwareFile& file, const std::string& path);
    void NoteEdition();
    bool ImageFileIsWholeOfKind(FirmwareFile& file, unsigned char kind);
    bool ReadFileWhole(FirmwareFile& file, unsigned char kind, std::string& sha256);
    bool FileHasDigest(const FirmwareFile& file, const std::string& expected);
    bool PowerSourceAllowsUpdate();
    bool AdapterCarriesPieces();
    bool IsSecondaryVendorBlank();
    int SendModeSwitch();
    bool DriveTookWholeBlock();
    void WaitForRestart(platform::DWORD milliseconds);
    bool WriteKernelPart();
    int DownloadKernelImage();
    int DownloadNormalImage();
    int DownloadImage(FirmwareFile& file, unsigned char kind, int bufferId, int pieces,
                      bool advancesProgress);
    bool ReportNewRevision();
    void ReportTransferError();

    UpdateEvents& m_events;
    unsigned char* m_pTransferBuf;
    UpdateRequest m_request;
    UpdateTarget m_target;
    std::optional<UpdateReporter> m_reporter;
    UpdateOutcome m_UpdateOutcome;
    ScsiDrive m_drive{m_pTransferBuf};
    MediaChangeLock m_mediaChangeLock;
    FirmwareFile m_normalFile;
    FirmwareFile m_kernelFile;
    // Raised by OnStart before the face starts the run and lowered by the run's last step: while
    // it is up the face's Start and close commands do nothing.
    std::atomic<int> m_bUpdating{0};
    int m_bKernelUpdate = 0;
};
