/*
 * Tests an sg drive target's media-change control against a fake system. ControlMediaChange(true)
 * first tries an exclusive, non-blocking open of the block node; if that open is busy, it saves
 * the sysfs events_poll_msecs value and writes 0 there. ControlMediaChange(false), or destroying
 * the handle, closes that fd or writes the saved value back. Each fixture starts with one drive
 * whose poll setting is "2000\n", and MakeTarget must run before ExclusiveFd, which reads the
 * opens recorded by system_.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include "platform/devices/sg/sg_target.h"
#include "sg_fake_system.h"

namespace {

using platform::devices::sg::MakeSgTarget;
namespace fs = std::filesystem;

// Relative to the fake machine's root; tests reach it only through machine_.Read, Write and Path.
constexpr const char* kPollFile = "sys/block/sr0/events_poll_msecs";
// ExclusiveFd matches this exact flag set, so an open of the node with any other flags is not
// taken for the exclusive one.
constexpr int kExclusive = O_RDWR | O_EXCL | O_NONBLOCK;

class SgMediaPoll : public testing::Test {
  protected:
    SgMediaPoll() {
        machine_.AddDrive(0, 0);
        machine_.Write(kPollFile, "2000\n");
    }

    // Each call makes a fresh FakeSystem, so opens and closed describe only the latest target.
    void MakeTarget(const char* named = "sr0") {
        system_ = std::make_shared<sgtest::FakeSystem>(machine_);
        std::string error;
        target_ = MakeSgTarget(machine_.Dev(named), system_, error);
        ASSERT_NE(target_, nullptr) << error;
    }

    // The fd of the exclusive open of the block node, -1 when none was made.
    int ExclusiveFd() const {
        // Returns the first successful exclusive open and checks that it was made on sr0's node,
        // even for a target made from sg0.
        for (const sgtest::OpenCall& call : system_->opens) {
            if (call.flags == kExclusive && call.fd >= 0) {
                EXPECT_EQ(call.path, machine_.Dev("sr0"));
                return call.fd;
            }
        }
        return -1;
    }

    sgtest::FakeMachine machine_;
    std::shared_ptr<sgtest::FakeSystem> system_;
    std::unique_ptr<platform::devices::DeviceTarget> target_;
};

TEST_F(SgMediaPoll, AnExclusiveOpenOfTheBlockNodeStopsPollingUntilReleased) {
    for (const char* named : {"sr0", "sg0"}) {
        SCOPED_TRACE(named);
        MakeTarget(named);
        auto handle = target_->Open(0);
        ASSERT_NE(handle, nullptr);

        ASSERT_TRUE(handle->ControlMediaChange(true));
        int fd = ExclusiveFd();
        ASSERT_GE(fd, 0);
        // While polling is held off this way, the fd stays open and the poll file is left
        // untouched.
        EXPECT_EQ(system_->closed.count(fd), 0u);
        EXPECT_EQ(machine_.Read(kPollFile), "2000\n");

        EXPECT_TRUE(handle->ControlMediaChange(false));
        EXPECT_EQ(system_->closed.count(fd), 1u);
    }
}

TEST_F(SgMediaPoll, WhenTheDriveIsBusyThePollSettingIsSavedAndRestored) {
    MakeTarget();
    // Makes the exclusive open fail, so the target falls back to the poll file.
    system_->exclusiveBusy = true;
    auto handle = target_->Open(0);

    ASSERT_TRUE(handle->ControlMediaChange(true));
    EXPECT_EQ(machine_.Read(kPollFile), "0");
    ASSERT_TRUE(handle->ControlMediaChange(false));
    EXPECT_EQ(machine_.Read(kPollFile), "2000");
}

// Each update opens a new notification handle and the old one stays open: a second switch-off
// must not take our own 0 for the drive's setting.
TEST_F(SgMediaPoll, ASecondHandleKeepsTheDrivesOwnSetting) {
    MakeTarget();
    system_->exclusiveBusy = true;
    auto first = target_->Open(0);
    auto second = target_->Open(0);

    ASSERT_TRUE(first->ControlMediaChange(true));
    ASSERT_TRUE(second->ControlMediaChange(true));
    ASSERT_TRUE(first->ControlMediaChange(false));
    EXPECT_EQ(machine_.Read(kPollFile), "0") << "the second handle still holds it";
    ASSERT_TRUE(second->ControlMediaChange(false));
    EXPECT_EQ(machine_.Read(kPollFile), "2000");

    // Once both handles have restored it, a further cycle still restores 2000, so no stale 0 is
    // kept as the saved value.
    ASSERT_TRUE(second->ControlMediaChange(true));
    ASSERT_TRUE(second->ControlMediaChange(false));
    EXPECT_EQ(machine_.Read(kPollFile), "2000");
}

TEST_F(SgMediaPoll, SwitchingOnWithoutASwitchOffFails) {
    MakeTarget();
    auto handle = target_->Open(0);
    EXPECT_FALSE(handle->ControlMediaChange(false));
}

TEST_F(SgMediaPoll, FailsWhenNeitherWayIsOpen) {
    MakeTarget();
    system_->exclusiveBusy = true;
    // With the exclusive open busy and no poll file, both ways fail.
    fs::remove(machine_.Path(kPollFile));
    auto handle = target_->Open(0);

    EXPECT_FALSE(handle->ControlMediaChange(true));
    EXPECT_FALSE(handle->ControlMediaChange(false));
}

TEST_F(SgMediaPoll, ClosingTheHandleLetsGo) {
    MakeTarget();
    auto exclusive = target_->Open(0);
    ASSERT_TRUE(exclusive->ControlMediaChange(true));
    int fd = ExclusiveFd();
    // Destroying the handle closes the exclusive fd without a ControlMediaChange(false).
    exclusive.reset();
    EXPECT_EQ(system_->closed.count(fd), 1u);

    system_->exclusiveBusy = true;
    auto polled = target_->Open(0);
    ASSERT_TRUE(polled->ControlMediaChange(true));
    EXPECT_EQ(machine_.Read(kPollFile), "0");
    // Destroying a handle that wrote 0 writes the saved setting back.
    polled.reset();
    EXPECT_EQ(machine_.Read(kPollFile), "2000");
}

TEST_F(SgMediaPoll, ASettingThatCouldNotBePutBackIsPutBackLater) {
    MakeTarget();
    system_->exclusiveBusy = true;
    auto handle = target_->Open(0);
    ASSERT_TRUE(handle->ControlMediaChange(true));

    fs::remove(machine_.Path(kPollFile));
    // A directory in the file's place makes the restore write fail.
    fs::create_directory(machine_.Path(kPollFile));
    EXPECT_FALSE(handle->ControlMediaChange(false));

    fs::remove(machine_.Path(kPollFile));
    machine_.Write(kPollFile, "0");
    // The handle still holds the saved 2000 after the failed restore, so switching off again while
    // the file reads "0" must not replace it, and the next switch-on writes 2000.
    ASSERT_TRUE(handle->ControlMediaChange(true));
    ASSERT_TRUE(handle->ControlMediaChange(false));
    EXPECT_EQ(machine_.Read(kPollFile), "2000");
}

}  // namespace
