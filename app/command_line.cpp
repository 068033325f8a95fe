/*
 * Reads the program's arguments in two passes. The first pass takes each argument as a subcommand
 * word or a long option, exact or abbreviated, with its value after '=' or in the next argument;
 * it refuses duplicates, empty values and malformed hashes, and answers --help or --version as
 * soon as one is met. The second pass checks each option against the subcommand finally named, so
 * options may come before it. An update without --yes is refused last. A refusal carries what was
 * read so far, so the caller can still see whether a JSON report is owed. The help text is
 * assembled from fixed pieces around the file pattern, the window's name and the Windows-only
 * parts.
 */
#include "app/command_line.h"

#include <array>
#include <optional>
#include <string_view>

#include "app/exit_status.h"
#include "app/program_version.h"
#include "base/short_quote.h"
#include "transport/drive_protocol.h"

namespace {

// The length handed to ShortQuote for arguments echoed in a refusal, so one refusal stays one
// line.
constexpr std::size_t kLongestQuote = 40;

// Ends in the middle of a sentence: the firmware file pattern is spliced in after it, and
// kHelpStart goes on from there.
constexpr const char* kUsage =
    "Usage: velmtool [--help | --version]\n"
    "       velmtool list [--json] [--record FILE]\n"
    "       velmtool check [--drive D] [--file PATH] [--sha256 HEX]\n"
    "                      [--kernel-sha256 HEX] [--json] [--record FILE]\n"
    "       velmtool update --yes [--drive D] [--file PATH] [--sha256 HEX]\n"
    "                             [--kernel-sha256 HEX] [--allow-battery] [--json]\n"
    "                             [--log FILE] [--quiet] [--record FILE]\n"
    "Rewrites the firmware of a Halvern MRX-270 DVD-RW drive. Start it in the folder\n"
    "that holds the firmware files (";

constexpr const char* kHelpStart =
    "), pick the drive and the file, and\n"
    "press Start; without a display the dialog is drawn in the terminal.\n"
    "\n"
    "Subcommands (no dialog, no question; text for a person, the summary included,\n"
    "on standard error; standard output holds --json's report and nothing else):\n"
    "  list         the supported drives: letter, device, vendor, product, edition,\n"
    "               revision; nothing is written\n"
    "  check        every step of an update up to, never including, the first\n"
    "               command that changes the drive; says what an update would do\n"
    "  update       updates one drive unattended; progress on standard error\n"
    "\n"
    "Options (each at most once):\n"
    "  --drive D    the drive: a letter (E), a device (/dev/sr0, \\\\.\\E:),\n"
    "               sim:PROFILE.json or replay:FILE (a recording's drive; FILE#E\n"
    "               picks drive E of several); a device, profile or recording is\n"
    "               the only drive, on letter D\n"
    "  --file PATH  the firmware file; default: the folder's newest, as the dialog\n"
    "  --sha256 HEX the firmware file's published SHA-256 (64 hex digits): a file\n"
    "               with another is refused (status 4, checksum); every report\n"
    "               names the file's own (file.sha256)\n"
    "  --kernel-sha256 HEX\n"
    "               the same for the kernel file, where the drive needs its kernel\n"
    "               part written first\n"
    "  --allow-battery\n"
    "               update on battery power too (refused otherwise, status 4,\n"
    "               battery; check warns)\n"
    "  --json       one JSON object on standard output at the end (its schema:\n"
    "               velmtool-report.schema.json); a drive or firmware file the\n"
    "               system refused carries the system's error code and text\n"
    "               (system_error); an argument refused after --json and the\n"
    "               subcommand were read gets one too (result usage)\n"
    "  --yes        update without asking (update refuses to run without it)\n"
    "  --log FILE   keep the log's text in FILE\n"
    "  --quiet      no progress on standard error\n"
    "  --record FILE\n"
    "               record every drive command in FILE (in place of VELM_TRACE),\n"
    "               for a bug report or a replay (replay:FILE)\n";

// Windows only: deployment tools there read 3010 as "done, restart recommended".
constexpr const char* kHelpRestartOption =
    "  --restart-status\n"
    "               update: exit 3010 instead of 0 when updated and verified, as\n"
    "               deployment tools read \"restart recommended\"\n";

// Ends just before the VELM_UI line. Its label is added at run time, followed by the window's
// name, and kHelpEnd continues that same line.
constexpr const char* kHelpOptionsEnd =
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Environment:\n"
    "  VELM_DRIVES      drive letters, comma-separated: E=DEVICE (a real drive, such\n"
    "                   as /dev/sr0), E=sim:PROFILE.json (a simulated drive) or\n"
    "                   E=replay:FILE[#LETTER] (a recording's drive); unset: every\n"
    "                   drive the system has; empty: no drive\n";

constexpr const char* kHelpEnd =
    " or headless; unset: the window where a display can be\n"
    "                   reached, the terminal elsewhere\n"
    "  VELM_SCRIPT      headless: a file of the person's actions (select N,\n"
    "                   open PATH, start, ok, cancel, about, wait, close); unset:\n"
    "                   standard input\n"
    "  VELM_TRANSCRIPT  headless: a file that receives what appears on screen (JSON\n"
    "                   Lines); the subcommands show no dialog and write none\n"
    "  VELM_TRACE       a file that receives every drive command (JSON Lines, a\n"
    "                   recording: doc/RECORDING.md)\n"
    "  VELM_CLOCK       real, or virtual (waits take no time; simulated and\n"
    "                   replayed drives only); unset: real\n"
    "  LC_ALL, LC_MESSAGES, LC_CTYPE, LANG\n"
    "                   Japanese texts where the language starts with \"ja\"\n"
    "\n"
    "Exit status (the same on Linux and Windows):\n"
    "  0  update: updated and verified (the drive reads back the file's version);\n"
    "     check: an update would go ahead; list: a supported drive was listed;\n"
    "     the dialog: always, when it is closed\n"
    "  1  failed after the writing began: the drive needs attention\n"
    "  2  bad argument or setting, an option given twice, or update without --yes\n"
    "  3  nothing to do: the drive already holds the file's version\n"
    "  4  refused before anything was written (disc, downgrade, hardware, edition,\n"
    "     firmware file missing, short, of the wrong kind or unreadable, a SHA-256\n"
    "     other than --sha256's, battery power without --allow-battery)\n"
    "  5  no supported drive, or the drive --drive names is not there or cannot be\n"
    "     opened\n"
    "  6  updated, but the drive reports a revision other than the file's and other\n"
    "     than its old one\n"
    "  7  the drive is being updated by another program\n";

// Joined in only where restartStatus is set, like kHelpRestartOption.
constexpr const char* kHelpRestartStatus =
    "  3010  update --restart-status: updated and verified, restart recommended\n";

constexpr const char* kHelpStatusesEnd =
    "A check of several drives exits with the most severe of their statuses, in the\n"
    "order 2, 5, 7, 4, 0, 3.\n"
    "A stop signal (Ctrl-C, SIGTERM, SIGHUP) during an update's write waits for its\n"
    "end; the log and report are written, naming it (stop_request), and the status\n"
    "is the update's own. Before the write, it ends velmtool as the signal would.\n"
    "The drive's messages are explained in README.TXT; see also velmtool(1).\n";

// A long option: its name, whether it takes a value, the subcommands that take it.
struct OptionRule {
    std::string_view name;
    bool takesValue;
    std::array<bool, 4> takenBy;  // indexed by Subcommand
};

// The order matters twice. It is the order in which FindOption tries exact and prefix matches, and
// each rule's index here is also its slot in AnswerCommandLine's given array. The takenBy columns
// follow Subcommand (None, List, Check, Update). So --help and --version are taken everywhere,
// --json needs some subcommand, and --yes is taken by update alone.
constexpr std::array<OptionRule, 13> kOptions = {{
    {"--help", false, {true, true, true, true}},
    {"--version", false, {true, true, true, true}},
    {"--drive", true, {false, false, true, true}},
    {"--file", true, {false, false, true, true}},
    {"--json", false, {false, true, true, true}},
    {"--yes", false, {false, false, false, true}},
    {"--log", true, {false, false, false, true}},
    {"--quiet", false, {false, false, false, true}},
    {"--restart-status", false, {false, false, false, true}},
    {"--record", true, {false, true, true, true}},
    {"--sha256", true, {false, false, true, true}},
    {"--kernel-sha256", true, {false, false, true, true}},
    {"--allow-battery", false, {false, false, false, true}},
}};

// The argument as it can be shown on one line.
std::string Quoted(std::string_view argument) {
    // Wraps the shortened argument in single quotes, so a refusal shows where it begins and ends
    // even when it is empty or holds spaces.
    return "'" + base::ShortQuote(argument, kLongestQuote) + "'";
}

// The option that name spells or unambiguously abbreviates ("--he" for --help), as GNU programs
// take them; none for anything else.
const OptionRule* FindOption(std::string_view name) {
    // An exact name wins even when it is also the prefix of another. Otherwise exactly one option
    // must start with the text: '--ver' gives --version, and '--k' gives --kernel-sha256. '--re'
    // starts both --restart-status and --record, so it gives none, and the caller then refuses it
    // as an unknown argument.
    const OptionRule* found = nullptr;
    // A bare '--' and words without the double dash are no option. The caller then tries them as a
    // subcommand word.
    if (name.size() <= 2 || !name.starts_with("--")) {
        return nullptr;
    }
    for (const OptionRule& option : kOptions) {
        if (option.name == name) {
            return &option;
        }
        if (option.name.starts_with(name)) {
            if (found != nullptr) {
                return nullptr;
            }
            found = &option;
        }
    }
    return found;
}

// Only these exact lower-case words are subcommands; unlike options, they cannot be abbreviated.
std::optional<Subcommand> SubcommandNamed(std::string_view word) {
    if (word == "list") {
        return Subcommand::List;
    }
    if (word == "check") {
        return Subcommand::Check;
    }
    if (word == "update") {
        return Subcommand::Update;
    }
    return std::nullopt;
}

// Every refusal takes the usage status. error is the line for standard error with the program's
// prefix and the hint, refusal is the same reason alone for a report, and request is what had been
// read before the refused argument.
CommandLineAnswer Refusal(const std::string& line, const CommandRequest& request) {
    return {.run = false,
            .exitStatus = EXIT_USAGE,
            .output = "",
            .error = "velmtool: " + line + " (try --help)\n",
            .refusal = line,
            .request = request};
}

// A SHA-256 as 64 lower-case hex digits, or none when text is not one.
std::optional<std::string> Sha256Digits(std::string_view text) {
    // Either case is accepted and upper-case letters are lowered, so the value compares with a
    // lower-case digest. Empty text, a byte that is not hex, or any count other than 64, such as
    // 63 digits, yields none.
    constexpr std::size_t kDigits = 64;
    std::string digits;
    for (const char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) {
            return std::nullopt;
        }
        // For example 'C' becomes 'c'; digits and lower-case letters pass unchanged.
        digits += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    }
    return digits.size() == kDigits ? std::optional(digits) : std::nullopt;
}

// Flags ignore value, which is empty for them. --help and --version never reach here, because they
// are answered as soon as they are read.
void SetOption(CommandRequest& request, std::string_view name, const std::string& value) {
    if (name == "--drive") {
        request.drive = value;
    } else if (name == "--file") {
        request.file = value;
    } else if (name == "--log") {
        request.logPath = value;
    } else if (name == "--record") {
        request.recordPath = value;
    } else if (name == "--json") {
        request.json = true;
    } else if (name == "--yes") {
        request.yes = true;
    } else if (name == "--quiet") {
        request.quiet = true;
    } else if (name == "--restart-status") {
        request.restartStatus = true;
    } else if (name == "--sha256") {
        request.sha256 = value;
    } else if (name == "--kernel-sha256") {
        request.kernelSha256 = value;
    } else if (name == "--allow-battery") {
        request.allowBattery = true;
    }
}

}  // namespace

CommandLineAnswer AnswerCommandLine(std::span<const char* const> arguments,
                                    const WindowToolkit& window, bool restartStatus) {
    CommandRequest request;
    // The last of two values would win unseen: an update of the wrong drive or file.
    std::array<bool, kOptions.size()> given{};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // A null argument is read as empty text. That is neither an option nor a subcommand, so it
        // is refused as unknown.
        const std::string_view text = arguments[i] != nullptr ? arguments[i] : "";
        // Only the text before the first '=' is looked up, so '--file=a=b' gives --file the value
        // 'a=b'.
        const std::size_t equals = text.find('=');
        const std::string_view name = text.substr(0, equals);
        const OptionRule* option = FindOption(name);
        // Hides the option, and any abbreviation that resolved to it such as '--rest', where the
        // platform lacks it. The argument then falls through to the unknown-argument refusal.
        if (option != nullptr && option->name == "--restart-status" && !restartStatus) {
            option = nullptr;  // a Windows option: unknown elsewhere
        }
        if (option == nullptr) {
            const std::optional<Subcommand> command = SubcommandNamed(text);
            // A second subcommand word, as in 'check list', is refused like a word that is no
            // subcommand at all.
            if (!command || request.command != Subcommand::None) {
                return Refusal("unknown argument " + Quoted(text), request);
            }
            request.command = *command;
            continue;
        }
        // Flags take no '=': '--json=1' is refused as an unknown argument.
        if (equals != std::string_view::npos && !option->takesValue) {
            return Refusal("unknown argument " + Quoted(text), request);
        }
        // --help is answered only when every argument before it passed, and the arguments after it
        // are never read. The answer carries an empty request, so no report is owed.
        if (option->name == "--help") {
            const std::string help = std::string(kUsage) + protocol::NORMAL_FILE_PATTERN +
                                     kHelpStart + (restartStatus ? kHelpRestartOption : "") +
                                     kHelpOptionsEnd + "  VELM_UI          " + window.name +
                                     kHelpEnd + (restartStatus ? kHelpRestartStatus : "") +
                                     kHelpStatusesEnd;
            return {.run = false,
                    .exitStatus = 0,
                    .output = help,
                    .error = "",
                    .refusal = "",
                    .request = {}};
        }
        if (option->name == "--version") {
            return {.run = false,
                    .exitStatus = 0,
                    .output = "velmtool " + VersionText() + "\n",
                    .error = "",
                    .refusal = "",
                    .request = {}};
        }
        std::string value;
        // Without '=', the next argument is taken whatever it looks like: 'check --file --json'
        // makes '--json' the file's name.
        if (option->takesValue) {
            if (equals != std::string_view::npos) {
                value = text.substr(equals + 1);
            } else if (i + 1 < arguments.size() && arguments[i + 1] != nullptr) {
                value = arguments[++i];
            } else {
                return Refusal(std::string(option->name) + " needs a value", request);
            }
            // '--file=' and an empty next argument are refused just like a missing one.
            if (value.empty()) {
                return Refusal(std::string(option->name) + " needs a value", request);
            }
        }
        // The rule's index in kOptions selects its given flag. An abbreviation resolves to the
        // same rule, so '--dr E --drive F' is refused as given twice.
        bool& seen = given[static_cast<std::size_t>(option - kOptions.data())];
        if (seen) {
            return Refusal(std::string(option->name) + " is given twice", request);
        }
        seen = true;
        // This suffix catches both --sha256 and --kernel-sha256. The value kept is the normalized
        // lower-case form.
        if (option->name.ends_with("sha256")) {
            const std::optional<std::string> digits = Sha256Digits(value);
            if (!digits) {
                return Refusal(std::string(option->name) + " " + Quoted(value) +
                                   ": a SHA-256 is 64 hexadecimal digits",
                               request);
            }
            value = *digits;
        }
        SetOption(request, option->name, value);
        // Which subcommand takes it is judged once the whole line is read: options may come first.
    }
    // The second pass re-finds each option the same way the first did. It only tests whether the
    // final subcommand takes the option, since values were already stored.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view text = arguments[i] != nullptr ? arguments[i] : "";
        const OptionRule* option = FindOption(text.substr(0, text.find('=')));
        if (option == nullptr) {
            continue;
        }
        // takenBy is indexed by the enum's value. With no subcommand, any option reaching here
        // gets the subcommand hint: '--json' alone yields '--json needs a subcommand'.
        if (!option->takenBy[static_cast<std::size_t>(request.command)]) {
            return Refusal(request.command == Subcommand::None
                               ? std::string(option->name) + " needs a subcommand"
                               : std::string(option->name) + " is not an option of this subcommand",
                           request);
        }
        // Skips a value taken from the next argument. In 'list --record --yes' the file is named
        // '--yes', and without this skip that value would be refused as an option list does not
        // take.
        if (option->takesValue && text.find('=') == std::string_view::npos) {
            ++i;
        }
    }
    // Tested after both passes, so a misplaced or repeated option is reported before the missing
    // --yes.
    if (request.command == Subcommand::Update && !request.yes) {
        return Refusal("update rewrites the drive's firmware only when told --yes", request);
    }
    // Only here does run become true, with the whole request read.
    return {
        .run = true, .exitStatus = 0, .output = "", .error = "", .refusal = "", .request = request};
}
