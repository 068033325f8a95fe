#include <gtest/gtest.h>
#include <signal.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "platform/termination.h"
#include "tests/support/file_contents.h"
#include "tests/support/program_run.h"
#include "tools/firmware_generator.h"

namespace {

namespace fs = std::filesystem;

using testsupport::ReadWholeFile;

// The notice in the person's language: none of the locale variables, or a Japanese one.
struct NoticeCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> locale;
    std::string notice;
    std::string newVersion;  // how the log reports the new revision
};

const NoticeCase kNoticeCases[] = {
    {"English",
     {},
     "velmtool: the update cannot be interrupted now; velmtool ends when it is over",
     "New firmware version is 1.30."},
    {"Japanese",
     {{"LC_ALL", "ja_JP.UTF-8"}},
     "velmtool: いまは書き換えを中断できません．書き換えが終わってから終了します",
     "書き換え後のファームウェアバージョンは，1.30"},
};

// Waits until seen() holds; a guard against a run that never gets there, not a measure of time.
bool WaitUntil(const std::function<bool()>& seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!seen()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// True while signal waits in the process's shared pending set (not yet taken by the program).
bool Pending(int processId, int signal) {
    std::ifstream status("/proc/" + std::to_string(processId) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("ShdPnd:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signal - 1)) & 1;
        }
    }
    return false;
}

std::size_t Count(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + 1)) {
        ++count;
    }
    return count;
}

// A folder with a generated 1.30 firmware file and a simulated drive at 1.20 that keeps its state
// in drive.state, and the options that run the person's update of it.
struct UpdateFolder {
    testsupport::TempFolder folder;
    fs::path here = fs::canonical(folder.Path());
    std::string firmware;
    testsupport::ProgramOptions options;

    UpdateFolder() {
        std::string error;
        firmware = tools::WriteFirmwareFile({}, here.string(), "", error);
        EXPECT_EQ(error, "");
        options.program = testsupport::VelmtoolPath();
        options.workingDirectory = here;
        options.script = "start\nok\nwait\n";
        options.drives =
            "E=" + testsupport::WriteSimProfile(folder, "drive.json",
                                                {{"revision", "1.20"}, {"state", "drive.state"}});
    }

    // The drive's saved state; discarded when it cannot be read.
    nlohmann::json State() const {
        return nlohmann::json::parse(ReadWholeFile(here / "drive.state"), nullptr, false);
    }
};

// SIGTERM, then SIGINT, arrive once the first mode switch has opened the drive for its new
// firmware, on the real clock (the waits after a mode switch leave seconds to act in). The update
// runs to its end, the person is told once that it cannot be interrupted, and the program ends by
// the first signal only then, with the whole image in the drive.
class UpdateInterruption : public testing::TestWithParam<NoticeCase> {};

TEST_P(UpdateInterruption, SignalsDuringTheWriteWaitForTheEndOfTheUpdate) {
    const std::string& kNotice = GetParam().notice;
    UpdateFolder update;
    const fs::path& here = update.here;
    const fs::path trace = here / "trace.jsonl";
    testsupport::ProgramOptions& options = update.options;
    options.environment = GetParam().locale;
    options.environment.emplace_back("VELM_CLOCK", "real");
    options.environment.emplace_back("VELM_TRACE", trace.string());
    options.whileRunning = [&](int processId) {
        ASSERT_TRUE(WaitUntil([&] {
            return ReadWholeFile(trace).find("\"cdb\":\"3b04ff") != std::string::npos;
        })) << "no mode switch was sent";
        kill(processId, SIGTERM);
        ASSERT_TRUE(WaitUntil([&] {
            return ReadWholeFile(here / "velm_stderr.txt").find(kNotice) != std::string::npos;
        })) << ReadWholeFile(here / "velm_stderr.txt");
        kill(processId, SIGINT);
        ASSERT_TRUE(WaitUntil([&] { return !Pending(processId, SIGINT); }));
    };
    const testsupport::ProgramRun run = RunProgram(options);

    EXPECT_EQ(run.endingSignal, SIGTERM) << "exit status " << run.exitStatus;
    EXPECT_EQ(Count(run.standardError, kNotice + "\n"), 1u) << run.standardError;
    EXPECT_EQ(Count(run.standardOutput, kNotice), 1u) << "the terminal view tells it too";

    // The log's last text reports the new revision, the control set came back, and the program
    // ended there, before anyone closed the dialog.
    const std::vector<std::string> lines = testsupport::TranscriptLines(run.transcript);
    std::string lastLog;
    for (const std::string& line : lines) {
        if (line.rfind("text 1005 ", 0) == 0) {
            lastLog = line;
        }
    }
    EXPECT_NE(lastLog.find(GetParam().newVersion), std::string::npos) << lastLog;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "enable 1000 on");

    const std::string image = ReadWholeFile(update.firmware);
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08lx",
                  ::crc32(0L, reinterpret_cast<const Bytef*>(image.data()), image.size()));
    const nlohmann::json state = update.State();
    ASSERT_FALSE(state.is_discarded());
    EXPECT_EQ(state["revision"], "1.30");
    EXPECT_EQ(state["normal_image"]["size"], image.size());
    EXPECT_EQ(state["normal_image"]["crc32"], crc);
}

// A deployment tool's time-out sends its signal while `update --yes` writes the drive: the write
// is held to its end, then the log file and the JSON report are written whole, naming the signal,
// and the program ends with the update's own status, so the tool can tell a rewritten drive.
class UnattendedUpdateInterruption : public testing::TestWithParam<int> {};

TEST_P(UnattendedUpdateInterruption, ReportIsWrittenWholeAndTheStatusIsTheUpdates) {
    const int signal = GetParam();
    UpdateFolder update;
    const fs::path& here = update.here;
    const fs::path trace = here / "trace.jsonl";
    const fs::path log = here / "update.log";
    testsupport::ProgramOptions& options = update.options;
    options.script.clear();
    options.arguments = {"update", "--yes", "--json", "--log", log.string()};
    options.environment = {{"VELM_CLOCK", "real"}, {"VELM_TRACE", trace.string()}};
    options.whileRunning = [&](int processId) {
        ASSERT_TRUE(WaitUntil([&] {
            return ReadWholeFile(trace).find("\"cdb\":\"3b04ff") != std::string::npos;
        })) << "no mode switch was sent";
        kill(processId, signal);
    };
    const testsupport::ProgramRun run = RunProgram(options);

    EXPECT_EQ(run.endingSignal, 0);
    EXPECT_EQ(run.exitStatus, 0) << run.Ending();
    const nlohmann::json report = nlohmann::json::parse(run.standardOutput, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.standardOutput;
    EXPECT_EQ(report["result"], "updated");
    EXPECT_EQ(report["stop_request"], platform::TerminationRequestName(signal));
    const std::string logText = ReadWholeFile(log);
    EXPECT_NE(logText.find("New firmware version is"), std::string::npos) << logText;
    EXPECT_NE(logText.find("velmtool: " + platform::TerminationRequestName(signal) +
                           " came while the drive was being "
                           "written: the update ran to its end first\n"),
              std::string::npos)
        << logText;
    EXPECT_EQ(update.State()["revision"], "1.30");
}

INSTANTIATE_TEST_SUITE_P(Signals, UnattendedUpdateInterruption,
                         testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return platform::TerminationRequestName(info.param).substr(3);
                         });

// The terminal view's reader has gone before the program starts (a pipe into a program that
// ended): every write to standard output fails, and the update still runs to its end.
TEST(OutputReaderGone, UpdateRunsToItsEnd) {
    UpdateFolder update;
    update.options.outputReaderGone = true;
    const testsupport::ProgramRun run = RunProgram(update.options);

    EXPECT_EQ(run.exitStatus, 0) << run.Ending();
    const nlohmann::json state = update.State();
    ASSERT_FALSE(state.is_discarded());
    EXPECT_EQ(state["revision"], "1.30");
}

INSTANTIATE_TEST_SUITE_P(Locale, UpdateInterruption, testing::ValuesIn(kNoticeCases),
                         [](const testing::TestParamInfo<NoticeCase>& info) {
                             return info.param.name;
                         });

}  // namespace
