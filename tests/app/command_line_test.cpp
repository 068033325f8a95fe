/*
 * Checks AnswerCommandLine, which turns an argument list into a decision to run or not, plus an
 * exit status, output, error text, the parsed request and a refusal reason. Table-driven cases
 * cover help and version answers, refusals with exit status 2, option abbreviations, duplicate
 * options, and the Windows-only restart status option. Other tests read the help text for its
 * width and the platform's window toolkit. The last test scans the sources under app and platform
 * for quoted VELM_ variable names and requires both the help text and the manual page to name each
 * one.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"

namespace {

namespace fs = std::filesystem;

// The toolkit the Linux cases use; its name "qt" is what the help line for VELM_UI must show.
const WindowToolkit kQtWindow{"qt", "the Qt window"};

// Calls the two-argument form, which every Linux-side case goes through.
CommandLineAnswer Answer(const std::vector<const char*>& arguments) {
    return AnswerCommandLine(arguments, kQtWindow);
}

struct CommandLineCase {
    const char* name;
    std::vector<const char*> arguments;
    int exitStatus;
    // Only a prefix is compared, so the full help text can change without breaking these cases.
    std::string outputStart;  // empty: nothing on standard output
    std::string error;        // the whole of standard error
};

TEST(CommandLine, AnswersHelpAndVersionAndRefusesAnythingElse) {
    const std::string help = "Usage: velmtool [--help | --version]\n";
    const std::string version = "velmtool " VELM_PROJECT_VERSION "\n";
    // The first request answered wins, and a bad argument before it is refused, so arguments are
    // read left to right and reading stops at the first decision.
    const CommandLineCase cases[] = {
        {"help", {"--help"}, 0, help, ""},
        {"version from the version block", {"--version"}, 0, version, ""},
        {"unambiguous abbreviation of --help", {"--he"}, 0, help, ""},
        {"unambiguous abbreviation of --version", {"--v"}, 0, version, ""},
        {"the first request is answered", {"--version", "--help"}, 0, version, ""},
        {"help before a bad argument", {"--help", "/dev/sr0"}, 0, help, ""},
        {"a device path",
         {"/dev/sr0"},
         2,
         "",
         "velmtool: unknown argument '/dev/sr0' (try --help)\n"},
        {"a bad argument before help",
         {"-x", "--help"},
         2,
         "",
         "velmtool: unknown argument '-x' (try --help)\n"},
        {"a short option", {"-h"}, 2, "", "velmtool: unknown argument '-h' (try --help)\n"},
        {"an option given a value",
         {"--help=all"},
         2,
         "",
         "velmtool: unknown argument '--help=all' (try --help)\n"},
        {"longer than the option",
         {"--helpme"},
         2,
         "",
         "velmtool: unknown argument '--helpme' (try --help)\n"},
        {"two dashes alone", {"--"}, 2, "", "velmtool: unknown argument '--' (try --help)\n"},
        {"an empty argument", {""}, 2, "", "velmtool: unknown argument '' (try --help)\n"},
        {"control characters stay on one line",
         {"a\nb\x1b[2J"},
         2,
         "",
         "velmtool: unknown argument 'a?b?[2J' (try --help)\n"},
        {"a long argument is cut",
         {"0123456789012345678901234567890123456789tail"},
         2,
         "",
         "velmtool: unknown argument '0123456789012345678901234567890123456789...' (try "
         "--help)\n"},
    };
    // Only the first 40 characters of a long argument are echoed: the 44-character case shows its
    // 40 digits followed by "...". Newline and escape each print as "?".
    for (const CommandLineCase& row : cases) {
        SCOPED_TRACE(row.name);
        const CommandLineAnswer answer = Answer(row.arguments);
        EXPECT_FALSE(answer.run);
        EXPECT_EQ(answer.exitStatus, row.exitStatus);
        // starts_with an empty prefix is always true, so the next check is what catches unexpected
        // output.
        EXPECT_TRUE(answer.output.starts_with(row.outputStart)) << answer.output;
        EXPECT_EQ(answer.output.empty(), row.outputStart.empty());
        EXPECT_EQ(answer.error, row.error);
    }
}

TEST(CommandLine, WithoutArgumentsTheProgramRuns) {
    const CommandLineAnswer answer = Answer({});
    EXPECT_TRUE(answer.run);
    EXPECT_TRUE(answer.output.empty());
    EXPECT_TRUE(answer.error.empty());
}

TEST(CommandLine, HelpNamesThePlatformsWindowAsVelmUiCallsIt) {
    const std::string onLinux = Answer({"--help"}).output;
    const std::string onWindows = AnswerCommandLine(std::vector<const char*>{"--help"},
                                                    WindowToolkit{"win32", "the Win32 window"})
                                      .output;
    EXPECT_NE(onLinux.find("  VELM_UI          qt or headless;"), std::string::npos) << onLinux;
    EXPECT_NE(onWindows.find("  VELM_UI          win32 or headless;"), std::string::npos)
        << onWindows;
}

// --restart-status is Windows's alone: deployment tools there read 3010 as "restart
// recommended", where a Linux shell would see 194.
TEST(CommandLine, RestartStatusIsAnUpdateOptionOnWindowsOnly) {
    const WindowToolkit win32{"win32", "the Win32 window"};
    struct Case {
        const char* name;
        std::vector<const char*> arguments;
        bool onWindows;
        int exitStatus;  // when refused
        std::string error;
    };
    const Case cases[] = {
        {"an update on Windows", {"update", "--yes", "--restart-status"}, true, 0, ""},
        {"abbreviated", {"update", "--yes", "--restart"}, true, 0, ""},
        {"a check on Windows",
         {"check", "--restart-status"},
         true,
         2,
         "velmtool: --restart-status is not an option of this subcommand (try --help)\n"},
        {"an update on Linux",
         {"update", "--yes", "--restart-status"},
         false,
         2,
         "velmtool: unknown argument '--restart-status' (try --help)\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const CommandLineAnswer answer =
            AnswerCommandLine(row.arguments, row.onWindows ? win32 : kQtWindow, row.onWindows);
        EXPECT_EQ(answer.run, row.error.empty());
        EXPECT_EQ(answer.exitStatus, row.exitStatus);
        EXPECT_EQ(answer.error, row.error);
        // Even the refused check on Windows must have recorded the flag before refusing, while
        // Linux never sets it.
        EXPECT_EQ(answer.request.restartStatus, row.onWindows);
    }
    const std::string onWindows =
        AnswerCommandLine(std::vector<const char*>{"--help"}, win32, true).output;
    const std::string onLinux = Answer({"--help"}).output;
    EXPECT_NE(onWindows.find("  --restart-status\n"), std::string::npos) << onWindows;
    // The help must name the 3010 exit status on Windows and must not mention the option at all on
    // Linux.
    EXPECT_NE(onWindows.find("  3010  update --restart-status"), std::string::npos) << onWindows;
    EXPECT_EQ(onLinux.find("restart-status"), std::string::npos) << onLinux;
}

// The last of two values would otherwise win unseen: the wrong drive or file rewritten.
TEST(CommandLine, EachOptionIsTakenOnce) {
    // The second occurrence may be abbreviated or use the "=" form; the error still names the
    // first spelling given.
    const std::vector<std::vector<const char*>> givenTwice = {
        {"--drive", "E", "--drive", "F"},
        {"--drive", "E", "--dr", "F"},
        {"--file", "a", "--file=b"},
        {"--log", "a", "--log", "b"},
        {"--record", "a", "--record", "b"},
        {"--json", "--json"},
        {"--quiet", "--qu"},
        {"--yes", "--yes"},
    };
    for (const std::vector<const char*>& options : givenTwice) {
        std::vector<const char*> arguments = {"update"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        // A trailing --yes keeps update's own refusal out of the way, so the duplicate is the only
        // fault; for --yes itself the duplicate supplies it.
        if (std::string(options[0]) != "--yes") {
            arguments.push_back("--yes");
        }
        SCOPED_TRACE(options[0]);
        const CommandLineAnswer answer = Answer(arguments);
        EXPECT_FALSE(answer.run);
        EXPECT_EQ(answer.exitStatus, 2);
        EXPECT_EQ(answer.error,
                  "velmtool: " + std::string(options[0]) + " is given twice (try --help)\n");
    }
}

// A refusal keeps what was read before it: a report is owed once --json and a subcommand were.
TEST(CommandLine, ARefusalTellsWhetherJsonWasRead) {
    struct Case {
        const char* name;
        std::vector<const char*> arguments;
        bool json;
        std::string refusal;
    };
    const Case cases[] = {
        {"--json before", {"check", "--json", "--force"}, true, "unknown argument '--force'"},
        {"--json after", {"check", "--force", "--json"}, false, "unknown argument '--force'"},
        {"refused once the line is read",
         {"update", "--json"},
         true,
         "update rewrites the drive's firmware only when told --yes"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const CommandLineAnswer answer = Answer(row.arguments);
        EXPECT_FALSE(answer.run);
        EXPECT_EQ(answer.request.json, row.json);
        // In every case the subcommand has been read before the refusal.
        EXPECT_NE(answer.request.command, Subcommand::None);
        EXPECT_EQ(answer.refusal, row.refusal);
    }
}

TEST(CommandLine, HelpFitsATerminalOfEightyColumns) {
    std::istringstream help(Answer({"--help"}).output);
    for (std::string line; std::getline(help, line);) {
        // getline drops the newline, so 80 visible characters are allowed.
        EXPECT_LE(line.size(), 80u) << line;
    }
}

// Every VELM_ variable that the program's code reads, found in its sources.
std::set<std::string> VariablesTheProgramReads(const fs::path& sourceRoot) {
    // Matches only quoted string literals made of capitals and underscores after VELM_; group 1
    // holds the name without its quotes.
    const std::regex name("\"(VELM_[A-Z_]+)\"");
    std::set<std::string> names;
    for (const char* folder : {"app", "platform"}) {
        for (const auto& entry : fs::recursive_directory_iterator(sourceRoot / folder)) {
            const std::string text = testsupport::ReadWholeFile(entry.path());
            for (auto match = std::sregex_iterator(text.begin(), text.end(), name);
                 match != std::sregex_iterator(); ++match) {
                names.insert((*match)[1]);
            }
        }
    }
    return names;
}

TEST(CommandLine, HelpAndManualPageNameEveryVariableTheProgramReads) {
    const fs::path sourceRoot = VELM_SOURCE_DIR;
    const std::set<std::string> variables = VariablesTheProgramReads(sourceRoot);
    // A scan that found no names would let the loop below pass with nothing checked; this known
    // name proves the scan worked.
    ASSERT_TRUE(variables.contains("VELM_DRIVES"));
    const std::string help = Answer({"--help"}).output;
    const std::string manual = testsupport::ReadWholeFile(sourceRoot / "doc" / "velmtool.1");
    for (const std::string& variable : variables) {
        // Checks plain substrings, so a name appearing anywhere in the help or the manual page
        // satisfies the test.
        EXPECT_NE(help.find(variable), std::string::npos) << variable;
        EXPECT_NE(manual.find(variable), std::string::npos) << variable;
    }
}

}  // namespace
