// The Windows drive target (platform/devices/spti/): which VELM_DRIVES targets name a drive of the
// system, that a letter with no drive behind it does not open, and the lock its handles take.

#include <gtest/gtest.h>

#include <string>

#include "platform/devices/device_targets.h"
#include "platform/devices/drive_use.h"
#include "platform/devices/spti/named_drive_lock.h"
#include "platform/devices/system_drives.h"
#include "platform/files.h"

namespace {

using namespace platform::devices;

TEST(SptiTargetTest, TakesDrivePathsOnly) {
    struct Case {
        const char* name;
        const char* path;
        bool drive;
    };
    const Case cases[] = {
        {"a drive path", "\\\\.\\E:", true},        {"a lower-case letter", "\\\\.\\e:", true},
        {"a Linux device path", "/dev/sr0", false}, {"no colon", "\\\\.\\E", false},
        {"a root folder", "E:\\", false},           {"a simulated drive", "sim:e.json", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsSystemDrivePath(row.path), row.drive);
        std::string error;
        const std::unique_ptr<DeviceTarget> target = MakeSystemDriveTarget(row.path, error);
        EXPECT_EQ(target != nullptr, row.drive);
        EXPECT_EQ(error, row.drive ? "" : "not a drive path (use \\\\.\\X:)");
    }
}

TEST(SptiTargetTest, LetterWithoutDriveDoesNotOpen) {
    std::string error;
    const std::unique_ptr<DeviceTarget> target = MakeSystemDriveTarget("\\\\.\\Q:", error);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->Open(platform::GENERIC_READ | platform::GENERIC_WRITE), nullptr);
}

// A handle takes its lock before the drive is opened: a reader is kept out by a writer only, a
// writer by anyone (after a wait for readers, left out here). A letter without a drive, once the
// lock is had, fails as one that cannot be opened, and keeps no lock.
TEST(SptiTargetTest, ALockedDriveIsBusy) {
    constexpr std::uint32_t kReadWrite = platform::GENERIC_READ | platform::GENERIC_WRITE;
    enum class Holder { None, Reader, Writer };
    struct Case {
        const char* name;
        DriveUse use;
        Holder holder;
        bool busy;
    } const cases[] = {
        {"a writer beside a writer", DriveUse::Writer, Holder::Writer, true},
        {"a reader beside a writer", DriveUse::Reader, Holder::Writer, true},
        {"a reader beside a reader", DriveUse::Reader, Holder::Reader, false},
        {"a reader alone", DriveUse::Reader, Holder::None, false},
        {"a writer alone", DriveUse::Writer, Holder::None, false},
    };
    struct WriterAgain {
        ~WriterAgain() { SetDriveUse(DriveUse::Writer); }
    } writerAgain;
    std::string error;
    const std::unique_ptr<DeviceTarget> target = MakeSystemDriveTarget("\\\\.\\R:", error);
    ASSERT_NE(target, nullptr);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SetDriveUse(row.use);
        spti::NamedDriveLock other('R');
        if (row.holder != Holder::None) {
            ASSERT_TRUE(row.holder == Holder::Writer ? other.TryExclusive() : other.TryShared());
        }
        EXPECT_EQ(target->Open(kReadWrite), nullptr);
        EXPECT_EQ(target->LastOpenFoundBusy(), row.busy);
        spti::NamedDriveLock after('R');
        EXPECT_EQ(after.TryShared(), row.holder != Holder::Writer) << "the open kept no lock";
    }
}

TEST(SptiTargetTest, SystemDrivesAreLettersCToYWithTheirPaths) {
    for (const SystemDrive& drive : ListSystemDrives()) {
        EXPECT_GE(drive.letter, 'C');
        EXPECT_LE(drive.letter, 'Y');
        EXPECT_EQ(drive.path, std::string("\\\\.\\") + drive.letter + ":");
    }
}

}  // namespace
