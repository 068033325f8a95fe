// list, check and update recorded with --record on a simulated drive, then replayed with --drive
// replay:FILE (VELM_DRIVES for list, which names no drive): the replay ends with the recorded
// status and JSON report; a replay that the program's requests leave fails with the line that
// says where.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/program_run.h"
#include "tests/update/update_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::ProgramOptions;
using testsupport::ProgramRun;
using testsupport::TempFolder;
using updatetest::Faults;
using updatetest::FirmwareFile;
using updatetest::Normal;
using updatetest::TimeOut;
using updatetest::Versioned;

struct RecordedCase {
    const char* name;
    std::vector<std::string> arguments;
    json profile;
    int status;
};

const std::vector<RecordedCase> kCases = {
    {"ListOneDrive", {"list"}, json::object(), 0},
    {"CheckWouldUpdate", {"check"}, json::object(), 0},
    {"CheckCurrent", {"check"}, {{"revision", "1.30"}}, 3},
    {"UpdateDone", {"update", "--yes"}, json::object(), 0},
    {"UpdateDiscLoaded", {"update", "--yes"}, {{"disc", "loaded"}}, 4},
    {"UpdateRetriesExhausted",
     {"update", "--yes"},
     {{"faults", Faults({TimeOut(0xF0, 0x8000, 12)})}},
     1},
    {"UpdateLeftInKernelMode", {"update", "--yes"}, {{"commit_fails", true}}, 1},
};

// The report as two runs of the same drive share it: not the time it took, the recording's
// name or what stood behind the drive's letter.
json Comparable(json report) {
    report.erase("duration_ms");
    report.erase("trace");
    for (json& drive : report["drives"]) {
        drive["drive"].erase("path");
    }
    return report;
}

class RecordedRun : public testing::Test {
  protected:
    RecordedRun() {
        m_path = fs::canonical(m_folder.Path());
        Firmware({"", Normal()});
    }

    void Firmware(const FirmwareFile& file) {
        const std::string name =
            file.name.empty() ? tools::DefaultFirmwareFileName(file.fields) : file.name;
        const std::vector<std::uint8_t> bytes = tools::MakeFirmwareImage(file.fields);
        m_folder.Write(name, std::string(bytes.begin(), bytes.end()));
    }

    // Runs arguments with --json on drive (sim:PROFILE or replay:FILE) and extra arguments.
    ProgramRun Run(const std::vector<std::string>& arguments, const std::string& drive,
                   const std::vector<std::string>& extra = {},
                   const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        ProgramOptions options;
        testsupport::UseVelmtool(options);
        options.workingDirectory = m_path;
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        // list takes no --drive: the drive map stands for it.
        if (arguments[0] == "list") {
            options.drives = "E=" + drive;
        } else {
            options.arguments.insert(options.arguments.end(), {"--drive", drive});
        }
        options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
        options.arguments.push_back("--json");
        options.environment = environment;
        return RunProgram(options);
    }

    std::string Recorded(const RecordedCase& row, ProgramRun& run) {
        const std::string profile =
            testsupport::WriteSimProfile(m_folder, "drive.json", row.profile);
        const std::string recording = (m_path / "recording.jsonl").string();
        run = Run(row.arguments, profile, {"--record", recording},
                  {{"VELM_TRACE", (m_path / "trace.jsonl").string()}});
        return recording;
    }

    TempFolder m_folder{"recorded_run"};
    fs::path m_path;
};

TEST_F(RecordedRun, AReplayEndsAsTheRecordedRunDid) {
    for (const RecordedCase& row : kCases) {
        SCOPED_TRACE(row.name);
        ProgramRun recorded;
        const std::string recording = Recorded(row, recorded);
        ASSERT_EQ(recorded.exitStatus, row.status) << recorded.Ending();
        // --record wins over VELM_TRACE, and the report names it.
        EXPECT_FALSE(fs::exists(m_path / "trace.jsonl"));
        const json report = json::parse(recorded.standardOutput);
        EXPECT_EQ(report.value("trace", ""), recording);
        const std::string text = testsupport::ReadWholeFile(recording);
        const json header = json::parse(text.substr(0, text.find('\n')));
        EXPECT_EQ(header.value("program", ""), report.value("version", "")) << header.dump();

        const ProgramRun replayed = Run(row.arguments, "replay:" + recording);
        EXPECT_EQ(replayed.exitStatus, row.status) << replayed.Ending();
        EXPECT_EQ(replayed.standardError.find("replay of"), std::string::npos)
            << replayed.standardError;
        EXPECT_EQ(Comparable(json::parse(replayed.standardOutput)), Comparable(report));
    }
}

TEST_F(RecordedRun, AReplayThatDivergesFailsNamingWhere) {
    struct Case {
        const char* name;
        std::vector<std::string> recordedArguments;
        FirmwareFile file;  // put in the folder before the replay
        std::vector<std::string> replayedArguments;
        std::string told;  // in the divergence line
    };
    // Another file's bytes differ, so the first piece sent differs; the recording of a check
    // closes the drive where an update goes on.
    const Case cases[] = {
        {"a file of another version",
         {"update", "--yes"},
         {"", Versioned(Normal(), "1.31")},
         {"update", "--yes"},
         "the program sent 'cmd cdb 3b"},
        {"the recording of a check",
         {"check"},
         {"", Normal()},
         {"update", "--yes"},
         "the recording holds 'close', the program sent 'cmd cdb "},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        for (const fs::directory_entry& entry : fs::directory_iterator(m_path)) {
            fs::remove_all(entry.path());
        }
        Firmware({"", Normal()});
        ProgramRun recorded;
        const std::string recording =
            Recorded({row.name, row.recordedArguments, json::object(), 0}, recorded);
        ASSERT_EQ(recorded.exitStatus, 0) << recorded.Ending();
        if (row.file.name.empty()) {
            for (const fs::directory_entry& entry : fs::directory_iterator(m_path)) {
                if (entry.path().filename().string().starts_with("Q47")) {
                    fs::remove(entry.path());
                }
            }
        }
        Firmware(row.file);

        const ProgramRun replayed = Run(row.replayedArguments, "replay:" + recording);
        EXPECT_EQ(replayed.exitStatus, 1) << replayed.Ending();
        const std::string& told = replayed.standardError;
        EXPECT_NE(told.find("velmtool: replay of " + recording + " stopped at line "),
                  std::string::npos)
            << told;
        EXPECT_NE(told.find(row.told), std::string::npos) << told;
        EXPECT_EQ(json::parse(replayed.standardOutput).value("result", ""), "failed");
    }
}

// A recording that cannot be made stops the run before it begins, told in one line; the drive
// it would have replayed, never asked, has nothing to tell.
TEST_F(RecordedRun, ARecordingThatCannotBeMadeIsAUsageError) {
    ProgramRun recorded;
    const std::string recording =
        Recorded({"update", {"update", "--yes"}, json::object(), 0}, recorded);
    ASSERT_EQ(recorded.exitStatus, 0) << recorded.Ending();
    const ProgramRun refused = Run({"update", "--yes"}, "replay:" + recording,
                                   {"--record", "/nonexistent/recording.jsonl"});
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_EQ(refused.standardError,
              "velmtool: --record: cannot create '/nonexistent/recording.jsonl': No such file or "
              "directory\n");
    EXPECT_EQ(json::parse(refused.standardOutput).value("reason", ""), "usage");
}

}  // namespace
