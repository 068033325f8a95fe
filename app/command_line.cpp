#include "app/command_line.h"

#include <string_view>

#include "platform/resources.h"
#include "resources/resource_table.h"

namespace {

constexpr int EXIT_BAD_ARGUMENT = 2;
constexpr std::size_t kLongestQuote = 40;

constexpr const char* kHelpStart =
    "Usage: velmtool [--help | --version]\n"
    "Rewrites the firmware of a Halvern MRX-270 DVD-RW drive. Start it in the folder\n"
    "that holds the firmware files (Q47??1*.*), pick the drive and the file, and\n"
    "press Start; without a display the dialog is drawn in the terminal.\n"
    "\n"
    "Options:\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Environment:\n"
    "  VELM_DRIVES      drive letters, comma-separated: E=DEVICE (a real drive, such\n"
    "                   as /dev/sr0) or E=sim:PROFILE.json (a simulated drive);\n"
    "                   unset: every drive the system has; empty: no drive\n";

constexpr const char* kHelpEnd =
    " or headless; unset: the window where a display can be\n"
    "                   reached, the terminal elsewhere\n"
    "  VELM_SCRIPT      headless: a file of the person's actions (select N,\n"
    "                   open PATH, start, ok, cancel, about, wait, close); unset:\n"
    "                   standard input\n"
    "  VELM_TRANSCRIPT  headless: a file that receives what appears on screen (JSON\n"
    "                   Lines)\n"
    "  VELM_TRACE       a file that receives every drive command (JSON Lines)\n"
    "  VELM_CLOCK       real, or virtual (waits take no time); unset: real\n"
    "  LC_ALL, LC_MESSAGES, LC_CTYPE, LANG\n"
    "                   Japanese texts where the language starts with \"ja\"\n"
    "\n"
    "Exit status: 0 when the dialog is closed, 2 for a bad argument or setting.\n"
    "The drive's messages are explained in README.TXT; see also velmtool(1).\n";

// "--he" asks for --help: a GNU long option may be shortened while it stays unambiguous.
bool Abbreviates(std::string_view argument, std::string_view option) {
    return argument.size() > 2 && argument.size() <= option.size() &&
           option.substr(0, argument.size()) == argument;
}

// The argument as it can be shown on one line: control bytes become '?', a long one is cut.
std::string Quoted(std::string_view argument) {
    std::string shown;
    for (const char byte : argument.substr(0, kLongestQuote)) {
        shown += static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F ? '?' : byte;
    }
    return "'" + shown + (argument.size() > kLongestQuote ? "...'" : "'");
}

std::string VersionLine() {
    const platform::WORD* version = ProgramResources().version->productVersion;
    return "velmtool " + std::to_string(version[0]) + "." + std::to_string(version[1]) + "." +
           std::to_string(version[2]) + "." + std::to_string(version[3]) + "\n";
}

}  // namespace

CommandLineAnswer AnswerCommandLine(std::span<const char* const> arguments,
                                    const WindowToolkit& window) {
    for (const char* argument : arguments) {
        const std::string_view text = argument != nullptr ? argument : "";
        if (Abbreviates(text, "--help")) {
            const std::string help =
                std::string(kHelpStart) + "  VELM_UI          " + window.name + kHelpEnd;
            return {.run = false, .exitStatus = 0, .output = help, .error = ""};
        }
        if (Abbreviates(text, "--version")) {
            return {.run = false, .exitStatus = 0, .output = VersionLine(), .error = ""};
        }
        return {.run = false,
                .exitStatus = EXIT_BAD_ARGUMENT,
                .output = "",
                .error = "velmtool: unknown argument " + Quoted(text) + " (try --help)\n"};
    }
    return {};
}
