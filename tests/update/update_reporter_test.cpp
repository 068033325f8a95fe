// The operations that report to the person, as the events a face receives: boxes before their
// lines, catalog texts by id, texts held in the code by the code page, files named by their tail.

#include "update/update_reporter.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "platform/resources.h"
#include "resources/resource_ids.h"
#include "resources/resource_table.h"
#include "tests/support/hex_text.h"
#include "tests/support/scoped_env.h"
#include "update/literal_texts.h"

namespace {

using testsupport::HexString;

// A face that writes one line per event: "box CAPTION|TEXT" or "log ID TEXT".
class RecordingEvents : public UpdateEvents {
  public:
    // Every event in the order the face got it, so tests can check that a box comes before its log
    // line; each log line keeps its id, and literal texts arrive with id 0.
    std::vector<std::string> lines;
    // Kept apart from lines so that table-driven tests can compare only the boxes and ignore the
    // log events between them.
    std::vector<std::string> boxes;  // "CAPTION|TEXT"
    // Lets a test compare the whole log without depending on how many LogLine calls the reporter
    // splits it into.
    std::string logText;             // every log line's text, one after another

    // Writes the id into the line so a test can tell which catalog entry was used, even when the
    // text is empty.
    void LogLine(platform::UINT id, const std::string& text) override {
        lines.push_back("log " + std::to_string(id) + " " + text);
        logText += text;
    }
    void ShowMessage(const std::string& text, const std::string& caption) override {
        lines.push_back("box " + caption + "|" + text);
        boxes.push_back(caption + "|" + text);
    }
    // Confirmation and progress events are answered or dropped without recording, so only log
    // lines and boxes appear in the transcript.
    bool Confirm(const std::string&, const std::string&) override { return true; }
    void SetProgress(int) override {}
    void AdvanceProgress(int) override {}
    void DriveIdentified(const std::string&, const std::string&) override {}
    void UpdateEnded() override {}
};

// The expected tail is written in hex so that a tail starting partway through a multi-byte
// character can be written byte for byte.
struct TailCase {
    const char* name;
    std::string path;
    std::string tailHex;
};

// PathTail counts bytes, not characters: the thirteen-byte "/Q47AB1CD.128" loses only its slash,
// and "C:\dir\abcdefghijkl.bin" keeps its last twelve bytes. A path of twelve bytes or fewer comes
// back whole, and an empty path gives an empty tail.
TEST(PathTail, KeepsTheLastTwelveBytes) {
    const TailCase cases[] = {
        {"empty", "", ""},
        {"shorter than twelve", "a.bin", "612e62696e"},
        {"exactly twelve, whole", "Q47AB1CD.128", "51343741423143442e313238"},
        {"thirteen loses the first byte", "/Q47AB1CD.128", "51343741423143442e313238"},
        {"long path", "C:\\dir\\abcdefghijkl.bin", "65666768696a6b6c2e62696e"},
        {"cut through a three-byte character keeps its last two bytes",
         "C:/dir/\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88.bin", "8184e38186e381882e62696e"},
    };
    // The row name is streamed into the failure message so a failing row can be identified within
    // the loop.
    for (const TailCase& row : cases) {
        EXPECT_EQ(PathTail(row.path), HexString(row.tailHex)) << row.name;
    }
}

// Each test in this fixture gets a locale of C and the program's resource table registered, so
// catalog ids resolve to their texts.
class UpdateReporterTest : public testing::Test {
  protected:
    void SetUp() override {
        // With LC_ALL at C the catalog texts come out in English even under code page 932, as the
        // empty-path rows of kOpenFailureCases show.
        m_env.Set("LC_ALL", "C");
        platform::RegisterResources(ProgramResources());
    }

    RecordingEvents m_events;
    testsupport::ScopedEnv m_env;
};

// The first id gives the box text, the second its caption and the third the log line. The box is
// shown before the line is logged, and the logged catalog text carries its own leading "\r\n".
TEST_F(UpdateReporterTest, ReportMessageShowsTheBoxBeforeTheLine) {
    UpdateReporter reporter(m_events, 437);
    reporter.ReportMessage(IDS_DEVICE_OPEN_FAILED, IDS_DEVICE_OPEN_ERROR,
                           IDS_LOG_DEVICE_OPEN_FAILED);
    EXPECT_EQ(m_events.lines, (std::vector<std::string>{
                                  "box Device open error|Device open failed",
                                  "log 113 \r\nDevice open failed",
                              }));
}

// Id 112 has no catalog text, yet each call still reaches the face, with an empty log text or
// caption. LogLength stays 0 because empty texts add no bytes.
TEST_F(UpdateReporterTest, MissingIdsGiveEmptyTexts) {
    UpdateReporter reporter(m_events, 437);
    reporter.AppendLogString(112);
    reporter.ReportMessage(IDS_DISC_IN_DRIVE, 112, 112);
    EXPECT_EQ(m_events.lines, (std::vector<std::string>{
                                  "log 112 ",
                                  "box |Disc is in drive. Please remove disc from drive.",
                                  "log 112 ",
                              }));
    EXPECT_EQ(reporter.LogLength(), 0u);
}

// LogLength sums the bytes of every logged text, whether it came from a catalog id or from literal
// text sent with id 0.
TEST_F(UpdateReporterTest, LogLengthCountsEveryLineReported) {
    UpdateReporter reporter(m_events, 437);
    reporter.AppendLogString(IDS_LOG_PREPARING);
    reporter.AppendLogString(IDS_LOG_DONE);
    reporter.AppendLogText("\r\n1.30");
    EXPECT_EQ(m_events.lines, (std::vector<std::string>{
                                  "log 118 \r\nPreparing for update firmware -> ",
                                  "log 119 done",
                                  "log 0 \r\n1.30",
                              }));
    // The expected length is that of the three texts joined in order, including both "\r\n" pairs.
    EXPECT_EQ(reporter.LogLength(),
              std::string("\r\nPreparing for update firmware -> done\r\n1.30").size());
}

// ShowAttention logs catalog ids 135 to 139 in order with no box; the heading is logged with its
// leading spaces and without a line break.
TEST_F(UpdateReporterTest, AttentionBlockStartsWithTheIndentedHeading) {
    UpdateReporter reporter(m_events, 437);
    reporter.ShowAttention();
    EXPECT_EQ(m_events.lines, (std::vector<std::string>{
                                  "log 135                         [ATTENTION]",
                                  "log 136 \r\nDo not turn off/reset computer and drive "
                                  "during update.",
                                  "log 137 \r\n\r\nClose all other applications.",
                                  "log 138 \r\n\r\nClose all other windows.",
                                  "log 139 \r\n\r\nRemove disc from drive.",
                              }));
}

struct OpenFailureCase {
    const char* name;
    platform::UINT codePage;
    const char* path;
    std::string box;
    std::string line;
};

// Paths of twelve bytes or fewer are shown whole and longer ones by their twelve-byte tail. Code
// page 932 switches the box and line to Japanese literal texts, whose box uses a full-width colon
// and period while the log uses " : ". An empty path falls back to catalog texts whatever the code
// page.
const OpenFailureCase kOpenFailureCases[] = {
    {"short path used whole", 437, "a.bin", "Error|File a.bin open failure",
     "\r\n a.bin open failure"},
    {"twelve bytes used whole", 437, "Q47AB1CD.128", "Error|File Q47AB1CD.128 open failure",
     "\r\n Q47AB1CD.128 open failure"},
    {"long path by its tail", 437, "C:\\dir\\abcdefghijkl.bin",
     "Error|File efghijkl.bin open failure", "\r\n efghijkl.bin open failure"},
    {"Japanese literals by code page 932", 932, "C:\\dir\\abcdefghijkl.bin",
     "ファイルオープンエラー|ファームウェアファイル：efghijkl.binを開くことができませんでした．",
     "\r\nファームウェアファイル : efghijkl.bin を開くことができませんでした"},
    {"empty path: catalog texts", 437, "", "Update stopped|Select firmware file to update",
     "\r\nSelect firmware file to update"},
    {"empty path: catalog texts whatever the code page", 932, "",
     "Update stopped|Select firmware file to update", "\r\nSelect firmware file to update"},
};

// Each row gets a fresh face, so its boxes and log start empty, and exactly one box is expected.
TEST_F(UpdateReporterTest, FileOpenFailureNamesTheFileByItsTail) {
    for (const OpenFailureCase& row : kOpenFailureCases) {
        SCOPED_TRACE(row.name);
        RecordingEvents events;
        UpdateReporter(events, row.codePage).ReportFileOpenFailure(row.path);
        EXPECT_EQ(events.boxes, std::vector{row.box});
        EXPECT_EQ(events.logText, row.line);
    }
}

// The cut leaves an incomplete character at the start of the tail, but the log line carries those
// bytes unchanged, as a literal text under id 0.
TEST_F(UpdateReporterTest, TailCutThroughACharacterKeepsItsBytesInTheLog) {
    const std::string path = "C:/dir/\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88.bin";
    UpdateReporter(m_events, 437).ReportFileOpenFailure(path);
    EXPECT_EQ(m_events.lines.back(),
              "log 0 \r\n " + HexString("8184e38186e381882e62696e") + " open failure");
}

struct ReportCase {
    const char* name;
    int result;
    std::string path;
    std::string box;      // "caption|text"; empty: no box
    std::string logLine;  // the log line; empty: none
};

// Result 5 reports an open failure and 6 a hardware mismatch. Results 0 to 4 each name an edition
// padded to eight bytes, with a box and no log line. Every other value, including 7, 10 and -1,
// reports nothing. The edition rows show the file by the same twelve-byte tail rule as open
// failures.
const ReportCase ENGLISH_REPORTS[] = {
    {"open failure names the file's tail", 5, "/fw/dir/Q47AB1CD.128",
     "Error|File Q47AB1CD.128 open failure", "\r\n Q47AB1CD.128 open failure"},
    {"open failure of the empty kernel path of a short path", 5, "",
     "Update stopped|Select firmware file to update", "\r\nSelect firmware file to update"},
    {"hardware mismatch", 6, "/fw/Q47AB1CD.128", "Update stopped|Improper Hardware Version",
     "\r\nImproper Hardware Version"},
    {"maker's edition", 0, "/fw/Q47AB1CD.128",
     "Update stopped|Improper firmware file : Q47AB1CD.128\r\nPlease use firmware data for "
     "Halvern ",
     ""},
    {"K edition", 1, "/fw/Q47AB1CD.128",
     "Update stopped|Improper firmware file : Q47AB1CD.128\r\nPlease use firmware data for "
     "KERA    ",
     ""},
    {"T edition, a long path cut to 12 bytes", 2, "/firmware/files/Q47AB1CD.128",
     "Update stopped|Improper firmware file : Q47AB1CD.128\r\nPlease use firmware data for "
     "TOLVEX  ",
     ""},
    {"U edition, a short path shown whole", 3, "fw/a.128",
     "Update stopped|Improper firmware file : fw/a.128\r\nPlease use firmware data for ULMOR   ",
     ""},
    {"V edition", 4, "/fw/Q47AB1CD.128",
     "Update stopped|Improper firmware file : Q47AB1CD.128\r\nPlease use firmware data for "
     "VESKA   ",
     ""},
    {"7 shows nothing", 7, "/fw/Q47AB1CD.128", "", ""},
    {"10 shows nothing", 10, "/fw/Q47AB1CD.128", "", ""},
    {"a negative value shows nothing", -1, "/fw/Q47AB1CD.128", "", ""},
};

// Under this locale and code page 932 the edition boxes separate their two sentences with a lone
// "\r" rather than "\r\n".
const ReportCase JAPANESE_REPORTS[] = {
    {"open failure", 5, "/fw/dir/Q47AB1CD.128",
     "ファイルオープンエラー|ファームウェアファイル：Q47AB1CD.128を開くことができませんでした．",
     "\r\nファームウェアファイル : Q47AB1CD.128 を開くことができませんでした"},
    {"hardware mismatch", 6, "/fw/Q47AB1CD.128",
     "ハードウェアバージョンエラー|ハードウェアバージョンが一致しませんでした",
     "\r\nハードウェアバージョンが一致しませんでした"},
    {"maker's edition", 0, "/fw/Q47AB1CD.128",
     "モデル名不一致|ファームウェアファイルQ47AB1CD.128を書き込むことはできません．\rHalvern "
     "ドライブ用のファームウェアファイルをご使用下さい．",
     ""},
    {"T edition", 2, "/fw/Q47AB1CD.128",
     "モデル名不一致|ファームウェアファイルQ47AB1CD.128を書き込むことはできません．\rTOLVEX  "
     "ドライブ用のファームウェアファイルをご使用下さい．",
     ""},
    {"V edition", 4, "/fw/Q47AB1CD.128",
     "モデル名不一致|ファームウェアファイルQ47AB1CD.128を書き込むことはできません．\rVESKA   "
     "ドライブ用のファームウェアファイルをご使用下さい．",
     ""},
    {"10 shows nothing", 10, "/fw/Q47AB1CD.128", "", ""},
};

TEST_F(UpdateReporterTest, ReportImproperFirmwareTellsWhyACheckFailed) {
    // Runs the English rows under locale C with code page 437, then the Japanese rows under
    // ja_JP.UTF-8 with code page 932.
    for (const auto& [locale, codePage, cases] :
         {std::tuple<const char*, platform::UINT, std::span<const ReportCase>>{"C", 437,
                                                                               ENGLISH_REPORTS},
          {"ja_JP.UTF-8", 932, JAPANESE_REPORTS}}) {
        // The locale is set before each group's reporters are built, and the fixture's m_env holds
        // the change.
        m_env.Set("LC_ALL", locale);
        for (const ReportCase& c : cases) {
            SCOPED_TRACE(c.name);
            RecordingEvents events;
            UpdateReporter(events, codePage).ReportImproperFirmware(c.result, c.path);
            // An empty box in a row means the call must show no box at all, not an empty one.
            EXPECT_EQ(events.boxes,
                      c.box.empty() ? std::vector<std::string>{} : std::vector{c.box});
            EXPECT_EQ(events.logText, c.logLine);
        }
    }
}

}  // namespace
