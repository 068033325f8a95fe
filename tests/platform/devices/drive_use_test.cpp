/*
 * Tests how a run's drive use picks a lock for each handle and how TakeDriveLock behaves against
 * other programs holding the drive. DriveUseFor sets the run's use for one table row and puts back
 * Writer when it goes, so each row and each later test starts from the writer setting. Answers
 * stands in for another program, giving scripted answers to exclusive and shared attempts and
 * counting how often each was asked.
 */
#include "platform/devices/drive_use.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>

#include "platform/files.h"

namespace {

using platform::devices::DriveLock;
using platform::devices::DriveUse;

// Sets the run's drive use for the life of the object.
class DriveUseFor {
  public:
    explicit DriveUseFor(DriveUse use) { platform::devices::SetDriveUse(use); }
    ~DriveUseFor() { platform::devices::SetDriveUse(DriveUse::Writer); }
};

// The lock depends on both the run's use and the handle's access. A writer locks only handles that
// may write, and a handle with access 0 never locks.
TEST(DriveUse, EachHandleTakesTheLockOfItsRunAndAccess) {
    constexpr std::uint32_t kReadWrite = platform::GENERIC_READ | platform::GENERIC_WRITE;
    struct Case {
        const char* name;
        DriveUse use;
        std::uint32_t access;
        DriveLock lock;
    } const cases[] = {
        {"a writer's handle that may write has the drive alone", DriveUse::Writer, kReadWrite,
         DriveLock::Exclusive},
        {"a writer's read-only handle takes none", DriveUse::Writer, platform::GENERIC_READ,
         DriveLock::None},
        {"a reader's handle shares, whatever its access", DriveUse::Reader, kReadWrite,
         DriveLock::Shared},
        {"the media-change handle takes none", DriveUse::Reader, 0, DriveLock::None},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        DriveUseFor use(row.use);
        EXPECT_EQ(platform::devices::LockForAccess(row.access), row.lock);
    }
}

// What another program does to the attempts: each answer in turn, the last one for good.
struct Answers {
    // Must hold at least one answer before the first call. The last one is never popped, so it
    // repeats for every later call.
    std::deque<bool> answers;
    int asked = 0;
    bool operator()() {
        ++asked;
        const bool answer = answers.front();
        if (answers.size() > 1) {
            answers.pop_front();
        }
        return answer;
    }
};

// Worked row "a writer waits for readers to let go": exclusive fails and shared succeeds, so
// readers are present. Exclusive fails again and shared, repeating its last true, succeeds again.
// Exclusive then succeeds, giving 3 exclusive and 2 shared asks. When shared fails, a writer holds
// the drive and the attempt ends after one of each, even with a 60-second wait.
TEST(DriveUse, AWriterWaitsForReadersOnlyAndAReaderForNoOne) {
    struct Case {
        const char* name;
        DriveLock lock;
        std::deque<bool> exclusive;
        std::deque<bool> shared;
        std::chrono::milliseconds readerWait;
        bool taken;
        int exclusiveAsked;
        int sharedAsked;
    } const cases[] = {
        {"no lock asks nothing", DriveLock::None, {false}, {false}, {}, true, 0, 0},
        {"a reader beside readers", DriveLock::Shared, {false}, {true}, {}, true, 0, 1},
        {"a reader while a writer has the drive",
         DriveLock::Shared,
         {false},
         {false},
         {},
         false,
         0,
         1},
        {"a writer alone", DriveLock::Exclusive, {true}, {true}, {}, true, 1, 0},
        {"a writer while another writer has the drive is refused at once",
         DriveLock::Exclusive,
         {false},
         {false},
         std::chrono::milliseconds(60000),
         false,
         1,
         1},
        {"a writer waits for readers to let go",
         DriveLock::Exclusive,
         {false, false, true},
         {true},
         std::chrono::milliseconds(60000),
         true,
         3,
         2},
        {"a writer gives up on readers that stay",
         DriveLock::Exclusive,
         {false},
         {true},
         std::chrono::milliseconds(0),
         false,
         1,
         1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Answers exclusive{row.exclusive};
        Answers shared{row.shared};
        // The lambdas capture the Answers by reference, so the counts are visible after the call.
        const bool taken = platform::devices::TakeDriveLock(
            row.lock, {[&] { return exclusive(); }, [&] { return shared(); }}, row.readerWait);
        EXPECT_EQ(taken, row.taken);
        EXPECT_EQ(exclusive.asked, row.exclusiveAsked);
        EXPECT_EQ(shared.asked, row.sharedAsked);
    }
}

}  // namespace
