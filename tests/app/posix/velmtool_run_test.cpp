/*
 * Runs velmtool as a child process through the test support runner. Each run feeds it a script of
 * user actions and reads back a transcript of what its windows showed, along with its exit status,
 * standard output and standard error. The fixture builds each run's options from the script, a
 * canonical working folder and a comma-joined drive map; AddDrive must come before Options, since
 * Options copies the map as it stands. The tests cover the opening dialog, the about box reached
 * by system commands, command-line answers, the language chosen by locale variables, refused
 * configuration and script mistakes. A FindLine result equal to lines.size() is treated as "not
 * found".
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FindLine;
using testsupport::MainDialogOpening;
using testsupport::ProgramOptions;
using testsupport::ProgramRun;
using testsupport::TempFolder;
using testsupport::TranscriptLines;

// The whole English attention block, its lines joined by CRLF pairs as the log control receives
// them. The first test expects it on the fifth "text 1005" line, once every piece has been
// appended.
const std::string kAttentionEnglish =
    "                        [ATTENTION]"
    "\r\nDo not turn off/reset computer and drive during update."
    "\r\n\r\nClose all other applications."
    "\r\n\r\nClose all other windows."
    "\r\n\r\nRemove disc from drive.";

// Each test gets its own temporary folder. The drive map starts empty, so a test that never calls
// AddDrive runs the program with no drives.
class VelmtoolRun : public testing::Test {
  protected:
    // The drive map is copied here, so a drive added after this call is not seen by the returned
    // options. The working directory is Folder(), which is canonical, so paths the program reports
    // match expectations built from Folder().
    ProgramOptions Options(const std::string& script) const {
        ProgramOptions options;
        options.program = testsupport::VelmtoolPath();
        options.workingDirectory = Folder();
        options.script = script;
        options.drives = m_drives;
        return options;
    }
    fs::path Folder() const { return fs::canonical(m_folder.Path()); }
    void AddDrive(const std::string& letter, const nlohmann::json& profile) {
        // Items are joined by commas, with none before the first. Adding D and then E gives
        // "D=<profile path>,E=<profile path>", and each profile is written as drive_<letter>.json
        // in the folder.
        m_drives += (m_drives.empty() ? "" : ",") + AddedDrive(letter, profile);
    }
    // A drive map item for a simulated drive on letter, its profile written to the folder.
    std::string AddedDrive(const std::string& letter,
                           const nlohmann::json& profile = nlohmann::json::object()) {
        return letter + "=" +
               testsupport::WriteSimProfile(m_folder, "drive_" + letter + ".json", profile);
    }

    TempFolder m_folder{"velmtool_run"};
    // A comma-separated map of letter=profile items, handed to each run as options.drives.
    std::string m_drives;
};

TEST_F(VelmtoolRun, StartsOnASimulatedDriveAndClosesWithStatusZero) {
    AddDrive("D", {{"revision", "1.20"}});
    m_folder.Write("Q47AB1CD.128", "firmware");
    // The firmware file is named to the Q47 pattern, so the program finds it at start-up and the
    // opening lines name it.
    const ProgramRun run = RunProgram(Options("close\n"));
    EXPECT_EQ(run.exitStatus, 0) << run.Ending();
    const std::vector<std::string> lines = TranscriptLines(run.transcript);
    const std::vector<std::string> expected = MainDialogOpening(Folder() / "Q47AB1CD.128");
    // The opening is followed by five attention lines (firstLog to firstLog + 4) and the end line,
    // hence expected.size() + 6. This ASSERT also keeps the .at() calls below in range.
    ASSERT_GE(lines.size(), expected.size() + 6) << run.standardError;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
    // The attention block is the first log text, built up one catalog text at a time.
    const std::size_t firstLog = FindLine(lines, "text 1005");
    EXPECT_EQ(firstLog, expected.size());
    // The first piece is the heading alone; each of the next lines adds one section, so the fourth
    // line after it holds the whole block.
    EXPECT_EQ(lines.at(firstLog), "text 1005                         [ATTENTION]");
    EXPECT_EQ(lines.at(firstLog + 4), "text 1005 " + kAttentionEnglish);
    EXPECT_EQ(lines.back(), "end 102 2");
}

// With no drives, the list is still reset, but nothing is selected and no text 1008 line appears.
// The path field shows the prompt because the empty folder holds no firmware file.
TEST_F(VelmtoolRun, WithoutADriveTheDialogOpensWithAnEmptyList) {
    const ProgramRun run = RunProgram(Options("close\n"));
    EXPECT_EQ(run.exitStatus, 0) << run.Ending();
    const std::vector<std::string> lines = TranscriptLines(run.transcript);
    EXPECT_NE(FindLine(lines, "list reset"), lines.size());
    EXPECT_EQ(FindLine(lines, "list select"), lines.size());
    EXPECT_EQ(FindLine(lines, "text 1008"), lines.size());
    EXPECT_NE(FindLine(lines, "text 1002 Select firmware file to update"), lines.size());
    EXPECT_EQ(lines.back(), "end 102 2");
}

TEST_F(VelmtoolRun, SystemCommandsOpenTheAboutBoxFrom16To31) {
    struct Case {
        const char* script;
        int aboutBoxes;
    };
    // System commands 16 and 31 open the box, while 15 and 32 do not, so the range is inclusive at
    // both ends. In the third row, 16 and about together open it twice.
    const Case cases[] = {
        {"about\nclose\n", 1},
        {"syscommand 31\nsyscommand 32\nsyscommand 15\nclose\n", 1},
        {"syscommand 16\nabout\nclose\n", 2},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.script);
        const ProgramRun run = RunProgram(Options(row.script));
        EXPECT_EQ(run.exitStatus, 0) << run.Ending();
        const std::vector<std::string> lines = TranscriptLines(run.transcript);
        int opened = 0;
        // Every "dialog 100" line is counted, and the line right after it must be that box's end.
        // This shows each about box was answered before anything else reached the transcript.
        for (std::size_t i = FindLine(lines, "dialog 100"); i < lines.size();
             i = FindLine(lines, "dialog 100", i + 1)) {
            ++opened;
            ASSERT_LT(i + 1, lines.size());
            EXPECT_TRUE(lines[i + 1].starts_with("end 100 ")) << lines[i + 1];
        }
        EXPECT_EQ(opened, row.aboutBoxes);
        EXPECT_EQ(lines.back(), "end 102 2");
    }
}

struct CommandLineRunCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitStatus;
    std::string standardOutput;
    std::string standardError;
};

// Help, the version and a refused argument all end the program before anything opens: no
// dialog, no drive, no trace file, whatever the settings say.
TEST_F(VelmtoolRun, CommandLineIsAnsweredBeforeAnythingOpens) {
    // The third row shows a refused argument wins even when --version follows it: status 2 and
    // nothing on standard output.
    const CommandLineRunCase cases[] = {
        {"version", {"--version"}, 0, "velmtool " VELM_PROJECT_VERSION "\n", ""},
        {"a refused argument",
         {"/dev/sr0"},
         2,
         "",
         "velmtool: unknown argument '/dev/sr0' (try --help)\n"},
        {"a refused argument before a good one",
         {"-x", "--version"},
         2,
         "",
         "velmtool: unknown argument '-x' (try --help)\n"},
    };
    // A drive and a trace path are both set, so a run that went on past the command line would
    // leave transcript lines or a trace file; the last two checks show neither appears.
    AddDrive("D", {{"revision", "1.20"}});
    for (const CommandLineRunCase& row : cases) {
        SCOPED_TRACE(row.name);
        ProgramOptions options = Options("close\n");
        options.arguments = row.arguments;
        options.environment = {{"VELM_TRACE", (Folder() / "trace.jsonl").string()}};
        const ProgramRun run = RunProgram(options);
        EXPECT_EQ(run.exitStatus, row.exitStatus);
        EXPECT_EQ(run.standardOutput, row.standardOutput);
        EXPECT_EQ(run.standardError, row.standardError);
        EXPECT_TRUE(run.transcript.empty());
        EXPECT_FALSE(fs::exists(Folder() / "trace.jsonl"));
    }
}

TEST_F(VelmtoolRun, HelpNamesTheVariablesAndEndsWithStatusZero) {
    ProgramOptions options = Options("close\n");
    options.arguments = {"--help"};
    const ProgramRun run = RunProgram(options);
    EXPECT_EQ(run.exitStatus, 0);
    // Help goes to standard output with status 0, unlike a refused argument, which writes to
    // standard error with status 2.
    EXPECT_TRUE(run.standardOutput.starts_with("Usage: velmtool")) << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("VELM_DRIVES"), std::string::npos);
    EXPECT_EQ(run.standardError, "");
    EXPECT_TRUE(run.transcript.empty());
}

struct LanguageCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string menuItem;    // catalog 101
    std::string emptyPath;   // catalog 104, shown when no firmware file is found
    std::string failureBox;  // the literal texts of a file that cannot be opened
};

// LC_MESSAGES chooses the catalog texts (menu item, prompt), while LC_CTYPE chooses the literals
// held in the code (the failure box). The third row shows this by setting the two to different
// languages.
TEST_F(VelmtoolRun, CatalogFollowsMessagesAndLiteralsFollowTheCodePage) {
    const LanguageCase cases[] = {
        {"English",
         {{"LANG", "C"}},
         "menu 16 velmtool version(&A)...",
         "text 1002 Select firmware file to update",
         "box Error|File abcdefgh.128 open failure|0|1"},
        {"Japanese",
         {{"LANG", "ja_JP.UTF-8"}},
         "menu 16 velmtool のﾊﾞｰｼﾞｮﾝ情報(&A)...",
         "text 1002 ファームウェアファイルを選択してください",
         "box ファイルオープンエラー|ファームウェアファイル：abcdefgh.128を開くことができませんでし"
         "た．|0|1"},
        {"English catalog, Japanese literals",
         {{"LC_MESSAGES", "C"}, {"LC_CTYPE", "ja_JP.UTF-8"}},
         "menu 16 velmtool version(&A)...",
         "text 1002 Select firmware file to update",
         "box ファイルオープンエラー|ファームウェアファイル：abcdefgh.128を開くことができませんでし"
         "た．|0|1"},
    };
    for (const LanguageCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The folder does not exist, so the open fails and the failure box appears. The box names
        // only the path's last 12 bytes, abcdefgh.128, not Q47abcdefgh.128.
        ProgramOptions options = Options("open /no/such/folder/Q47abcdefgh.128\nclose\n");
        options.environment = row.environment;
        const ProgramRun run = RunProgram(options);
        EXPECT_EQ(run.exitStatus, 0) << run.Ending();
        const std::vector<std::string> lines = TranscriptLines(run.transcript);
        EXPECT_NE(FindLine(lines, row.menuItem), lines.size());
        EXPECT_NE(FindLine(lines, row.emptyPath), lines.size());
        EXPECT_NE(FindLine(lines, row.failureBox), lines.size());
    }
}

TEST_F(VelmtoolRun, JapaneseAttentionBlock) {
    ProgramOptions options = Options("close\n");
    options.environment = {{"LANG", "ja_JP.UTF-8"}};
    const ProgramRun run = RunProgram(options);
    const std::vector<std::string> lines = TranscriptLines(run.transcript);
    const std::size_t firstLog = FindLine(lines, "text 1005");
    // Guards the firstLog + 4 index; FindLine returns lines.size() when no attention line exists.
    ASSERT_LT(firstLog + 4, lines.size());
    EXPECT_EQ(lines[firstLog + 4],
              "text 1005                                     【ご使用の前に】"
              "\r\n・ファームウェアの書き換え中は電源を切らないで下さい．"
              "\r\n\r\n・他のアプリケーションを全て終了させてください．"
              "\r\n\r\n・全てのWindowを閉じてください．"
              "\r\n\r\n・ファームウェアの書き換えを行う前にディスクを取り出してください．");
}

struct BadConfigurationCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string drives;
    std::string errorStart;
};

// Each refusal gives status 2, exactly one line on standard error beginning with "velmtool:" and
// the setting's name, and no transcript.
TEST_F(VelmtoolRun, BadConfigurationEndsWithOneLineAndStatusTwo) {
    const BadConfigurationCase cases[] = {
        {"unknown toolkit",
         {{"VELM_UI", "curses"}},
         "",
         "velmtool: VELM_UI: unknown toolkit 'curses'"},
        {"malformed drive map", {}, "D", "velmtool: VELM_DRIVES"},
        {"unknown clock", {{"VELM_CLOCK", "sundial"}}, "", "velmtool: VELM_CLOCK"},
        // Virtual waits would skip a real drive's restart waits; a simulated drive beside it
        // changes nothing.
        {"virtual clock with a real drive",
         {},
         "D=" + m_folder.Write("sr0", "").string() + "," + AddedDrive("E"),
         "velmtool: VELM_CLOCK: virtual time is for simulated and replayed drives only, and "
         "drive D is a real one"},
    };
    for (const BadConfigurationCase& row : cases) {
        SCOPED_TRACE(row.name);
        ProgramOptions options = Options("close\n");
        options.environment = row.environment;
        // This replaces the fixture's map; the rows with "" run with no drives at all.
        options.drives = row.drives;
        const ProgramRun run = RunProgram(options);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_TRUE(run.standardError.starts_with(row.errorStart)) << run.standardError;
        // Counting newlines proves the message is exactly one line.
        EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1)
            << run.standardError;
        EXPECT_TRUE(run.transcript.empty());
    }
}

}  // namespace

// Two kinds of script mistake appear here. Harmless actions are reported with their script line
// and skipped, and the run still closes with status 0. An unknown action stops the run with status
// 2 and lists every action the script understands.
TEST_F(VelmtoolRun, ScriptActionsNameTheProgramsControls) {
    AddDrive("D", {{"revision", "1.20"}});
    struct Case {
        const char* name;
        const char* script;
        int exitStatus;
        std::string error;
    };
    const Case cases[] = {
        {"an item past the drive list's end", "select 1\nclose\n", 0,
         "line 1: select 1: the drive list has 1 items; nothing happens\n"},
        {"an answer with no box open", "ok\nclose\n", 0,
         "line 1: ok: no message box is open; nothing happens\n"},
        {"an unknown action lists the program's actions", "start\npress 3\n", 2,
         "line 2: unknown action \"press\"; the actions are select N, type TEXT, open PATH, "
         "open-cancel, start, ok, cancel, about, syscommand N, close, wait"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const ProgramRun run = RunProgram(Options(row.script));
        EXPECT_EQ(run.exitStatus, row.exitStatus);
        EXPECT_NE(run.standardError.find(row.error), std::string::npos) << run.standardError;
    }
}
