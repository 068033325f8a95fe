/*
 * Checks how a drive handle stops and restarts the drive's media-change polling through
 * ControlMediaChange(true) and ControlMediaChange(false). The fixture builds a fake machine with
 * drive sr0 and sg0, whose poll file holds 2000, and each test makes a target over a recording
 * FakeSystem so that opens, closed descriptors and the poll file can be checked afterwards. When
 * the exclusive open of the block node succeeds, that open alone holds polling off and the poll
 * file is left untouched. When the fake reports the drive busy, the handle writes 0 to the poll
 * file and later writes the saved setting back. The tests cover overlapping handles, failed
 * restores, handle destruction and a request to end the program.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/devices/sg/sg_target.h"
#include "platform/termination.h"
#include "sg_fake_system.h"

namespace {

using platform::devices::sg::MakeSgTarget;
namespace fs = std::filesystem;

// Relative to the fake machine's root; the fixture seeds it with "2000\n", and restores are
// expected back as "2000" without the newline.
constexpr const char* kPollFile = "sys/block/sr0/events_poll_msecs";
// ExclusiveFd picks out the exclusive open of the block node by matching exactly this flag set.
constexpr int kExclusive = O_RDWR | O_EXCL | O_NONBLOCK;

class SgMediaPoll : public testing::Test {
  protected:
    SgMediaPoll() {
        machine_.AddDrive(0, 0);
        machine_.Write(kPollFile, "2000\n");
    }

    // Each call replaces system_, so the recorded opens and closes start empty for the new target;
    // the loop in the first test relies on this to check each name on its own.
    void MakeTarget(const char* named = "sr0") {
        system_ = std::make_shared<sgtest::FakeSystem>(machine_);
        std::string error;
        target_ = MakeSgTarget(machine_.Dev(named), system_, error);
        ASSERT_NE(target_, nullptr) << error;
    }

    // The fd of the exclusive open of the block node, -1 when none was made.
    int ExclusiveFd() const {
        // The first matching open wins, and the EXPECT checks that the block node sr0 is opened
        // even when the target was named by its sg node.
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
    // Naming the drive by its block node or by its sg node must both end in the exclusive open of
    // sr0.
    for (const char* named : {"sr0", "sg0"}) {
        SCOPED_TRACE(named);
        MakeTarget(named);
        auto handle = target_->Open(0);
        ASSERT_NE(handle, nullptr);

        ASSERT_TRUE(handle->ControlMediaChange(true));
        int fd = ExclusiveFd();
        ASSERT_GE(fd, 0);
        // The descriptor stays open while polling is held off, and the poll file is untouched
        // because the exclusive open alone does the job.
        EXPECT_EQ(system_->closed.count(fd), 0u);
        EXPECT_EQ(machine_.Read(kPollFile), "2000\n");

        EXPECT_TRUE(handle->ControlMediaChange(false));
        EXPECT_EQ(system_->closed.count(fd), 1u);
    }
}

TEST_F(SgMediaPoll, WhenTheDriveIsBusyThePollSettingIsSavedAndRestored) {
    MakeTarget();
    // Makes the exclusive open fail, which forces the fallback of writing to the poll file.
    system_->exclusiveBusy = true;
    auto handle = target_->Open(0);

    ASSERT_TRUE(handle->ControlMediaChange(true));
    EXPECT_EQ(machine_.Read(kPollFile), "0");
    ASSERT_TRUE(handle->ControlMediaChange(false));
    // The saved value comes back without the newline the fixture wrote.
    EXPECT_EQ(machine_.Read(kPollFile), "2000");
}

// The poll file that a cleanup registered after the lock's shows on standard error.
std::string g_shownPollFile;

// A request to end the program (here SIGTERM, before any update holds it) ends the program with
// the drive's own poll setting back in place, although the handle still holds the polling off.
TEST_F(SgMediaPoll, ARequestToEndTheProgramPutsThePollSettingBackFirst) {
    // In threadsafe style the child re-runs the test from the start, so the fixture and
    // g_shownPollFile are set up again before the statement runs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MakeTarget();
    system_->exclusiveBusy = true;
    // The cleanup lambda has no captures and reads the path through this global.
    g_shownPollFile = machine_.Path(kPollFile);
    EXPECT_EXIT(
        {
            platform::StartTerminationRequests();
            auto handle = target_->Open(0);
            if (!handle->ControlMediaChange(true)) {
                std::exit(1);
            }
            std::fprintf(stderr, "while held: %s\n", machine_.Read(kPollFile).c_str());
            platform::AddTerminationCleanup([] {
                std::ifstream in(g_shownPollFile);
                std::string setting;
                std::getline(in, setting);
                std::fprintf(stderr, "at the end: %s\n", setting.c_str());
            });
            ::kill(::getpid(), SIGTERM);
            for (;;) {
                ::pause();
            }
        },
        testing::KilledBySignal(SIGTERM), "^while held: 0\nat the end: 2000\n$");
}

// Each update opens a new notification handle and the old one stays open: a second switch-off
// must not take our own 0 for the drive's setting.
TEST_F(SgMediaPoll, ASecondHandleKeepsTheDrivesOwnSetting) {
    MakeTarget();
    system_->exclusiveBusy = true;
    auto first = target_->Open(0);
    // Two handles on one target, each taking its own hold through the poll file.
    auto second = target_->Open(0);

    ASSERT_TRUE(first->ControlMediaChange(true));
    ASSERT_TRUE(second->ControlMediaChange(true));
    // Releasing the first handle leaves 0 in place because the second still holds polling off.
    ASSERT_TRUE(first->ControlMediaChange(false));
    EXPECT_EQ(machine_.Read(kPollFile), "0") << "the second handle still holds it";
    ASSERT_TRUE(second->ControlMediaChange(false));
    EXPECT_EQ(machine_.Read(kPollFile), "2000");

    // A fresh switch-off after everything is released must read 2000 as the drive's setting again.
    ASSERT_TRUE(second->ControlMediaChange(true));
    ASSERT_TRUE(second->ControlMediaChange(false));
    EXPECT_EQ(machine_.Read(kPollFile), "2000");
}

TEST_F(SgMediaPoll, SwitchingOnWithoutASwitchOffFails) {
    MakeTarget();
    auto handle = target_->Open(0);
    // A release with no earlier switch-off has nothing to put back, so it reports failure.
    EXPECT_FALSE(handle->ControlMediaChange(false));
}

TEST_F(SgMediaPoll, FailsWhenNeitherWayIsOpen) {
    MakeTarget();
    system_->exclusiveBusy = true;
    // With the exclusive open busy and the poll file gone, neither way of stopping polling is
    // available, so both calls fail.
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
    // Destroying the handle closes the exclusive descriptor without an explicit
    // ControlMediaChange(false).
    exclusive.reset();
    EXPECT_EQ(system_->closed.count(fd), 1u);

    system_->exclusiveBusy = true;
    auto polled = target_->Open(0);
    ASSERT_TRUE(polled->ControlMediaChange(true));
    EXPECT_EQ(machine_.Read(kPollFile), "0");
    // In the poll-file case, destroying the handle writes the saved setting back.
    polled.reset();
    EXPECT_EQ(machine_.Read(kPollFile), "2000");
}

TEST_F(SgMediaPoll, ASettingThatCouldNotBePutBackIsPutBackLater) {
    MakeTarget();
    system_->exclusiveBusy = true;
    auto handle = target_->Open(0);
    ASSERT_TRUE(handle->ControlMediaChange(true));

    // A directory in the file's place makes the restoring write fail, so the release reports
    // false.
    fs::remove(machine_.Path(kPollFile));
    fs::create_directory(machine_.Path(kPollFile));
    EXPECT_FALSE(handle->ControlMediaChange(false));

    fs::remove(machine_.Path(kPollFile));
    // The file comes back holding 0. The next switch-off must keep the 2000 saved earlier rather
    // than take this 0 as the drive's setting, and the release then writes 2000.
    machine_.Write(kPollFile, "0");
    ASSERT_TRUE(handle->ControlMediaChange(true));
    ASSERT_TRUE(handle->ControlMediaChange(false));
    EXPECT_EQ(machine_.Read(kPollFile), "2000");
}

}  // namespace
