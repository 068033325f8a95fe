// The update engine without a face of its own: what it tells, in order, on a simulated drive, and
// that it reads each firmware file through one open file, so a file replaced on disk in the middle
// of an update is not what it sends.

#include "update/update_engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/startup.h"
#include "resources/resource_ids.h"
#include "resources/resource_table.h"
#include "tests/support/program_run.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tools/firmware_generator.h"
#include "transport/drive_discovery.h"
#include "transport/transfer_buffers.h"

namespace {

namespace fs = std::filesystem;

// A face that keeps every event as a line, and can act when a log line of an id arrives.
class RecordingFace : public UpdateEvents {
  public:
    // Each event is kept as one prefixed string ("log <id>", "box <text>", "step <n>" and so on),
    // so a test compares the whole sequence with a single vector equality; the captions and log
    // texts passed as second arguments are dropped.
    std::vector<std::string> lines;
    // Optional hook, called after the log line is recorded and on the thread that runs the engine,
    // so a test can change the disk at an exact point of the update.
    std::function<void(platform::UINT id)> onLogLine;

    void LogLine(platform::UINT id, const std::string&) override {
        lines.push_back("log " + std::to_string(id));
        if (onLogLine) {
            onLogLine(id);
        }
    }
    void ShowMessage(const std::string& text, const std::string&) override {
        lines.push_back("box " + text);
    }
    // Always answers yes, so the engine goes on past its confirmation as if the person had agreed.
    bool Confirm(const std::string& text, const std::string&) override {
        lines.push_back("confirm " + text);
        return true;
    }
    void SetProgress(int position) override {
        lines.push_back("progress " + std::to_string(position));
    }
    void AdvanceProgress(int step) override { lines.push_back("step " + std::to_string(step)); }
    void DriveIdentified(const std::string& identity, const std::string& revision) override {
        lines.push_back("identified " + identity + "|" + revision);
    }
    void UpdateEnded() override { lines.push_back("ended"); }
};

class UpdateEngineTest : public testing::Test {
  protected:
    // Every variable is set before StartPlatform and ListSupportedDrives run; the assertions then
    // expect exactly one supported drive, E, at revision 1.20.
    void SetUp() override {
        m_env.SetLocaleByLcAll(std::nullopt);
        m_env.Set("VELM_CLOCK", "virtual");
        m_env.Set("VELM_TRACE", std::nullopt);
        // E's profile keeps its state in e.state in the temporary folder, which DriveState reads
        // back to learn what actually reached the drive.
        m_env.Set("VELM_DRIVES", "E=" + testsupport::WriteSimProfile(
                                            m_folder, "e.json",
                                            {{"revision", "1.20"},
                                             {"state", (m_folder.Path() / "e.state").string()}}));
        platform::RegisterResources(ProgramResources());
        std::string error;
        ASSERT_TRUE(platform::StartPlatform(error)) << error;
        // A return of 0 is taken as success; the buffer's pointer is handed to every engine the
        // tests build.
        ASSERT_EQ(m_buffers.AllocTransferBuffers(), 0);
        ASSERT_EQ(ListSupportedDrives(m_drives), 1);
    }

    void TearDown() override { platform::StopPlatform(); }

    // Only the version is set; a failure gives an empty path and, with EXPECT rather than ASSERT,
    // the test goes on and fails later on that path.
    std::string WriteFile(const std::string& version) {
        tools::FirmwareFileFields fields;
        fields.version = version;
        std::string error;
        const std::string path =
            tools::WriteFirmwareFile(fields, m_folder.Path().string(), "", error);
        EXPECT_FALSE(path.empty()) << error;
        return path;
    }

    // The drive version matches the profile's 1.20 and the file version matches WriteFile("1.30");
    // a test that needs equal versions overrides driveVersion afterwards.
    static UpdateRequest Request(bool checkOnly = false) {
        UpdateRequest request;
        request.driveVersion = "1.20";
        request.fileVersion = "1.30";
        request.checkOnly = checkOnly;
        return request;
    }

    // Starts and runs the engine on drive E and the file at path, on this thread, as the command
    // line does.
    const UpdateOutcome& Run(UpdateEngine& engine, const UpdateRequest& request,
                             const std::string& path) {
        // A false return means the engine settled the request without starting a worker, so
        // IsUpdating must already be false below and Outcome still holds the result.
        if (engine.OnStart(request)) {
            EXPECT_TRUE(engine.IsUpdating());
            // The worker procedure runs directly on the test thread, so every event lands in the
            // face in order and no synchronisation is needed.
            engine.UpdateThreadProc({m_drives[0], path});
        }
        EXPECT_FALSE(engine.IsUpdating());
        // The reference points into the engine and stays valid only while that engine lives.
        return engine.Outcome();
    }

    std::string DriveState() const {
        std::ifstream state(m_folder.Path() / "e.state");
        // Reads the whole state file; a missing file gives an empty string.
        return std::string((std::istreambuf_iterator<char>(state)), {});
    }

    testsupport::TempFolder m_folder{"update_engine"};
    testsupport::ScopedEnv m_env;
    TransferBuffers m_buffers;
    DriveList m_drives{};
};

std::vector<std::string> Repeated(const std::string& line, int count) {
    return std::vector<std::string>(static_cast<std::size_t>(count), line);
}

TEST_F(UpdateEngineTest, TellsEveryStepOfAnUpdateInOrder) {
    const std::string path = WriteFile("1.30");
    RecordingFace face;
    UpdateEngine engine(face, m_buffers.pTransferBuf());
    const UpdateOutcome& outcome = Run(engine, Request(), path);

    std::vector<std::string> expected = {
        "confirm Update firmware from 1.20 to 1.30",
        "log " + std::to_string(IDS_LOG_PREPARING),
        "progress 5",
        "log " + std::to_string(IDS_LOG_DONE),
        "progress 10",
        "progress 20",
        "log " + std::to_string(IDS_LOG_NORMAL_PART),
    };
    // 32 pieces, each advancing the bar by 2, take it from 20 to 84 before "progress 90" follows.
    const std::vector<std::string> steps = Repeated("step 2", 32);
    expected.insert(expected.end(), steps.begin(), steps.end());
    for (const std::string& line :
         std::vector<std::string>{"log " + std::to_string(IDS_LOG_RESTARTING), "progress 90",
                                  "log " + std::to_string(IDS_LOG_COMPLETE),
                                  "log " + std::to_string(IDS_LOG_NEW_VERSION), "log 0",
                                  "log " + std::to_string(IDS_LOG_NEW_VERSION_END),
                                  "log " + std::to_string(IDS_LOG_REBOOT), "progress 100",
                                  "identified HALVERN DVD-RW  MRX-270 1.30|1.30", "ended"}) {
        expected.push_back(line);
    }
    EXPECT_EQ(face.lines, expected);
    EXPECT_EQ(outcome.result, UpdateResult::Updated);
    EXPECT_EQ(outcome.revisionAfter, "1.30");
    EXPECT_TRUE(outcome.writingBegan);
    EXPECT_EQ(outcome.pieces, 32);
}

TEST_F(UpdateEngineTest, CheckStopsBeforeTheFirstWrite) {
    const std::string path = WriteFile("1.30");
    RecordingFace face;
    UpdateEngine engine(face, m_buffers.pTransferBuf());
    const UpdateOutcome& outcome = Run(engine, Request(true), path);
    // A check-only run still counts all 32 pieces but reports WouldUpdate and never begins
    // writing.
    EXPECT_EQ(outcome.result, UpdateResult::WouldUpdate);
    EXPECT_FALSE(outcome.writingBegan);
    EXPECT_EQ(outcome.pieces, 32);
    EXPECT_EQ(face.lines.back(), "ended");
    // The state file never holds "1.30" in quotes, so the drive kept its old revision.
    EXPECT_EQ(DriveState().find("\"1.30\""), std::string::npos) << DriveState();
}

// The file is replaced once the drive has been switched to its download: an engine that opened
// the file again would send the replacement, or refuse it half-way.
TEST_F(UpdateEngineTest, FileReplacedAfterTheChecksIsNotWhatIsSent) {
    const std::string path = WriteFile("1.30");
    const fs::path replacement = m_folder.Path() / "replacement";
    tools::FirmwareFileFields other;
    other.version = "1.40";
    other.hardwareVersion = "OTHER-HW";
    // The replacement differs in both version and hardware, so sending it would either change the
    // revision or be refused.
    const std::vector<std::uint8_t> bytes = tools::MakeFirmwareImage(other);
    std::ofstream(replacement, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));

    RecordingFace face;
    // The rename happens when IDS_LOG_DONE is logged, after the file checks and before any piece
    // is sent; rename swaps the directory entry, while a file that is already open keeps its old
    // contents.
    face.onLogLine = [&](platform::UINT id) {
        if (id == IDS_LOG_DONE) {
            fs::rename(replacement, path);
        }
    };
    UpdateEngine engine(face, m_buffers.pTransferBuf());
    const UpdateOutcome& outcome = Run(engine, Request(), path);
    EXPECT_EQ(outcome.result, UpdateResult::Updated);
    EXPECT_EQ(outcome.revisionAfter, "1.30");
    // The drive ends holding "1.30", the original image, not the 1.40 that the path now names.
    EXPECT_NE(DriveState().find("\"1.30\""), std::string::npos) << DriveState();
}

TEST_F(UpdateEngineTest, EqualVersionsAreReportedAndNothingRuns) {
    RecordingFace face;
    UpdateEngine engine(face, m_buffers.pTransferBuf());
    UpdateRequest request = Request();
    request.driveVersion = "1.30";
    // With equal versions OnStart returns false before any confirmation: the face gets only a box
    // and a log line, and Current is the result.
    EXPECT_FALSE(engine.OnStart(request));
    EXPECT_FALSE(engine.IsUpdating());
    EXPECT_EQ(engine.Outcome().result, UpdateResult::Current);
    EXPECT_EQ(face.lines,
              (std::vector<std::string>{"box Drive has been updated to this version",
                                        "log " + std::to_string(IDS_LOG_ALREADY_UPDATED)}));
}

}  // namespace
