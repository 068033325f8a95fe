// The Start command: the version comparison, the confirmation in both languages, and what guards
// the worker: the update-in-progress flag raised before the thread exists, and a thread that cannot
// be created.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/startup.h"
#include "platform/threads.h"
#include "platform/threads_testing.h"
#include "platform/window.h"
#include "resources/resource_table.h"
#include "tests/support/program_run.h"
#include "tests/support/recording_window_backend.h"
#include "tests/support/scoped_env.h"
#include "tests/update/update_run.h"
#include "tools/firmware_generator.h"
#include "ui/updater_app.h"
#include "ui/updater_dlg.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RecordingWindowBackend;
using testsupport::TempFolder;
using updatetest::RunSetup;

struct StartCase {
    const char* name;
    updatetest::RunSetup setup;
    std::vector<std::string> boxes;  // every box after Start, as transcript lines
    std::string log;                 // the log shown after Start; empty: not shown again
};

const std::vector<StartCase> kStartCases = {
    {"EqualVersionsStartNoWorker",
     RunSetup().Profile({{"revision", "1.30"}}).Script("start\n"),
     {"box Message|Drive has been updated to this version|0|1"},
     "\r\nDrive has been updated to this version"},
    {"EqualVersionsInJapanese",
     RunSetup().Profile({{"revision", "1.30"}}).Script("start\n").Env({{"LC_ALL", "ja_JP.UTF-8"}}),
     {"box 確認|ドライブはすでに，このバージョンに更新されています．|0|1"},
     "\r\nドライブはすでに，このバージョンに更新されています．"},
    // The pieces are joined with nothing added: no stop after the file version.
    {"CancelledInEnglish",
     RunSetup().Script("start\ncancel\n"),
     {"box Message|Update firmware from 1.20 to 1.30|1|2"},
     ""},
    {"CancelledInJapanese",
     RunSetup().Script("start\ncancel\n").Env({{"LC_ALL", "ja_JP.UTF-8"}}),
     {"box 確認|MRX-270をバージョン1.20から1.30に書き換えます|1|2"},
     ""},
    // Literal texts follow the OEM code page alone, catalog texts the resource language.
    {"LiteralTextsFollowTheCodePage",
     RunSetup().Script("start\ncancel\n").Env({{"LC_CTYPE", "ja_JP.UTF-8"}, {"LC_MESSAGES", "C"}}),
     {"box 確認|MRX-270をバージョン1.20から1.30に書き換えます|1|2"},
     ""},
    {"VersionsCompareExactly",
     RunSetup().Profile({{"revision", "1.3 "}}).Script("start\ncancel\n"),
     {"box Message|Update firmware from 1.3  to 1.30|1|2"},
     ""},
};

class StartCommandTest : public testing::TestWithParam<StartCase> {};

TEST_P(StartCommandTest, ComparesAndConfirms) {
    const StartCase& start = GetParam();
    TempFolder folder(std::string("start_") + start.name);
    const updatetest::UpdateRun run = updatetest::RunUpdate(folder, start.setup);
    ASSERT_EQ(run.program.exitStatus, 0) << run.program.Ending();
    EXPECT_EQ(run.Starting("box "), start.boxes);
    EXPECT_EQ(run.FinalLog(), start.log);
    // No worker: nothing disabled, nothing sent to the drive after discovery.
    EXPECT_EQ(run.Starting("enable "), std::vector<std::string>{});
    EXPECT_EQ(run.Commands(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Start, StartCommandTest, testing::ValuesIn(kStartCases),
                         [](const testing::TestParamInfo<StartCase>& info) {
                             return info.param.name;
                         });

// Two drives listed: the drive-version label follows the person's pick, so that Start compares
// and confirms with the revision of the drive that it will write.
struct DriveChoiceCase {
    const char* name;
    updatetest::RunSetup setup;
    std::string lastBox;
    bool updatesF;  // the worker ran on drive F
};

void PrintTo(const DriveChoiceCase& choice, std::ostream* out) {
    *out << choice.name;
}

const std::vector<DriveChoiceCase> kDriveChoiceCases = {
    {"PickedDriveOlderThanTheFirstIsUpdated",
     RunSetup()
         .Profile({{"revision", "1.30"}})
         .SecondDrive(nlohmann::json::object())
         .Script("select 1\nstart\nok\nwait\n"),
     "box Message|Update firmware from 1.20 to 1.30|1|1", true},
    {"PickedDriveNewerThanTheFileIsNamedInTheConfirmation",
     RunSetup().SecondDrive({{"revision", "1.40"}}).Script("select 1\nstart\ncancel\n"),
     "box Message|Update firmware from 1.40 to 1.30|1|2", false},
    {"PickingTheFirstAgainNamesItsRevision",
     RunSetup()
         .Profile({{"revision", "1.30"}})
         .SecondDrive(nlohmann::json::object())
         .Script("select 1\nselect 0\nstart\n"),
     "box Message|Drive has been updated to this version|0|1", false},
    // The list item that an update rewrote names the drive's new revision.
    {"AnUpdatedDriveIsNamedByItsNewRevision",
     RunSetup()
         .SecondDrive(nlohmann::json::object())
         .Script("select 1\nstart\nok\nwait\nselect 0\nselect 1\nstart\n"),
     "box Message|Drive has been updated to this version|0|1", true},
};

class DriveChoiceTest : public testing::TestWithParam<DriveChoiceCase> {};

TEST_P(DriveChoiceTest, LabelNamesThePickedDrive) {
    const DriveChoiceCase& choice = GetParam();
    TempFolder folder(std::string("start_choice_") + choice.name);
    const updatetest::UpdateRun run = updatetest::RunUpdate(folder, choice.setup);
    ASSERT_EQ(run.program.exitStatus, 0) << run.program.Ending();
    const std::vector<std::string> boxes = run.Starting("box ");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), choice.lastBox);
    const std::vector<std::string> commands = run.Commands();
    if (choice.updatesF) {
        ASSERT_GE(commands.size(), 2u);
        EXPECT_EQ(commands[1], "open F");
    } else {
        EXPECT_EQ(commands, std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Start, DriveChoiceTest, testing::ValuesIn(kDriveChoiceCases),
                         [](const testing::TestParamInfo<DriveChoiceCase>& info) {
                             return info.param.name;
                         });

// A Start that was cancelled empties the log without showing it; the next shown log is the new
// run's alone.
TEST(StartCommandLog, NextRunShowsOnlyItsOwnLog) {
    TempFolder folder("start_log_emptied");
    const updatetest::UpdateRun run =
        updatetest::RunUpdate(folder, RunSetup().Script("start\ncancel\nstart\nok\nwait\n"));
    ASSERT_EQ(run.program.exitStatus, 0) << run.program.Ending();
    const std::size_t cancelled = testsupport::FindLine(run.lines, "box Message|");
    const std::size_t confirmed = testsupport::FindLine(run.lines, "box Message|", cancelled + 1);
    ASSERT_LT(confirmed, run.lines.size());
    // Nothing shows the log between the two Starts; then it shows the new run's first line alone.
    const std::size_t shown = testsupport::FindLine(run.lines, "text 1005", cancelled);
    ASSERT_LT(shown, run.lines.size());
    EXPECT_GT(shown, confirmed);
    EXPECT_EQ(run.lines[shown], "text 1005 " + updatetest::CatalogText(118));
}

// In-process runs of the dialog, for what a script cannot reach: the moment between Start and the
// worker's first step, and a thread that cannot be created.
class StartGuardTest : public testing::Test {
  protected:
    void SetUp() override {
        m_env.SetLocaleByLcAll(std::nullopt);
        platform::RegisterResources(ProgramResources());
        m_backend = &RecordingWindowBackend::Install();
        m_previous = fs::current_path();
        fs::current_path(m_folder.Path());
        std::string error;
        ASSERT_FALSE(tools::WriteFirmwareFile({}, m_folder.Path().string(), "", error).empty())
            << error;
        m_env.Set("VELM_CLOCK", "virtual");
        m_env.Set("VELM_DRIVES", "E=" + testsupport::WriteSimProfile(m_folder, "e.json",
                                                                     nlohmann::json::object()));
        ASSERT_TRUE(platform::StartPlatform(error)) << error;
    }

    void TearDown() override {
        platform::testing::FailCreateThread(false);
        platform::StopPlatform();
        fs::current_path(m_previous);
    }

    std::vector<std::string> RunDialog(CUpdaterDlg& dialog) {
        theApp.m_pMainWnd = &dialog;
        EXPECT_EQ(dialog.DoModal(), platform::IDCANCEL);
        theApp.m_pMainWnd = nullptr;
        return m_backend->Events();
    }

    // Keeps the person busy (and so the dialog open) until every worker has ended.
    void WaitForWorkers() {
        m_backend->Then([this] {
            if (platform::RunningThreadCount() > 0) {
                WaitForWorkers();
            }
        });
    }

    static std::vector<std::string> From(const std::vector<std::string>& events,
                                         const std::string& first) {
        const std::size_t start = testsupport::FindLine(events, first);
        return {events.begin() + static_cast<long>(std::min(start, events.size())), events.end()};
    }

    TempFolder m_folder{"start_guard"};
    testsupport::ScopedEnv m_env;
    fs::path m_previous;
    RecordingWindowBackend* m_backend = nullptr;
};

TEST_F(StartGuardTest, CloseRightAfterStartIsRefused) {
    CUpdaterDlg dialog;
    m_backend->Then([&] {
        dialog.OnStart();
        // The worker cannot have taken a step yet: each of its window operations waits for this
        // thread. A close command arriving now must find the update under way.
        EXPECT_TRUE(dialog.IsUpdating());
        platform::SendCancelCommand(dialog.GetSafeHwnd());
        EXPECT_EQ(m_backend->OpenDialog(), dialog.GetSafeHwnd());
    });
    WaitForWorkers();
    const std::vector<std::string> events = From(RunDialog(dialog), "box ");
    // The worker ran to its end on live buffers, and only then did the dialog close.
    const std::size_t complete =
        testsupport::FindLine(events, "text 1005 " + updatetest::Log({118, 119, 121, 122, 126}));
    const std::size_t enabled = testsupport::FindLine(events, "enable 1000 on");
    ASSERT_LT(complete, events.size());
    ASSERT_LT(enabled, events.size());
    EXPECT_EQ(testsupport::FindLine(events, "end 102"), events.size() - 1);
    EXPECT_FALSE(dialog.IsUpdating());
}

TEST_F(StartGuardTest, SecondStartDuringAnUpdateDoesNothing) {
    CUpdaterDlg dialog;
    m_backend->Then([&] {
        dialog.OnStart();
        const std::string log = dialog.m_strLog;
        dialog.OnStart();
        EXPECT_EQ(dialog.m_strLog, log);
    });
    WaitForWorkers();
    const std::vector<std::string> events = From(RunDialog(dialog), "box ");
    EXPECT_EQ(m_backend->EventsStartingWith("box ").size(), 1u);
    EXPECT_LT(
        testsupport::FindLine(events, "text 1005 " + updatetest::Log({118, 119, 121, 122, 126})),
        events.size());
}

TEST_F(StartGuardTest, ThreadThatCannotBeCreatedGivesTheControlsBack) {
    CUpdaterDlg dialog;
    m_backend->Then([&] {
        platform::testing::FailCreateThread(true);
        dialog.OnStart();
        platform::testing::FailCreateThread(false);
        EXPECT_FALSE(dialog.IsUpdating());
    });
    const std::vector<std::string> events = From(RunDialog(dialog), "box ");
    const std::string failure =
        "The update could not be started: no worker thread could be created.";
    EXPECT_EQ(events, (std::vector<std::string>{
                          "box Message|Update firmware from 1.20 to 1.30|1",
                          "enable 1003 off",
                          "enable 2 off",
                          "enable 1001 off",
                          "enable 1000 off",
                          "enable 1003 on",
                          "enable 2 on",
                          "enable 1001 on",
                          "enable 1000 on",
                          "box Update stopped|" + failure + "|0",
                          "text 1005 \r\n" + failure,
                          "end 102 2",
                      }));
}

}  // namespace
