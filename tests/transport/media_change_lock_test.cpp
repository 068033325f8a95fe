/*
 * Checks MediaChangeLock, which opens a drive letter and sends that letter's byte as an "mcn"
 * event to turn media change notification off, then sends 0 on the same handle to restore it. Each
 * test reads the recorded trace through Seen, which turns the events into short lines so that
 * order, handle and byte compare as plain strings. The lock keeps the handle from
 * DisableMediaChangeNotify and reports it through hNotifyDrive. The tests show that this handle is
 * not closed by the restore, by a second lock call or when the lock goes.
 */
#include "transport/media_change_lock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/transport/simulated_drives.h"

namespace {

using transporttest::PutDrive;

class MediaChangeLockTest : public transporttest::TracedTest {
  protected:
    // The trace as short lines: "open <path> <access> h<n>", "mcn h<n> <byte>", "close h<n>".
    std::vector<std::string> Seen() const {
        std::vector<std::string> lines;
        for (const nlohmann::json& e : Trace()) {
            // An event with no handle, such as a refused open, prints as "hnone".
            const std::string handle =
                e["h"].is_null() ? "none" : std::to_string(e["h"].get<int>());
            if (e["ev"] == "open") {
                lines.push_back("open " + e["path"].get<std::string>() + " " +
                                e["access"].get<std::string>() + " h" + handle);
            } else if (e["ev"] == "mcn") {
                lines.push_back("mcn h" + handle + " " + std::to_string(e["byte"].get<int>()));
            } else {
                // Any other event, such as a close, prints as its name and handle.
                lines.push_back(e["ev"].get<std::string>() + " h" + handle);
            }
        }
        return lines;
    }
};

TEST_F(MediaChangeLockTest, LockSendsTheLetterAndRestoreSendsZeroOnTheSameHandle) {
    PutDrive('E');

    MediaChangeLock lock;
    EXPECT_NE(lock.DisableMediaChangeNotify('E'), 0);
    const platform::HANDLE lockHandle = lock.hNotifyDrive();
    EXPECT_NE(lock.RestoreMediaChangeNotify(), 0);

    const std::vector<std::string> seen = Seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].starts_with("open \\\\.\\E: 0x00000000 h")) << seen[0];
    // The handle token is whatever follows the last space, such as "h3", so the later lines can be
    // matched against it.
    const std::string handle = seen[0].substr(seen[0].rfind(' ') + 1);
    // 69 is the character code of 'E'.
    EXPECT_EQ(seen[1], "mcn " + handle + " 69");
    EXPECT_EQ(seen[2], "mcn " + handle + " 0");
    EXPECT_EQ(lock.hNotifyDrive(), lockHandle);  // still open
}

TEST_F(MediaChangeLockTest, EachLockTakesAHandleOfItsOwn) {
    PutDrive('Y');

    MediaChangeLock lock;
    EXPECT_NE(lock.DisableMediaChangeNotify('Y'), 0);
    const platform::HANDLE first = lock.hNotifyDrive();
    EXPECT_NE(lock.RestoreMediaChangeNotify(), 0);
    EXPECT_NE(lock.DisableMediaChangeNotify('Y'), 0);

    EXPECT_NE(lock.hNotifyDrive(), first);
    const std::vector<std::string> seen = Seen();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_TRUE(seen[3].starts_with("open ")) << seen[3];
    // 89 is the character code of 'Y'. Because the trace holds no close, the first lock's handle
    // is still open when the second lock opens its own.
    EXPECT_EQ(seen[4].substr(seen[4].rfind(' ')), " 89");
    for (const std::string& line : seen) {
        EXPECT_FALSE(line.starts_with("close")) << line;
    }
}

TEST_F(MediaChangeLockTest, LockOnAnAbsentDriveFailsAndSoDoesTheRestore) {
    MediaChangeLock lock;
    EXPECT_EQ(lock.DisableMediaChangeNotify('K'), 0);
    // After a failed lock the handle reads as INVALID_HANDLE_VALUE; before any lock it is nullptr,
    // as the next test shows.
    EXPECT_EQ(lock.hNotifyDrive(), platform::INVALID_HANDLE_VALUE);
    // The restore answers 0 and adds nothing to the trace, which holds only the refused open.
    EXPECT_EQ(lock.RestoreMediaChangeNotify(), 0);
    EXPECT_EQ(Seen(), std::vector<std::string>{"open \\\\.\\K: 0x00000000 hnone"});
}

TEST_F(MediaChangeLockTest, RestoreWithoutALockSendsNothing) {
    PutDrive('E');
    MediaChangeLock lock;
    EXPECT_EQ(lock.hNotifyDrive(), nullptr);
    EXPECT_EQ(lock.RestoreMediaChangeNotify(), 0);
    EXPECT_TRUE(Seen().empty());
}

// Two locks hold two handles: restoring one leaves the other's notification off.
TEST_F(MediaChangeLockTest, TwoLocksKeepTheirOwnHandles) {
    PutDrive('D');
    PutDrive('E');
    MediaChangeLock onD;
    MediaChangeLock onE;
    ASSERT_NE(onD.DisableMediaChangeNotify('D'), 0);
    ASSERT_NE(onE.DisableMediaChangeNotify('E'), 0);
    EXPECT_NE(onD.hNotifyDrive(), onE.hNotifyDrive());

    EXPECT_NE(onD.RestoreMediaChangeNotify(), 0);

    const std::vector<std::string> seen = Seen();
    // The five lines are the open and mcn for D, the open and mcn for E, then D's restore, whose
    // handle must be D's and not E's.
    ASSERT_EQ(seen.size(), 5u);
    const std::string dHandle = seen[0].substr(seen[0].rfind(' ') + 1);
    EXPECT_EQ(seen[4], "mcn " + dHandle + " 0");
}

// The handle is left open when the lock goes (as the program's one lock always did): the trace of
// a run keeps no close for it.
TEST_F(MediaChangeLockTest, ALockThatGoesLeavesItsHandleOpen) {
    PutDrive('E');
    {
        MediaChangeLock lock;
        ASSERT_NE(lock.DisableMediaChangeNotify('E'), 0);
    }
    for (const std::string& line : Seen()) {
        EXPECT_FALSE(line.starts_with("close")) << line;
    }
}

}  // namespace
