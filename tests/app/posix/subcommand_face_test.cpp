// The subcommands are the engine's second face: they run it on their own thread, with no dialog
// and no window thread. A recording window backend stands ready to see any window, and threads
// cannot be made while a subcommand runs, so a dialog or a worker thread would show.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/command_line.h"
#include "app/command_run.h"
#include "platform/threads_testing.h"
#include "tests/support/program_run.h"
#include "tests/support/recording_window_backend.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tools/firmware_generator.h"
#include "ui/updater_dlg.h"

namespace {

struct FaceCase {
    const char* name;
    Subcommand command;
    int status;
    bool written;  // the simulated drive keeps the file's version afterwards
};

const FaceCase kCases[] = {
    {"UpdateWritesTheDrive", Subcommand::Update, 0, true},
    {"CheckWritesNothing", Subcommand::Check, 0, false},
};

class SubcommandFaceTest : public testing::TestWithParam<FaceCase> {};

TEST_P(SubcommandFaceTest, RunsTheEngineWithoutDialogOrThread) {
    const FaceCase& run = GetParam();
    testsupport::TempFolder folder(run.name);
    std::string error;
    ASSERT_FALSE(tools::WriteFirmwareFile({}, folder.Path().string(), "", error).empty()) << error;
    const std::string state = (folder.Path() / "e.state").string();
    const std::string profile =
        testsupport::WriteSimProfile(folder, "e.json", {{"revision", "1.20"}, {"state", state}});
    testsupport::ScopedEnv env;
    env.SetLocaleByLcAll(std::nullopt);
    env.Set("VELM_CLOCK", "virtual");
    env.Set("VELM_DRIVES", "E=" + profile);
    env.Set("VELM_TRACE", std::nullopt);

    testsupport::RecordingWindowBackend& windows = testsupport::RecordingWindowBackend::Install();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    platform::testing::FailCreateThread(true);
    CommandRequest request;
    request.command = run.command;
    request.yes = true;
    request.quiet = true;
    const int status = RunSubcommand(request);
    platform::testing::FailCreateThread(false);
    std::filesystem::current_path(previous);

    EXPECT_EQ(status, run.status);
    EXPECT_TRUE(windows.Events().empty()) << "a window was made: " << windows.Events().front();
    EXPECT_EQ(g_pMainDlg, nullptr);
    std::ifstream saved(state);
    const std::string held((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_EQ(held.find("\"1.30\"") != std::string::npos, run.written) << held;
}

INSTANTIATE_TEST_SUITE_P(Faces, SubcommandFaceTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
