// The Windows drive target (platform/devices/spti/): which VELM_DRIVES targets name a drive of the
// system, that a letter with no drive behind it does not open, and that a drive has one writer.

#include <gtest/gtest.h>

#include <string>

#include "platform/devices/device_targets.h"
#include "platform/devices/drive_use.h"
#include "platform/devices/spti/drive_writer_lock.h"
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

// A drive another program writes is busy to a writer and to a program that only reads; a reader
// lets the lock go at once, and a free letter without a drive fails as one that cannot be opened.
TEST(SptiTargetTest, AWrittenDriveIsBusyToWritersAndReaders) {
    using platform::devices::DriveUse;
    using spti::DriveWriterLock;
    constexpr std::uint32_t kReadWrite = platform::GENERIC_READ | platform::GENERIC_WRITE;
    std::string error;
    const std::unique_ptr<DeviceTarget> target = MakeSystemDriveTarget("\\\\.\\Q:", error);
    ASSERT_NE(target, nullptr);
    struct WriterAgain {
        ~WriterAgain() { platform::devices::SetDriveUse(DriveUse::Writer); }
    } writerAgain;
    for (const DriveUse use : {DriveUse::Writer, DriveUse::Reader}) {
        platform::devices::SetDriveUse(use);
        std::unique_ptr<DriveWriterLock> writing = DriveWriterLock::Take('Q');
        ASSERT_NE(writing, nullptr);
        EXPECT_EQ(target->Open(kReadWrite), nullptr);
        EXPECT_TRUE(target->LastOpenFoundBusy());
        writing.reset();
        EXPECT_EQ(target->Open(kReadWrite), nullptr);
        EXPECT_FALSE(target->LastOpenFoundBusy());
        EXPECT_NE(DriveWriterLock::Take('Q'), nullptr) << "no open keeps the lock";
    }
}

TEST(SptiTargetTest, SystemDrivesAreLettersCToYWithTheirPaths) {
    for (const SystemDrive& drive : ListSystemDrives()) {
        EXPECT_GE(drive.letter, 'C');
        EXPECT_LE(drive.letter, 'Y');
        EXPECT_EQ(drive.path, std::string("\\\\.\\") + drive.letter + ":");
    }
}

// The lock is the system's named object, so what one handle of this program sees, another
// program sees too.
TEST(SptiTargetTest, ADriveHasOneWriterAtATime) {
    using spti::DriveWriterLock;
    std::unique_ptr<DriveWriterLock> first = DriveWriterLock::Take('E');
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(DriveWriterLock::Take('E'), nullptr);
    EXPECT_EQ(DriveWriterLock::Take('e'), nullptr) << "the same drive, by its lower-case letter";
    EXPECT_NE(DriveWriterLock::Take('F'), nullptr) << "another drive is free";
    first.reset();
    EXPECT_NE(DriveWriterLock::Take('E'), nullptr) << "free again once the writer is through";
}

}  // namespace
