#include "app/command_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "app/command_actions.h"
#include "app/command_backend.h"
#include "app/command_progress.h"
#include "app/command_report.h"
#include "app/exit_status.h"
#include "app/script_words.h"
#include "firmware/compatibility_checks.h"
#include "platform/console.h"
#include "platform/device.h"
#include "platform/devices/drive_map.h"
#include "platform/devices/drive_use.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/startup.h"
#include "platform/window.h"
#include "resources/resource_table.h"
#include "ui/progress_log.h"
#include "ui/transport_objects.h"
#include "ui/updater_app.h"
#include "ui/updater_dlg.h"
#include "update/update_outcome.h"

namespace {

constexpr std::size_t kEntryVendor = 3;
constexpr std::size_t kEntryProduct = 11;
constexpr std::size_t kEntryRevision = 27;
constexpr std::size_t kVendorSize = 8;
constexpr std::size_t kProductSize = 16;
constexpr std::size_t kRevisionSize = 4;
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
    const char* field = reinterpret_cast<const char*>(entry + offset);
    return Trimmed(std::string(field, strnlen(field, size)));
}

// The drive's identity from its entry in the dialog's table.
DriveReport ListedDriveReport(int position) {
    const unsigned char* entry = g_DriveList[static_cast<std::size_t>(position)].data();
    DriveReport drive;
    drive.letter = static_cast<char>(entry[0]);
    drive.path = platform::devices::MappedSource(drive.letter);
    drive.vendor = EntryField(entry, kEntryVendor, kVendorSize);
    drive.product = EntryField(entry, kEntryProduct, kProductSize);
    drive.revisionBefore = EntryField(entry, kEntryRevision, kRevisionSize);
    return drive;
}

struct ResultWords {
    const char* result;
    int status;
};

ResultWords WordsFor(UpdateResult result) {
    switch (result) {
        case UpdateResult::Updated:
            return {"updated", EXIT_DONE};
        case UpdateResult::WouldUpdate:
            return {"would-update", EXIT_DONE};
        case UpdateResult::Current:
            return {"current", EXIT_CURRENT};
        case UpdateResult::Failed:
            return {"failed", EXIT_FAILED};
        case UpdateResult::UnexpectedRevision:
            return {"unexpected-revision", EXIT_UNEXPECTED_REVISION};
        case UpdateResult::NoDrive:
            return {"no-drive", EXIT_NO_DRIVE};
        case UpdateResult::Busy:
            return {"busy", EXIT_BUSY};
        case UpdateResult::Refused:
        case UpdateResult::NotRun:
            break;
    }
    return {"refused", EXIT_REFUSED};
}

const char* ReasonWord(UpdateReason reason) {
    switch (reason) {
        case UpdateReason::None:
            return "none";
        case UpdateReason::Disc:
            return "disc";
        case UpdateReason::Downgrade:
            return "downgrade";
        case UpdateReason::Hardware:
            return "hardware";
        case UpdateReason::Edition:
            return "edition";
        case UpdateReason::FileMissing:
            return "file-missing";
        case UpdateReason::FileShort:
            return "file-short";
        case UpdateReason::FileKind:
            return "file-kind";
        case UpdateReason::FileUnreadable:
            return "file-unreadable";
        case UpdateReason::Transfer:
            return "transfer";
        case UpdateReason::NoResponse:
            return "no-response";
        case UpdateReason::KernelMode:
            return "kernel-mode";
        case UpdateReason::Unchanged:
            return "unchanged";
        case UpdateReason::OtherRevision:
            return "other-revision";
        case UpdateReason::DriveError:
            return "drive-error";
        case UpdateReason::OpenFailed:
            return "open-failed";
        case UpdateReason::Busy:
            return "busy";
        case UpdateReason::NoWorker:
            return "no-worker";
        case UpdateReason::AdapterLimits:
            return "adapter-limits";
    }
    return "none";
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : " ") + line;
    }
    return text;
}

// What would help a drive that cannot be found or opened.
std::string AccessHint() {
    return UseJapaneseLiterals()
               ? "（ドライブへの読み書きの権限が必要です：Linuxではcdromグループとsgモジュール，"
                 "またはroot，Windowsでは管理者）"
               : " (velmtool needs read and write access to the drive: on Linux the group cdrom "
                 "and the sg module, or root; on Windows an administrator)";
}

std::string NoDriveMessage(char letter) {
    if (letter == 0) {
        return (UseJapaneseLiterals() ? "対応するドライブが見つかりません"
                                      : "no supported drive found") +
               AccessHint();
    }
    const std::string name = std::string(1, letter) + ":";
    return (UseJapaneseLiterals()
                ? "ドライブ" + name + "は対応するドライブではないか，開けません"
                : "drive " + name + " is not a supported drive or cannot be opened") +
           AccessHint();
}

std::string WouldUpdateMessage(const UpdateOutcome& outcome) {
    const std::string pieces = std::to_string(outcome.pieces);
    const bool kernel = !outcome.kernelPath.empty();
    if (UseJapaneseLiterals()) {
        return "ファームウェアをバージョン" + outcome.revisionBefore + "から" +
               outcome.fileVersion + "に書き換えます（" + (kernel ? "カーネル部分から，" : "") +
               pieces + "ブロック）";
    }
    return "an update would rewrite the firmware from " + outcome.revisionBefore + " to " +
           outcome.fileVersion + (kernel ? ", the kernel part first," : "") + " in " + pieces +
           " pieces";
}

// The message of an outcome: what the engine reported after deciding it, else the box it showed.
std::string OutcomeMessage(const UpdateOutcome& outcome, const std::string& lastBox) {
    if (outcome.result == UpdateResult::WouldUpdate) {
        return WouldUpdateMessage(outcome);
    }
    const std::string logged = outcome.logMark <= g_strLog.size()
                                   ? Joined(LogLines(g_strLog.substr(outcome.logMark)))
                                   : std::string();
    std::string message = logged.empty() ? Joined(LogLines(lastBox)) : logged;
    if (outcome.result == UpdateResult::NoDrive) {
        message += AccessHint();
    }
    return message;
}

DriveReport BusyReport(char letter) {
    DriveReport drive;
    drive.letter = letter;
    drive.path = platform::devices::MappedSource(letter);
    drive.status = EXIT_BUSY;
    drive.result = "busy";
    drive.reason = "busy";
    const std::string name = std::string(1, letter) + ":";
    drive.message = UseJapaneseLiterals()
                        ? "ドライブ" + name + "はほかのプログラムが書き換えています"
                        : "drive " + name + " is being updated by another program";
    return drive;
}

// The mapped drives discovery could not list because another program has them, by letter.
std::vector<char> BusyLetters(char only) {
    std::vector<char> letters;
    for (char letter = 'C'; letter < 'Z'; ++letter) {
        if ((only == 0 || letter == only) && !platform::devices::MappedSource(letter).empty() &&
            platform::DriveBusyElsewhere(letter)) {
            letters.push_back(letter);
        }
    }
    return letters;
}

DriveReport NoDriveReport(char letter) {
    DriveReport drive;
    drive.letter = letter;
    drive.path = letter != 0 ? platform::devices::MappedSource(letter) : std::string();
    drive.status = EXIT_NO_DRIVE;
    drive.result = "no-drive";
    drive.reason = letter != 0 ? "open-failed" : "not-found";
    drive.message = NoDriveMessage(letter);
    return drive;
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
        platform::headless::RegisterScriptWords(ProgramScriptWords());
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
            RunDialog();
        }
        platform::StopPlatform();
        if (m_run.drives.empty() && m_run.reason.empty()) {
            m_run.drives.push_back(NoDriveReport(m_letter));
        }
        for (DriveReport& drive : m_run.drives) {
            drive.systemError = drive.letter != 0 ? platform::DriveSystemError(drive.letter) : 0;
            if (drive.systemError != 0) {
                drive.systemErrorText = platform::SystemErrorText(drive.systemError);
            }
        }
        SummarizeRun(m_run);
    }

    // A run that stops before any drive: status, a reason word and one line on standard error.
    void Stop(int status, const std::string& line) {
        m_run.status = status;
        m_run.result = "refused";
        m_run.reason = "usage";
        m_run.message = line;
        std::fprintf(stderr, "velmtool: %s\n", line.c_str());
    }

    void List() {
        const bool buffers = AllocTransferBuffers() == 0;
        g_nOemCodePage = platform::GetOEMCP();
        ListSupportedDrives(g_DriveList);
        for (int position = 0; position < static_cast<int>(protocol::DRIVE_LIST_ENTRIES) &&
                               g_DriveList[static_cast<std::size_t>(position)][0] != 0;
             ++position) {
            DriveReport drive = ListedDriveReport(position);
            std::string edition;
            if (buffers && TheDrive().OpenDrive(drive.letter) == 1) {
                if (ReadDriveEdition(edition)) {
                    drive.edition = Trimmed(edition);
                }
                TheDrive().CloseDrive();
            }
            drive.status = EXIT_DONE;
            drive.result = "listed";
            drive.reason = "none";
            drive.message = ListedMessage(drive);
            m_run.drives.push_back(drive);
        }
        if (buffers) {
            FreeTransferBuffers();
        }
        for (const char letter : BusyLetters(0)) {
            m_run.drives.push_back(BusyReport(letter));
        }
    }

    void RunDialog() {
        g_bCheckOnly = m_request.command == Subcommand::Check;
        platform::headless::HeadlessOutputs outputs;
        const char* transcript = std::getenv("VELM_TRANSCRIPT");
        if (transcript != nullptr && transcript[0] != '\0') {
            auto file =
                std::make_shared<std::ofstream>(transcript, std::ios::binary | std::ios::trunc);
            if (!*file) {
                return Stop(EXIT_USAGE, std::string("VELM_TRANSCRIPT: cannot write ") + transcript);
            }
            outputs.transcript = file;
        }
        outputs.errors = std::shared_ptr<std::ostream>(&std::cerr, [](std::ostream*) {});
        const bool showProgress = m_request.command == Subcommand::Update && !m_request.quiet;
        ProgressDisplay progress(stderr, platform::StandardErrorIsTerminal(), showProgress);
        auto actions = MakeCommandActions(
            [this](const std::vector<ListedDrive>& listed) { return Plan(listed); },
            [this](const ListedDrive&) { m_lastBox.clear(); },
            [this](const ListedDrive& drive) { Collect(drive); });
        platform::SetWindowBackend(
            std::make_unique<CommandBackend>(std::move(actions), outputs, progress, m_lastBox));
        // The application object registered itself during static initialisation.
        if (platform::AfxGetApp() == &theApp) {
            platform::RunApplication();
        }
        progress.Finish();
    }

    CommandPlan Plan(const std::vector<ListedDrive>& listed) {
        CommandPlan plan;
        plan.file = m_request.file;
        if (m_letter != 0) {
            for (const ListedDrive& drive : listed) {
                if (drive.letter == m_letter) {
                    plan.drives.push_back(drive);
                }
            }
            if (plan.drives.empty()) {
                m_run.drives.push_back(BusyLetters(m_letter).empty() ? NoDriveReport(m_letter)
                                                                     : BusyReport(m_letter));
            }
            return plan;
        }
        if (m_request.command == Subcommand::Update && listed.size() > 1) {
            std::string names;
            for (const ListedDrive& drive : listed) {
                names += std::string(names.empty() ? "" : ", ") + drive.letter + ":";
            }
            Stop(EXIT_USAGE, "more than one supported drive (" + names +
                                 "): name the one to update with --drive");
            return plan;
        }
        plan.drives = listed;
        // A drive another program is rewriting is told as such, never left out.
        if (m_request.command == Subcommand::Check || listed.empty()) {
            for (const char letter : BusyLetters(0)) {
                m_run.drives.push_back(BusyReport(letter));
            }
        }
        return plan;
    }

    void Collect(const ListedDrive& listed) {
        const UpdateOutcome& outcome = g_UpdateOutcome;
        DriveReport drive = ListedDriveReport(listed.position);
        if (!outcome.revisionBefore.empty()) {
            drive.revisionBefore = outcome.revisionBefore;
        }
        drive.revisionAfter = outcome.revisionAfter;
        drive.edition = Trimmed(outcome.edition);
        const std::string path =
            g_pMainDlg != nullptr ? g_pMainDlg->m_edtFilePath.GetWindowText() : std::string();
        if (!path.empty()) {
            drive.file = FileReport{path, outcome.fileVersion, outcome.kernelPath};
        }
        const ResultWords words = WordsFor(outcome.result);
        drive.status = words.status;
        drive.result = words.result;
        drive.reason = ReasonWord(outcome.reason);
        drive.message = OutcomeMessage(outcome, m_lastBox);
        drive.pieces = outcome.pieces;
        drive.kernelUpdate = !outcome.kernelPath.empty();
        drive.log = LogLines(g_strLog);
        if (m_log.is_open()) {
            for (const std::string& line : drive.log) {
                m_log << line << '\n';
            }
            m_log.flush();
        }
        m_run.drives.push_back(std::move(drive));
    }

    int Report() {
        if (m_request.restartStatus && m_request.command == Subcommand::Update &&
            m_run.status == EXIT_DONE) {
            m_run.status = EXIT_DONE_RESTART;
        }
        // A run stopped for its arguments or settings has said why on standard error already.
        const std::string text = m_run.reason == "usage" ? std::string() : ReportText(m_run);
        if (m_request.json) {
            std::fputs(text.c_str(), stderr);
            std::fputs((ReportJson(m_run) + "\n").c_str(), stdout);
        } else {
            std::fputs(text.c_str(), stdout);
        }
        std::fflush(stdout);
        return m_run.status;
    }

    const CommandRequest& m_request;
    RunReport m_run;
    std::ofstream m_log;
    char m_letter = 0;
    std::string m_lastBox;
};

}  // namespace

int RunSubcommand(const CommandRequest& request) {
    return SubcommandRun(request).Run();
}
