#include "app/command_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "app/command_face.h"
#include "app/command_progress.h"
#include "app/command_report.h"
#include "app/exit_status.h"
#include "app/file_messages.h"
#include "firmware/compatibility_checks.h"
#include "firmware/firmware_file_selection.h"
#include "firmware/firmware_layout.h"
#include "firmware/firmware_naming.h"
#include "platform/console.h"
#include "platform/device.h"
#include "platform/devices/device_targets.h"
#include "platform/devices/drive_map.h"
#include "platform/devices/drive_use.h"
#include "platform/devices/system_drives.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/startup.h"
#include "platform/termination.h"
#include "resources/resource_table.h"
#include "transport/drive_discovery.h"
#include "transport/scsi_drive.h"
#include "transport/transfer_buffers.h"
#include "update/literal_texts.h"
#include "update/update_engine.h"
#include "update/update_outcome.h"

namespace {

// A device or profile named by --drive stands alone on the first letter the default map uses.
constexpr char kNamedDriveLetter = 'D';

const char* CommandName(Subcommand command) {
    switch (command) {
        case Subcommand::List:
            return "list";
        case Subcommand::Check:
            return "check";
        default:
            return "update";
    }
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.pop_back();
    }
    return text;
}

std::string EntryField(const unsigned char* entry, std::size_t offset, std::size_t size) {
    return Trimmed(FieldText(entry, offset, size));
}

// The drive's identity from its entry in the table discovery filled.
DriveReport ListedDriveReport(const DriveListEntry& entry) {
    DriveReport drive;
    drive.letter = static_cast<char>(entry[protocol::ENTRY_LETTER_OFFSET]);
    drive.path = platform::devices::MappedSource(drive.letter);
    drive.vendor =
        EntryField(entry.data(), protocol::ENTRY_VENDOR_OFFSET, protocol::INQUIRY_VENDOR_SIZE);
    drive.product =
        EntryField(entry.data(), protocol::ENTRY_PRODUCT_OFFSET, protocol::INQUIRY_PRODUCT_SIZE);
    drive.revisionBefore =
        EntryField(entry.data(), protocol::ENTRY_REVISION_OFFSET, protocol::INQUIRY_REVISION_SIZE);
    return drive;
}

// The revision the dialog's label would show for the entry: its text from the revision on, or
// nothing when the text ends before it.
std::string ShownRevision(const DriveListEntry& entry) {
    const char* text = reinterpret_cast<const char*>(entry.data());
    if (strnlen(text, entry.size()) <= protocol::ENTRY_REVISION_OFFSET) {
        return {};
    }
    return std::string(text + protocol::ENTRY_REVISION_OFFSET,
                       strnlen(text + protocol::ENTRY_REVISION_OFFSET,
                               entry.size() - protocol::ENTRY_REVISION_OFFSET));
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : " ") + line;
    }
    return text;
}

// What would help a drive that cannot be found or opened.
std::string AccessHint(bool japanese) {
    return japanese
               ? "（ドライブへの読み書きの権限が必要です：Linuxではcdromグループとsgモジュール，"
                 "またはroot，Windowsでは管理者）"
               : " (velmtool needs read and write access to the drive: on Linux the group cdrom "
                 "and the sg module, or root; on Windows an administrator)";
}

// named: what --drive said; the drive it names is on letter.
std::string NoDriveMessage(bool japanese, char letter, const std::string& named) {
    if (letter == 0) {
        return (japanese ? "対応するドライブが見つかりません" : "no supported drive found") +
               AccessHint(japanese);
    }
    const std::string name = std::string(1, letter) + ":";
    return "--drive '" + named + "': " +
           (japanese ? "ドライブ" + name + "は対応するドライブではないか，開けません"
                     : "drive " + name + " is not a supported drive or cannot be opened") +
           AccessHint(japanese);
}

std::string BatteryWarning(bool japanese) {
    return japanese ? "コンピューターがバッテリーで動作しています（--allow-battery "
                      "なしの更新は行われません）"
                    : "the computer runs on its battery (an update without --allow-battery "
                      "is refused)";
}

std::string WouldUpdateMessage(bool japanese, const UpdateOutcome& outcome) {
    const std::string pieces = std::to_string(outcome.pieces);
    const bool kernel = !outcome.kernelPath.empty();
    if (japanese) {
        return "ファームウェアをバージョン" + outcome.revisionBefore + "から" +
               outcome.fileVersion + "に書き換えます（" + (kernel ? "カーネル部分から，" : "") +
               pieces + "ブロック）";
    }
    return "an update would rewrite the firmware from " + outcome.revisionBefore + " to " +
           outcome.fileVersion + (kernel ? ", the kernel part first," : "") + " in " + pieces +
           " pieces";
}

// The message of an outcome: what the engine reported after deciding it, else the box it showed.
std::string OutcomeMessage(bool japanese, const UpdateOutcome& outcome, const CommandFace& face) {
    if (outcome.result == UpdateResult::WouldUpdate) {
        return WouldUpdateMessage(japanese, outcome);
    }
    const std::string& log = face.Log();
    const std::string logged = outcome.logMark <= log.size()
                                   ? Joined(LogLines(log.substr(outcome.logMark)))
                                   : std::string();
    std::string message = logged.empty() ? Joined(LogLines(face.LastBox())) : logged;
    if (outcome.result == UpdateResult::NoDrive) {
        message += AccessHint(japanese);
    }
    if (outcome.reason == UpdateReason::Battery) {
        message += japanese ? "（--allow-battery でバッテリーでも更新します）"
                            : " (--allow-battery updates on battery power)";
    }
    return message;
}

DriveReport BusyReport(bool japanese, char letter) {
    DriveReport drive;
    drive.letter = letter;
    drive.path = platform::devices::MappedSource(letter);
    drive.status = EXIT_BUSY;
    drive.result = "busy";
    drive.reason = "busy";
    const std::string name = std::string(1, letter) + ":";
    drive.message = japanese ? "ドライブ" + name + "はほかのプログラムが書き換えています"
                             : "drive " + name + " is being updated by another program";
    return drive;
}

// The mapped drives discovery could not list because another program has them, by letter.
std::vector<char> BusyLetters(char only) {
    std::vector<char> letters;
    for (char letter = protocol::FIRST_DRIVE_LETTER; letter <= protocol::LAST_DRIVE_LETTER;
         ++letter) {
        if ((only == 0 || letter == only) && !platform::devices::MappedSource(letter).empty() &&
            platform::DriveBusyElsewhere(letter)) {
            letters.push_back(letter);
        }
    }
    return letters;
}

DriveReport NoDriveReport(bool japanese, char letter, const std::string& named) {
    DriveReport drive;
    drive.letter = letter;
    drive.path = letter != 0 ? platform::devices::MappedSource(letter) : std::string();
    drive.status = EXIT_NO_DRIVE;
    drive.result = "no-drive";
    drive.reason = letter != 0 ? "open-failed" : "not-found";
    drive.message = NoDriveMessage(japanese, letter, named);
    return drive;
}

// A device named by --drive that the system cannot set up (none at that path, or not a drive):
// a drive that cannot be opened, not a bad argument.
DriveReport MissingDeviceReport(const std::string& path, const std::string& fault) {
    DriveReport drive;
    drive.path = path;
    drive.status = EXIT_NO_DRIVE;
    drive.result = "no-drive";
    drive.reason = "open-failed";
    drive.message = "--drive '" + path + "': " + fault;
    return drive;
}

// A drive with no firmware file to check or update it with: nothing was asked of it.
DriveReport NoFileReport(DriveReport drive, bool japanese) {
    const ResultWords words = WordsFor(UpdateResult::Refused);
    drive.status = words.status;
    drive.result = words.result;
    drive.reason = ReasonWord(UpdateReason::FileMissing);
    drive.message = NoFirmwareFileMessage(japanese, FirmwareFolder());
    return drive;
}

// A run refused before any drive: status, words and the line that says why.
void RefuseRun(RunReport& run, int status, const std::string& line, const char* reason) {
    run.status = status;
    // A usage error has words of its own: a program tells it from a refusal of the drive.
    run.result = status == EXIT_USAGE ? "usage" : "refused";
    run.reason = reason;
    run.message = line;
}

// "HALVERN DVD-RW  MRX-270 1.20, edition ULMOR": what list found.
std::string ListedMessage(const DriveReport& drive) {
    std::string message = drive.vendor + " " + drive.product + " " + drive.revisionBefore;
    if (!drive.edition.empty()) {
        message += ", edition " + drive.edition;
    }
    return message;
}

// How --drive names the drive: a letter of the map, or a map of its own (one drive on D).
struct DriveChoice {
    char letter = 0;       // 0: every drive
    std::string driveMap;  // VELM_DRIVES's text for the run; empty: the usual map
    bool device = false;   // a system device path, which may name nothing
};

bool ChooseDrive(const std::string& text, DriveChoice& choice, std::string& error) {
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto upper = [](char c) { return static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c); };
    if (text.empty()) {
        return true;
    }
    if (text.size() == 1 && isLetter(text[0])) {
        choice.letter = upper(text[0]);
        return true;
    }
    if (text.size() == 2 && isLetter(text[0]) && text[1] == ':') {
        choice.letter = upper(text[0]);
        return true;
    }
    if (text.size() == 6 && text.starts_with("\\\\.\\") && isLetter(text[4]) && text[5] == ':') {
        choice.letter = upper(text[4]);
        return true;
    }
    if (text.starts_with("sim:") || text.starts_with("replay:") || text.starts_with("/")) {
        choice.letter = kNamedDriveLetter;
        choice.driveMap = std::string(1, kNamedDriveLetter) + "=" + text;
        choice.device = platform::devices::IsSystemDrivePath(text);
        return true;
    }
    error = "--drive '" + text +
            "': use a letter (E), a device path (/dev/sr0, \\\\.\\E:), sim:PROFILE.json or "
            "replay:FILE";
    return false;
}

class SubcommandRun {
  public:
    explicit SubcommandRun(const CommandRequest& request) : m_request(request) {
        m_run.command = CommandName(request.command);
        const char* trace = std::getenv("VELM_TRACE");
        if (!request.recordPath.empty()) {
            m_run.trace = request.recordPath;
        } else if (trace != nullptr && trace[0] != '\0') {
            m_run.trace = trace;
        }
    }

    int Run() {
        const auto begin = std::chrono::steady_clock::now();
        Execute();
        m_run.durationMs =
            static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - begin)
                                           .count());
        return Report();
    }

  private:
    void Execute() {
        if (!m_request.logPath.empty()) {
            m_log.open(m_request.logPath, std::ios::binary | std::ios::trunc);
            if (!m_log) {
                return Stop(EXIT_USAGE, "--log: cannot write " + m_request.logPath + ": " +
                                            std::strerror(errno));
            }
        }
        DriveChoice choice;
        std::string error;
        if (!ChooseDrive(m_request.drive, choice, error)) {
            return Stop(EXIT_USAGE, error);
        }
        if (choice.device && !platform::devices::MakeSystemDriveTarget(m_request.drive, error)) {
            m_run.drives.push_back(MissingDeviceReport(m_request.drive, error));
            return SummarizeRun(m_run);
        }
        platform::StartSettings settings;
        if (!choice.driveMap.empty()) {
            settings.drives = choice.driveMap;
        }
        if (!m_request.recordPath.empty()) {
            settings.trace = m_request.recordPath;
            settings.traceName = "--record";
        }
        // Resources first: the recording's first line gives the program's version.
        platform::RegisterResources(ProgramResources());
        if (!platform::StartPlatform(error, settings)) {
            platform::StopPlatform();
            const bool byRecord = error.starts_with("--record:");
            return Stop(EXIT_USAGE,
                        (choice.driveMap.empty() || byRecord ? "" : "--drive: ") + error);
        }
        m_nOemCodePage = platform::GetOEMCP();
        for (const std::string& warning : platform::PlatformStartupWarnings()) {
            std::fprintf(stderr, "velmtool: %s\n", warning.c_str());
        }
        m_letter = choice.letter;
        // A program that only reads shares a drive with others that read, and is told when one
        // rewrites it; an update has it alone.
        platform::devices::SetDriveUse(m_request.command == Subcommand::Update
                                           ? platform::devices::DriveUse::Writer
                                           : platform::devices::DriveUse::Reader);
        if (m_request.command == Subcommand::List) {
            List();
        } else {
            RunEngine();
        }
        m_buffers.FreeTransferBuffers();
        platform::StopPlatform();
        if (m_run.drives.empty() && m_run.reason.empty()) {
            m_run.drives.push_back(NoDriveReport(Japanese(), m_letter, m_request.drive));
        }
        for (DriveReport& drive : m_run.drives) {
            // A file's open that failed has told its error already; the drive opened then.
            if (drive.systemError != 0 || drive.letter == 0) {
                continue;
            }
            drive.systemError = platform::DriveSystemError(drive.letter);
            if (drive.systemError != 0) {
                drive.systemErrorText = platform::SystemErrorText(drive.systemError);
            }
        }
        SummarizeRun(m_run);
    }

    // A run that stops before any drive: status, a reason word and one line on standard error.
    void Stop(int status, const std::string& line, const char* reason = "usage") {
        RefuseRun(m_run, status, line, reason);
        std::fprintf(stderr, "velmtool: %s\n", line.c_str());
    }

    void List() {
        const bool buffers = m_buffers.AllocTransferBuffers() == 0;
        DriveList driveList{};
        const int count = ListSupportedDrives(driveList);
        for (int position = 0; position < count; ++position) {
            DriveReport drive = ListedDriveReport(driveList[position]);
            std::string edition;
            ScsiDrive scsiDrive(m_buffers.pTransferBuf());
            if (buffers && scsiDrive.OpenDrive(drive.letter) == 1) {
                if (ReadDriveEdition(scsiDrive, m_buffers.pTransferBuf(), edition)) {
                    drive.edition = Trimmed(edition);
                }
                scsiDrive.CloseDrive();
            }
            drive.status = EXIT_DONE;
            drive.result = "listed";
            drive.reason = "none";
            drive.message = ListedMessage(drive);
            m_run.drives.push_back(drive);
        }
        for (const char letter : BusyLetters(0)) {
            m_run.drives.push_back(BusyReport(Japanese(), letter));
        }
    }

    // check and update: the engine runs on each drive in turn, on this thread.
    void RunEngine() {
        if (m_buffers.AllocTransferBuffers() != 0) {
            return Stop(EXIT_REFUSED, Joined(LogLines(NoTransferBufferText(Japanese()))),
                        "no-memory");
        }
        DriveList driveList{};
        const int count = ListSupportedDrives(driveList);
        std::vector<DriveListEntry> listed(driveList.begin(), driveList.begin() + count);
        const bool showProgress = m_request.command == Subcommand::Update && !m_request.quiet;
        ProgressDisplay progress(stderr, platform::StandardErrorIsTerminal(), showProgress);
        CommandFace face(progress);
        const FirmwareChoice file = ChooseFile();
        for (const DriveListEntry& entry : Plan(listed)) {
            if (file.path.empty()) {
                m_run.drives.push_back(NoFileReport(ListedDriveReport(entry), Japanese()));
                continue;
            }
            UpdateRequest request;
            request.driveVersion = ShownRevision(entry);
            request.fileVersion = file.version;
            request.oemCodePage = m_nOemCodePage;
            request.checkOnly = m_request.command == Subcommand::Check;
            request.battery = m_request.command == Subcommand::Update && !m_request.allowBattery
                                  ? BatteryRule::Refused
                                  : BatteryRule::Noted;
            request.digestFiles = true;
            request.normalSha256 = m_request.sha256;
            request.kernelSha256 = m_request.kernelSha256;
            face.StartDrive();
            UpdateEngine engine(face, m_buffers.pTransferBuf());
            if (engine.OnStart(request)) {
                engine.UpdateThreadProc({entry, file.path});
            }
            NoteStopRequest();
            Collect(entry, file.path, engine.Outcome(), face);
        }
        progress.Finish();
    }

    struct FirmwareChoice {
        std::string path;  // empty: none named and none found
        std::string version;
    };

    // The file named by --file, else the newest in the current folder, as the dialog picks it.
    FirmwareChoice ChooseFile() const {
        if (!m_request.file.empty()) {
            return {m_request.file, VersionFromChosenPath(m_request.file)};
        }
        if (const std::optional<FirmwareFileChoice> found = FindNewestFirmwareFile()) {
            return {found->path, found->version};
        }
        return {};
    }

    std::vector<DriveListEntry> Plan(const std::vector<DriveListEntry>& listed) {
        const auto letterOf = [](const DriveListEntry& entry) {
            return static_cast<char>(entry[protocol::ENTRY_LETTER_OFFSET]);
        };
        std::vector<DriveListEntry> plan;
        if (m_letter != 0) {
            for (const DriveListEntry& entry : listed) {
                if (letterOf(entry) == m_letter) {
                    plan.push_back(entry);
                }
            }
            if (plan.empty()) {
                m_run.drives.push_back(BusyLetters(m_letter).empty()
                                           ? NoDriveReport(Japanese(), m_letter, m_request.drive)
                                           : BusyReport(Japanese(), m_letter));
            }
            return plan;
        }
        if (m_request.command == Subcommand::Update && listed.size() > 1) {
            std::string names;
            for (const DriveListEntry& entry : listed) {
                names += std::string(names.empty() ? "" : ", ") + letterOf(entry) + ":";
            }
            Stop(EXIT_USAGE, "more than one supported drive (" + names +
                                 "): name the one to update with --drive");
            return plan;
        }
        plan = listed;
        // A drive another program is rewriting is told as such, never left out.
        if (m_request.command == Subcommand::Check || listed.empty()) {
            for (const char letter : BusyLetters(0)) {
                m_run.drives.push_back(BusyReport(Japanese(), letter));
            }
        }
        return plan;
    }

    void Collect(const DriveListEntry& entry, const std::string& path, const UpdateOutcome& outcome,
                 const CommandFace& face) {
        DriveReport drive = ListedDriveReport(entry);
        if (!outcome.revisionBefore.empty()) {
            drive.revisionBefore = outcome.revisionBefore;
        }
        drive.revisionAfter = outcome.revisionAfter;
        drive.edition = Trimmed(outcome.edition);
        if (!path.empty()) {
            drive.file = FileReport{path, outcome.fileVersion, outcome.kernelPath,
                                    outcome.fileSha256, outcome.kernelSha256};
        }
        if (outcome.onBattery && outcome.reason != UpdateReason::Battery) {
            NoteBattery();
        }
        const ResultWords words = WordsFor(outcome.result);
        drive.status = words.status;
        drive.result = words.result;
        drive.reason = ReasonWord(outcome.reason);
        drive.message = OutcomeMessage(Japanese(), outcome, face);
        // The log keeps the dialog's words; the message names the folder and the system's reason.
        if (!outcome.unopenedFile.empty() && outcome.fileSystemError != 0) {
            drive.systemError = outcome.fileSystemError;
            drive.systemErrorText = platform::SystemErrorText(drive.systemError);
            drive.message =
                UnopenedFileMessage(Japanese(), outcome.unopenedFile, drive.systemErrorText);
        }
        drive.pieces = outcome.pieces;
        drive.kernelUpdate = !outcome.kernelPath.empty();
        drive.log = LogLines(face.Log());
        if (m_log.is_open()) {
            for (const std::string& line : drive.log) {
                m_log << line << '\n';
            }
            if (!m_run.stopNotice.empty()) {
                m_log << "velmtool: " << m_run.stopNotice << '\n';
            }
            m_log.flush();
        }
        m_run.drives.push_back(std::move(drive));
    }

    // A check, or an update told --allow-battery, goes on; the warning is told once per run.
    void NoteBattery() {
        if (std::find(m_run.warnings.begin(), m_run.warnings.end(), "battery") !=
            m_run.warnings.end()) {
            return;
        }
        m_run.warnings.push_back("battery");
        std::fprintf(stderr, "velmtool: warning: %s\n", BatteryWarning(Japanese()).c_str());
    }

    // A request to end the program that came while the drive was being written waited for the
    // update's end; it stays held until the report is out, so the report tells of it whole.
    void NoteStopRequest() {
        const std::optional<int> request = platform::HeldTerminationRequest();
        if (!request) {
            return;
        }
        const std::string name = platform::TerminationRequestName(*request);
        m_run.stopRequest = name;
        m_run.stopNotice =
            Japanese() ? "書き換え中に " + name + " を受けました．書き換えを終えてから終了します"
                       : name +
                             " came while the drive was being written: the update ran to its "
                             "end first";
    }

    bool Japanese() const { return UseJapaneseLiterals(m_nOemCodePage); }

    int Report() {
        if (m_request.restartStatus && m_request.command == Subcommand::Update &&
            m_run.status == EXIT_DONE) {
            m_run.status = EXIT_DONE_RESTART;
        }
        // A run stopped for its arguments or settings has said why on standard error already.
        // Standard output is for programs: the report, or nothing.
        if (m_run.status != EXIT_USAGE) {
            std::fputs(ReportText(m_run).c_str(), stderr);
        }
        if (m_request.json) {
            std::fputs((ReportJson(m_run) + "\n").c_str(), stdout);
        }
        std::fflush(stdout);
        // Told: the hold ends. The status stays the update's own, so that whoever sent the request
        // can tell a drive rewritten to its end from one the request kept untouched.
        platform::EndTerminationHold();
        return m_run.status;
    }

    const CommandRequest& m_request;
    RunReport m_run;
    std::ofstream m_log;
    char m_letter = 0;
    platform::UINT m_nOemCodePage = 0;
    TransferBuffers m_buffers;
};

}  // namespace

int RunSubcommand(const CommandRequest& request) {
    return SubcommandRun(request).Run();
}

int EndCommandLine(const CommandLineAnswer& answer) {
    std::fputs(answer.output.c_str(), stdout);
    std::fputs(answer.error.c_str(), stderr);
    if (!answer.refusal.empty() && answer.request.json &&
        answer.request.command != Subcommand::None) {
        RunReport run;
        run.command = CommandName(answer.request.command);
        RefuseRun(run, answer.exitStatus, answer.refusal, "usage");
        std::fputs((ReportJson(run) + "\n").c_str(), stdout);
    }
    std::fflush(stdout);
    return answer.exitStatus;
}
