#pragma once
// velmtool's command line. Without arguments the dialog opens as always; the subcommands list,
// check and update run the same dialog without a person (app/command_run.h); --help and
// --version are answered before anything opens.

#include <span>
#include <string>

#include "app/toolkit_choice.h"

enum class Subcommand { None, List, Check, Update };

// What a subcommand was asked to do; every field but command is empty or false when not given.
struct CommandRequest {
    Subcommand command = Subcommand::None;
    std::string drive;       // --drive: a letter, a device path, sim:PROFILE.json or replay:FILE
    std::string file;        // --file: the firmware file instead of the folder's newest
    std::string logPath;     // --log: a file that receives the log's text
    std::string recordPath;  // --record: a file that receives the recording (VELM_TRACE's)
    bool json = false;       // --json: one JSON object on standard output at the end
    bool yes = false;        // --yes: update without a question
    bool quiet = false;      // --quiet: no progress on standard error
    bool restartStatus = false;  // --restart-status (Windows): updated and verified exits 3010
    std::string sha256;          // --sha256: the firmware file's, 64 lower-case hex digits
    std::string kernelSha256;    // --kernel-sha256: the kernel file's likewise
    bool allowBattery = false;   // --allow-battery: update on battery power too
};

struct CommandLineAnswer {
    bool run = true;      // the dialog or the subcommand runs
    int exitStatus = 0;   // the program's status when it does not run
    std::string output;   // for standard output
    std::string error;    // one line for standard error
    std::string refusal;  // a refusal's reason, without the program's name: the report's message
    // What was read: the whole request when it runs; for a refusal, up to the argument refused
    // (its json and command say whether a report is owed).
    CommandRequest request;
};

// Answers the arguments after the program's name. The first --help or --version (or an
// unambiguous abbreviation of any long option, as GNU programs take them) is answered; a bad
// argument before it, an option given twice, an option the subcommand does not take, a missing
// value or an update without --yes is refused with status 2. The help names the platform's window
// as VELM_UI calls it. --restart-status is an option, and in the help, only where restartStatus
// says the platform offers it (Windows).
CommandLineAnswer AnswerCommandLine(std::span<const char* const> arguments,
                                    const WindowToolkit& window, bool restartStatus = false);
