/*
 * Exercises the dialog's logging and message reporting on their own. PathTail names a file by the
 * last twelve bytes of its path. The dialog operations append catalog strings or plain text to the
 * global log, show message boxes, write the attention block and report a firmware file that cannot
 * be opened. A dialog subclass skips the dialog's own start-up, and the fixture records only the
 * events a single action causes. The log and the OEM code page are globals, and the fixture resets
 * both before each test.
 */
#include "ui/progress_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"
#include "resources/resource_ids.h"
#include "resources/resource_table.h"
#include "tests/support/hex_text.h"
#include "tests/support/recording_window_backend.h"
#include "tests/support/scoped_env.h"
#include "ui/updater_dlg.h"

namespace {

using testsupport::HexString;
using testsupport::RecordingWindowBackend;

struct TailCase {
    const char* name;
    std::string path;
    std::string tailHex;
};

// Bytes are counted, not characters. A path shorter than twelve bytes comes back whole,
// "/Q47AB1CD.128" loses only its slash, and a cut inside a multibyte UTF-8 character keeps the
// trailing bytes as they are. The expected tails are spelled in hex so that such byte sequences
// compare exactly.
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
    for (const TailCase& row : cases) {
        EXPECT_EQ(PathTail(row.path), HexString(row.tailHex)) << row.name;
    }
}

// The main dialog with only the class library's initialisation, so the log operations can be
// exercised on their own.
class LogOnlyDialog : public CUpdaterDlg {
  protected:
    // Calling the class library's implementation directly bypasses CUpdaterDlg's own OnInitDialog,
    // so none of its start-up work runs.
    platform::BOOL OnInitDialog() override { return CDialog::OnInitDialog(); }
};

class ProgressLogTest : public testing::Test {
  protected:
    void SetUp() override {
        m_env.Set("LC_ALL", "C");
        platform::RegisterResources(ProgramResources());
        m_backend = &RecordingWindowBackend::Install();
        // The log is global and outlives each dialog, so it is emptied for every test. Code page
        // 437 gives the English literals unless a case sets another.
        g_strLog.clear();
        g_nOemCodePage = 437;
    }
    // Runs action on a shown dialog and returns what the person saw during it.
    std::vector<std::string> Seen(const std::function<void(CUpdaterDlg&)>& action) {
        LogOnlyDialog dialog;
        std::vector<std::string> seen;
        m_backend->Then([&] {
            // Only events recorded after this point belong to the action; the dialog's own
            // creation events are left out.
            const std::size_t before = m_backend->Events().size();
            action(dialog);
            seen.assign(m_backend->Events().begin() + before, m_backend->Events().end());
        });
        // The step that fills seen runs inside the modal loop, so seen is complete once DoModal
        // returns.
        EXPECT_EQ(dialog.DoModal(), platform::IDCANCEL);
        return seen;
    }

    RecordingWindowBackend* m_backend = nullptr;
    testsupport::ScopedEnv m_env;
};

TEST_F(ProgressLogTest, ReportMessageShowsTheBoxBeforeTheLine) {
    g_strLog = "earlier";
    const std::vector<std::string> seen = Seen([](CUpdaterDlg& dialog) {
        dialog.ReportMessage(IDS_DEVICE_OPEN_FAILED, IDS_DEVICE_OPEN_ERROR,
                             IDS_LOG_DEVICE_OPEN_FAILED, platform::MB_OK);
    });
    // The message box comes first and the log line second; the line is joined to the earlier log
    // with a CRLF.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "box Device open error|Device open failed|0",
                        "text 1005 earlier\r\nDevice open failed",
                    }));
    EXPECT_EQ(g_strLog, "earlier\r\nDevice open failed");
}

TEST_F(ProgressLogTest, MissingIdsGiveEmptyTexts) {
    g_strLog = "kept";
    const std::vector<std::string> seen = Seen([](CUpdaterDlg& dialog) {
        // Id 112 has no catalog entry. Appending its empty text adds no line break, yet the log
        // control is still set again.
        dialog.AppendLogString(112);
        dialog.ReportMessage(IDS_DISC_IN_DRIVE, 112, 112, platform::MB_OK);
    });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "text 1005 kept");  // shown again, unchanged
    // A missing caption id still produces a box; only the box's message text is checked.
    EXPECT_TRUE(seen[1].starts_with("box ")) << seen[1];
    EXPECT_NE(seen[1].find("|Disc is in drive. Please remove disc from drive.|0"),
              std::string::npos)
        << seen[1];
    EXPECT_EQ(seen[2], "text 1005 kept");
    EXPECT_EQ(g_strLog, "kept");
}

TEST_F(ProgressLogTest, EveryAppendShowsTheWholeLog) {
    const std::vector<std::string> seen = Seen([](CUpdaterDlg& dialog) {
        dialog.AppendLogString(IDS_LOG_PREPARING);
        dialog.AppendLogString(IDS_LOG_DONE);
        dialog.AppendLogText("\r\n1.30");
    });
    // Each append sets the whole log text again. The preparing string starts a new line and ends
    // with an arrow and a space, so the done string completes that same line.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "text 1005 \r\nPreparing for update firmware -> ",
                        "text 1005 \r\nPreparing for update firmware -> done",
                        "text 1005 \r\nPreparing for update firmware -> done\r\n1.30",
                    }));
}

TEST_F(ProgressLogTest, AttentionBlockOnAnEmptyLogStartsWithTheIndentedHeading) {
    const std::vector<std::string> seen = Seen([](CUpdaterDlg& dialog) { dialog.ShowAttention(); });
    const std::string block =
        "                        [ATTENTION]"
        "\r\nDo not turn off/reset computer and drive during update."
        "\r\n\r\nClose all other applications."
        "\r\n\r\nClose all other windows."
        "\r\n\r\nRemove disc from drive.";
    // There is one event per paragraph, each showing the whole log so far. Because the log starts
    // empty, no line break comes before the heading.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen.front(), "text 1005                         [ATTENTION]");
    EXPECT_EQ(seen.back(), "text 1005 " + block);
    EXPECT_EQ(g_strLog, block);
}

// One row of the open-failure table: the path given, the code page in force, and the expected box
// event and appended log text.
struct OpenFailureCase {
    const char* name;
    platform::UINT codePage;
    const char* path;  // may be null
    std::string box;
    std::string line;
};

// Worked tails: "C:\dir\abcdefghijkl.bin" is 23 bytes, so its last twelve, "efghijkl.bin", name
// the file. Code page 932 switches the box and log to Japanese literals. An empty or null path is
// reported with catalog texts instead, whatever the code page.
const OpenFailureCase kOpenFailureCases[] = {
    {"short path used whole", 437, "a.bin", "box Error|File a.bin open failure|0",
     "\r\n a.bin open failure"},
    {"twelve bytes used whole", 437, "Q47AB1CD.128", "box Error|File Q47AB1CD.128 open failure|0",
     "\r\n Q47AB1CD.128 open failure"},
    {"long path by its tail", 437, "C:\\dir\\abcdefghijkl.bin",
     "box Error|File efghijkl.bin open failure|0", "\r\n efghijkl.bin open failure"},
    {"Japanese literals by code page 932", 932, "C:\\dir\\abcdefghijkl.bin",
     "box "
     "ファイルオープンエラー|ファームウェアファイル：efghijkl.binを開くことができませんでした．|0",
     "\r\nファームウェアファイル : efghijkl.bin を開くことができませんでした"},
    {"empty path: catalog texts", 437, "", "box Update stopped|Select firmware file to update|0",
     "\r\nSelect firmware file to update"},
    {"empty path: catalog texts whatever the code page", 932, "",
     "box Update stopped|Select firmware file to update|0", "\r\nSelect firmware file to update"},
    {"no path at all is an empty path", 437, nullptr,
     "box Update stopped|Select firmware file to update|0", "\r\nSelect firmware file to update"},
};

TEST_F(ProgressLogTest, FileOpenFailureNamesTheFileByItsTail) {
    for (const OpenFailureCase& row : kOpenFailureCases) {
        SCOPED_TRACE(row.name);
        g_strLog = "before";
        g_nOemCodePage = row.codePage;
        const std::vector<std::string> seen =
            Seen([&](CUpdaterDlg& dialog) { dialog.ReportFileOpenFailure(row.path); });
        // Exactly two events occur: the box first, then the log control showing the earlier text
        // plus the new line.
        EXPECT_EQ(seen, (std::vector<std::string>{row.box, "text 1005 before" + row.line}));
        EXPECT_EQ(g_strLog, "before" + row.line);
    }
}

TEST_F(ProgressLogTest, TailCutThroughACharacterKeepsItsBytesInTheLog) {
    const std::string path = "C:/dir/\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88.bin";
    Seen([&](CUpdaterDlg& dialog) { dialog.ReportFileOpenFailure(path.c_str()); });
    // The log keeps the raw tail bytes, including the two left over from the split character,
    // without dropping or replacing them.
    EXPECT_EQ(g_strLog, "\r\n " + HexString("8184e38186e381882e62696e") + " open failure");
}

}  // namespace
