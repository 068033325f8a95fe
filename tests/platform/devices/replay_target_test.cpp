/*
 * Records a conversation with a fake drive into a JSON-lines trace, replays that file as drive E,
 * and checks that the replay answers and traces exactly as the recording did. Conversation makes
 * the system calls and turns each result into a line of text. The fixture's Record and Replay put
 * the fake or the replay target on E. The virtual clock is reset before each run, so recorded and
 * replayed times line up. Calls go Record, then Replay, then Run, because the replay reads the
 * file Record closed. The last tests check which drive of a multi-drive file is picked, and how
 * ParseRecording rejects malformed files and names the line.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fake_device_target.h"
#include "platform/device.h"
#include "platform/devices/device_targets.h"
#include "platform/devices/device_trace.h"
#include "platform/devices/drive_map_testing.h"
#include "platform/devices/replay/recording.h"
#include "platform/memory.h"
#include "platform/native/system_error.h"
#include "platform/startup.h"
#include "platform/threads.h"
#include "platform/threads_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/hex_text.h"
#include "tests/support/pass_through_request.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace platform;
using devices::replay::ParseRecording;
using devices::replay::Recording;
using testsupport::HexBytes;
using testsupport::ReadLines;

const std::string kHeader =
    R"({"ev":"recording","format":"velmtool-recording","version":1,"program":"","system":"Linux","drives":{}})"
    "\n";

// A drive's conversation through the device layer, as the system holds one, and what it got
// back, one line per call. before(n) runs before the n-th command (from 0).
class Conversation {
  public:
    // The buffer is allocated zeroed and locked once, so data_ stays one fixed address across
    // every command. At 0x10000 bytes it holds the largest transfer, the 0x8000-byte piece.
    Conversation() {
        memory_ = GlobalAlloc(GMEM_ZEROINIT, 0x10000);
        data_ = static_cast<std::uint8_t*>(GlobalLock(memory_));
    }
    ~Conversation() {
        GlobalUnlock(memory_);
        GlobalFree(memory_);
    }

    // piece: the byte that the piece sent is made of.
    std::vector<std::string> Run(std::uint8_t piece, const std::function<void(int)>& before) {
        std::vector<std::string> got;
        // Share mode 3 is read and write sharing, so the second handle on E opened below can
        // coexist with this one.
        HANDLE drive = CreateFileA("\\\\.\\E:", GENERIC_READ | GENERIC_WRITE, 3, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
        // When the open fails, the result is this single line, so a comparison shows the failure
        // at once and not a run of failing calls.
        got.push_back(std::string("open ") + (drive != INVALID_HANDLE_VALUE ? "ok" : "failed"));
        if (drive == INVALID_HANDLE_VALUE) {
            return got;
        }
        IO_SCSI_CAPABILITIES capabilities{};
        DWORD returned = 0;
        BOOL ok = DeviceIoControl(drive, IOCTL_SCSI_GET_CAPABILITIES, nullptr, 0, &capabilities,
                                  sizeof capabilities, &returned, nullptr);
        // The line carries both the call's result and the maximum transfer length, so a replay
        // that reports another limit breaks the comparison; the divergence test expects "caps 1
        // 65536".
        got.push_back("caps " + std::to_string(ok) + " " +
                      std::to_string(capabilities.MaximumTransferLength));
        // In order: a 0x8000-byte data-out piece, a 96-byte data-in, a data-in with no length, and
        // a 48-byte data-in. Record pairs its outcomes with these by index, so reordering either
        // list changes what the fake answers.
        const struct {
            const char* cdb;
            UCHAR dataIn;
            ULONG length;
        } commands[] = {{"3b07f0000000008000000000", SCSI_IOCTL_DATA_OUT, 0x8000},
                        {"120000006000000000000000", SCSI_IOCTL_DATA_IN, 96},
                        {"000000000000000000000000", SCSI_IOCTL_DATA_IN, 0},
                        {"3c02f1000000003000000000", SCSI_IOCTL_DATA_IN, 48}};
        int n = 0;
        for (const auto& command : commands) {
            // n counts from 0, so before(0) runs ahead of the piece and before(3) ahead of the
            // last command.
            before(n++);
            // Data-in buffers are zeroed, so only bytes the call writes can appear in the reply
            // text. Data-out buffers are filled with piece, so the bytes sent, and the digest
            // traced for them, depend on it. Only the first 0x8000 bytes are touched, the largest
            // length in the table.
            std::memset(data_, command.dataIn == SCSI_IOCTL_DATA_IN ? 0 : piece, 0x8000);
            got.push_back(Send(drive, command.cdb, command.dataIn, command.length));
        }
        // A second handle with no access rights, used only for the media-change call whose result
        // becomes the "mcn" line.
        HANDLE notify = CreateFileA("\\\\.\\E:", 0, 3, nullptr, OPEN_EXISTING, 0, nullptr);
        PREVENT_MEDIA_REMOVAL lock{1};
        // The input length passed is 1, the size of the one flag set in lock.
        got.push_back("mcn " +
                      std::to_string(DeviceIoControl(notify, IOCTL_STORAGE_MCN_CONTROL, &lock, 1,
                                                     nullptr, 0, &returned, nullptr)));
        CloseHandle(notify);
        CloseHandle(drive);
        return got;
    }

  private:
    // Sends one pass-through command over data_ and renders the result as one comparable line:
    // success flag, system error, SCSI status, bytes moved, sense as hex over its reported length
    // and, for data-in only, the moved bytes as hex. A data-in call that fails with error 5 and
    // moves nothing gives "cmd 0 err 5 st 0 moved 0 sense  data ", where each empty hex field
    // leaves a double space.
    std::string Send(HANDLE drive, const std::string& cdb, UCHAR dataIn, ULONG length) {
        testsupport::PassThroughBlock block =
            testsupport::PassThroughRequest(HexBytes(cdb), dataIn, length, 5, data_);
        BOOL ok = testsupport::SendPassThrough(drive, block);
        // The system error is read only when the call failed, so a stale value from an earlier
        // call never shows on a successful line.
        const std::uint32_t err = ok ? 0 : native::LastSystemError();
        std::string line = "cmd " + std::to_string(ok) + " err " + std::to_string(err) + " st " +
                           std::to_string(block.Spt.ScsiStatus) + " moved " +
                           std::to_string(block.Spt.DataTransferLength) + " sense " +
                           testsupport::HexText(block.SenseBuffer, block.Spt.SenseInfoLength);
        if (dataIn == SCSI_IOCTL_DATA_IN) {
            line += " data " + testsupport::HexText(data_, block.Spt.DataTransferLength);
        }
        return line;
    }

    // memory_ owns the global block; data_ is its locked address, reused as every command's
    // buffer.
    HGLOBAL memory_;
    std::uint8_t* data_;
};

// On the virtual clock, so that the replay's trace shows the recorded times.
class ReplayTargetTest : public ::testing::Test {
  protected:
    // Saves the clock kind so TearDown can restore it, then switches to virtual time and resets
    // it. This way the recording's times start from the same point as the replay's.
    void SetUp() override {
        previousClock_ = GetClockKind();
        SetClockKind(ClockKind::Virtual);
        platform::testing::ResetVirtualClock();
    }
    void TearDown() override {
        // Stops any platform a test started, as VirtualTimeMayReplayARecording does, before the
        // saved clock kind is put back.
        StopPlatform();
        SetClockKind(previousClock_);
    }

    // Every file a test writes lives in this fixture's temporary folder.
    std::filesystem::path Path(const char* name) const { return folder_.Path() / name; }

    // Records the conversation with a fake drive: a piece taken, an INQUIRY answer, a CHECK
    // CONDITION, a call that fails with system error 5.
    std::vector<std::string> Record() {
        // The state is shared between the fake target and the lambda below, which changes its
        // outcome between commands.
        auto state = std::make_shared<devicetest::FakeDriveState>();
        // Nine bytes of data-in, the length the second outcome reports as moved for the 96-byte
        // request.
        state->dataIn = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
        state->sense = HexBytes("700002000000000a000000003a0000000000");
        // The error the fourth call fails with; the first test checks that it comes out as "err
        // 5".
        state->systemError = 5;
        devices::testing::SetDriveTarget('E',
                                         std::make_shared<devicetest::FakeDeviceTarget>(state));
        std::string error;
        // The trace stays open for the whole conversation and is closed after it, so
        // recorded.jsonl is complete before Replay reads it.
        EXPECT_TRUE(devices::OpenDeviceTrace(Path("recorded.jsonl").string(), error)) << error;
        // Outcomes by command index; before(n) installs outcomes[n] just ahead of the n-th command
        // of Run.
        const devices::ScsiOutcome outcomes[] = {
            {true, 0, 0, 0x8000}, {true, 0, 0, 9}, {true, 2, 18, 0}, {false, 0, 0, 0}};
        std::vector<std::string> got =
            conversation_.Run(0x5a, [&](int n) { state->outcome = outcomes[n]; });
        devices::CloseDeviceTrace();
        return got;
    }

    // Puts the recording on E (source "FILE" or "FILE#X"); false with the reason when it cannot.
    bool Replay(const std::string& source, std::string& error) {
        // On failure MakeReplayTarget gives null and sets error. The result, null or not, is put
        // on E, and the returned flag only says whether a target was made.
        std::shared_ptr<devices::DeviceTarget> target = devices::MakeReplayTarget(source, error);
        devices::testing::SetDriveTarget('E', target);
        return target != nullptr;
    }

    testsupport::TempFolder folder_{"replay_target"};
    Conversation conversation_;
    ClockKind previousClock_ = ClockKind::Real;
};

TEST_F(ReplayTargetTest, AnswersAsTheDriveDidAndTracesTheSameEvents) {
    const std::vector<std::string> recorded = Record();
    // recorded[5] is the fourth command's line, after "open", "caps" and three commands. Checking
    // it first shows that the recording holds the failing call the replay must reproduce.
    ASSERT_EQ(recorded[5], "cmd 0 err 5 st 0 moved 0 sense  data ");
    std::string error;
    ASSERT_TRUE(Replay(Path("recorded.jsonl").string(), error)) << error;
    ASSERT_TRUE(devices::OpenDeviceTrace(Path("replayed.jsonl").string(), error)) << error;
    // The clock is reset again, so replayed events carry the same times as the recorded ones,
    // which began right after SetUp's reset.
    platform::testing::ResetVirtualClock();

    EXPECT_EQ(conversation_.Run(0x5a, [](int) {}), recorded);
    devices::CloseDeviceTrace();
    std::vector<std::string> first = ReadLines(Path("recorded.jsonl"));
    std::vector<std::string> second = ReadLines(Path("replayed.jsonl"));
    // Both traces must have the same number of lines and match from the second line on; the first
    // line, the recording header, is left out of the comparison.
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::vector<std::string>(second.begin() + 1, second.end()),
              std::vector<std::string>(first.begin() + 1, first.end()));
}

TEST_F(ReplayTargetTest, ADivergenceNamesTheLineAndFailsEveryCallAfterIt) {
    Record();
    std::string error;
    ASSERT_TRUE(Replay(Path("recorded.jsonl").string(), error)) << error;
    const std::string recording = Path("recorded.jsonl").string();
    // Index 3 is the file's fourth line (header, open, caps, then the first command), the event
    // that the changed piece will fail to match.
    const std::string held = ReadLines(recording)[3];
    // Takes the 64 hex characters that follow the 10-character prefix "sha256":", the digest the
    // recording holds for that piece.
    const std::string sha256 = held.substr(held.find("\"sha256\":\"") + 10, 64);

    ::testing::internal::CaptureStderr();
    // Open and capabilities come before the changed piece, so they still answer as recorded.
    const std::vector<std::string> got = conversation_.Run(0x5b, [](int) {});
    const std::string told = ::testing::internal::GetCapturedStderr();

    // Another piece (0x5b bytes instead of 0x5a): the call fails without sense, and so does all
    // that follows.
    EXPECT_EQ(
        got, (std::vector<std::string>{"open ok", "caps 1 65536", "cmd 0 err 0 st 0 moved 0 sense ",
                                       "cmd 0 err 0 st 0 moved 0 sense  data ",
                                       "cmd 0 err 0 st 0 moved 0 sense  data ",
                                       "cmd 0 err 0 st 0 moved 0 sense  data ", "mcn 0"}));
    // The message names the file and the 1-based line of the held event. It then gives both events
    // as cdb, direction with length, and digest, so the two can be compared by eye.
    EXPECT_EQ(told, "velmtool: replay of " + recording +
                        " stopped at line 4: the recording holds 'cmd cdb 3b07f0000000008000000000 "
                        "out 32768 sha256 " +
                        sha256 +
                        "', the program sent 'cmd cdb 3b07f0000000008000000000 out 32768 sha256 "
                        "a90ff70ad51360979071d268065d422fdea638d17ee71a1dd76d12f4e71578b1'\n");
}

TEST_F(ReplayTargetTest, PicksOneDriveOfSeveral) {
    testsupport::TempFolder folder("replay_pick");
    // An open event for E that succeeded on handle 1; F's open below, on handle 2, is recorded as
    // failed, which the last check relies on.
    const std::string open = R"({"ev":"open","t":0,"path":"p","letter":"E","access":"0xc0000000",)"
                             R"("h":1,"ok":true,"err":0,"ms":0})"
                             "\n";
    // A header naming two drives, E and F, followed by an open event for each.
    std::string two = R"({"ev":"recording","format":"velmtool-recording","version":1,"program":"",)"
                      R"("system":"Windows","drives":{"E":"\\\\.\\E:","F":"\\\\.\\F:"}})"
                      "\n" +
                      open;
    two += R"({"ev":"open","t":0,"path":"p","letter":"F","access":"0x00000000","h":2,"ok":false,)"
           R"("err":0,"ms":0})"
           "\n";
    folder.Write("two.jsonl", two);
    const std::string path = (folder.Path() / "two.jsonl").string();
    // G and C, letters the file does not hold, and a source with no "#" all give the same error.
    // It lists the held drives and offers the first one as an example source.
    struct Case {
        const char* name;
        std::string source;
        std::string error;  // empty: the target is made
    } cases[] = {
        {"drive E picked", path + "#E", ""},
        {"drive F picked", path + "#F", ""},
        {"a drive it does not hold", path + "#G",
         path + " holds drives E, F: pick one as replay:" + path + "#E"},
        {"none picked", path, path + " holds drives E, F: pick one as replay:" + path + "#E"},
        {"no such file", path + ".none", "cannot read '" + path + ".none'"},
        {"a letter that had no drive", path + "#C",
         path + " holds drives E, F: pick one as replay:" + path + "#E"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::string error;
        // Each row calls Replay again, replacing whatever the previous row put on E.
        EXPECT_EQ(Replay(row.source, error), row.error.empty());
        EXPECT_EQ(error, row.error);
    }
    std::string error;
    // F's stream is put on E. Opening E then fails as F's recorded open did, so the replay answers
    // from the stream picked, not from the letter it is installed on.
    ASSERT_TRUE(Replay(path + "#F", error)) << error;
    EXPECT_EQ(CreateFileA("\\\\.\\E:", 0, 3, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE)
        << "drive F's open failed";
}

TEST(RecordingTest, RefusesWhatItCannotReplayNamingTheLine) {
    const std::string open = R"({"ev":"open","t":0,"path":"p","letter":"E","access":"0xc0000000",)"
                             R"("h":1,"ok":true,"err":0,"ms":0})"
                             "\n";
    const std::string command =
        R"({"ev":"cmd","t":0,"h":1,"cdb":"12","in":true,"len":96,"timeout":2,"ok":true,)"
        R"("status":0,"sense":"","crc32":"00000000","moved":2,"reply":"REPLY","sha256":"",)"
        R"("err":0,"ms":0})"
        "\n";
    // Replaces the 5-character REPLY placeholder with the given text. The command says 2 bytes
    // moved, so only 4 lower-case hex characters are accepted.
    auto with = [&](const std::string& reply) {
        std::string line = command;
        return line.replace(line.find("REPLY"), 5, reply);
    };
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"empty", "", "empty: not a velmtool recording"},
        {"a trace without its first line", open,
         "line 1: not a velmtool recording (its first line names no format)"},
        {"a newer format",
         R"({"ev":"recording","format":"velmtool-recording","version":2,"program":"",)"
         R"("system":"Linux","drives":{}})",
         "line 1: format version 2 is not one this program reads (1 to 1)"},
        {"another format",
         R"({"ev":"recording","format":"other","version":1,"program":"","system":"Linux",)"
         R"("drives":{}})",
         "line 1: format 'other' is not velmtool-recording"},
        {"not JSON", kHeader + "{\"ev\":", "line 2: not a JSON object"},
        {"a handle never opened", kHeader + with("abcd"), "line 2: handle 1 is not open there"},
        {"a reply shorter than the bytes moved", kHeader + open + with("ab"),
         "line 3: \"reply\" must be the 2 bytes moved"},
        {"a reply that is not hex", kHeader + open + with("zz00"),
         "line 3: \"reply\" must be lower-case hex"},
        {"an unknown event", kHeader + R"({"ev":"eject","t":0,"h":1})",
         "line 2: \"ev\" must be open, close, mcn, caps, address, cmd, gone or reopen"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Recording recording;
        std::string error;
        EXPECT_FALSE(ParseRecording(row.text, recording, error));
        EXPECT_EQ(error, row.error);
    }
    Recording recording;
    std::string error;
    ASSERT_TRUE(ParseRecording(kHeader + open + with("abcd"), recording, error)) << error;
    // Both events land in E's stream in file order; the command keeps its line number and has its
    // reply decoded to bytes.
    ASSERT_EQ(recording.streams['E'].size(), 2u);
    EXPECT_EQ(recording.streams['E'][1].line, 3);
    EXPECT_EQ(recording.streams['E'][1].reply, (std::vector<std::uint8_t>{0xab, 0xcd}));
}

// A replayed drive is no real one: its restart waits may take no time, so virtual time is
// allowed with it, where a real drive refuses it.
TEST_F(ReplayTargetTest, VirtualTimeMayReplayARecording) {
    Record();
    testsupport::ScopedEnv env;
    // With the virtual clock and a replay as the only drive, StartPlatform must succeed and keep
    // the virtual clock.
    env.Set("VELM_CLOCK", "virtual");
    env.Set("VELM_DRIVES", "E=replay:" + Path("recorded.jsonl").string());
    env.Set("VELM_TRACE", {});
    std::string error;
    ASSERT_TRUE(StartPlatform(error)) << error;
    EXPECT_EQ(GetClockKind(), ClockKind::Virtual);
    // Reset after start, so the run begins at the time origin the recording used.
    platform::testing::ResetVirtualClock();
    EXPECT_EQ(conversation_.Run(0x5a, [](int) {})[0], "open ok");
}

}  // namespace
