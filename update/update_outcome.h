#pragma once
// What one run of the update engine came to, decided where each refusal and failure is decided:
// read by the command line for its report and exit status, never by the dialog.

#include <cstddef>
#include <cstdint>
#include <string>

enum class UpdateResult {
    NotRun,              // no Start has reached a decision
    Updated,             // the drive reads back the file's version
    WouldUpdate,         // a check-only Start passed every step before the first write
    Current,             // the drive already holds the file's version
    Refused,             // stopped before anything changed the drive
    Failed,              // stopped after the first command that changes the drive was sent
    UnexpectedRevision,  // written, but the drive reads back neither its old nor the file's version
    NoDrive,             // no drive named, or the named one could not be opened
    Busy,                // another program is rewriting the drive
};

enum class UpdateReason {
    None,
    Disc,
    Downgrade,
    Hardware,
    Edition,
    FileMissing,
    FileShort,
    FileKind,
    FileUnreadable,
    Transfer,
    NoResponse,
    KernelMode,
    Unchanged,
    OtherRevision,
    DriveError,
    OpenFailed,
    Busy,
    AdapterLimits,
    Checksum,  // a file's SHA-256 is not the one the face was given
    Battery,   // the machine runs on its battery
};

struct UpdateOutcome {
    UpdateResult result = UpdateResult::NotRun;
    UpdateReason reason = UpdateReason::None;
    bool writingBegan = false;   // the first command that changes the drive has been sent
    std::string revisionBefore;  // the revision Start compared (the drive's, as the face shows it)
    std::string revisionAfter;   // read back after the update; empty when none was
    std::string fileVersion;     // the file's header version; the label's when no header was read
    std::string kernelPath;      // the kernel file to be written first; empty when none
    std::string edition;         // the drive's edition (vendor name); empty until its block is read
    std::string fileSha256;      // the normal file's SHA-256 (hex); empty until it is read whole
    std::string kernelSha256;    // the kernel file's likewise
    bool onBattery = false;      // the power source was asked and said battery
    std::string unopenedFile;    // the firmware file whose open stopped the run; empty: none did
    std::uint32_t fileSystemError = 0;  // the system's error code of that open; 0: none known
    int pieces = 0;                     // pieces an update writes (or would write)
    std::size_t logMark = 0;  // bytes of log text the run had reported when the outcome was
                              // decided: what follows is the report of the decision
};
