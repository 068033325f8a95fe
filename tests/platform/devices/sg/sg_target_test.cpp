/*
 * Exercises MakeSgTarget, and the targets and handles it returns, against two fakes. FakeMachine
 * is a fake tree of dev and sys nodes. FakeSystem records opens, closes and ioctl calls, and can
 * be told to refuse opens, treat nodes as unwritable or answer ioctls through a lambda. Case
 * tables check which node a handle opens for each name and access, how busy drives are reported
 * between readers and writers, and how a drive that came back under new numbers is found again.
 * They also check how capabilities, SCSI addresses and startup warnings are derived from sysfs
 * files and ioctl answers. Most table-driven tests build a fresh machine for each row so no state
 * carries over.
 */
#include "platform/devices/sg/sg_target.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <scsi/scsi.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform/devices/drive_use.h"
#include "platform/files.h"
#include "sg_fake_system.h"

namespace {

using platform::GENERIC_READ;
using platform::GENERIC_WRITE;
using platform::devices::DriveUse;
using platform::devices::sg::MakeSgTarget;
using sgtest::FakeMachine;
using sgtest::FakeSystem;
namespace fs = std::filesystem;

// Full access: as the table below expects, Open turns it into O_RDWR, GENERIC_READ alone into
// O_RDONLY, and 0 into the read-only notification handle.
constexpr std::uint32_t kReadWrite = GENERIC_READ | GENERIC_WRITE;

using Setup = std::function<void(FakeMachine&, FakeSystem&)>;

// One row of the table: setup runs before the target is made, named is the path handed to
// MakeSgTarget, and opened and flags are what the last recorded open must show.
struct OpenCase {
    const char* name;
    Setup setup;
    const char* named;  // under dev/
    std::uint32_t access;
    const char* opened;  // under dev/
    int flags;
};

const OpenCase kOpenCases[] = {
    {"srN with an sg node: commands go through sgN",
     [](FakeMachine& m, FakeSystem&) { m.AddDrive(0, 2); }, "sr0", kReadWrite, "sg2",
     O_RDWR | O_NONBLOCK},
    {"no sg module: commands go through srN",
     [](FakeMachine& m, FakeSystem&) { m.AddDrive(0, -1); }, "sr0", kReadWrite, "sr0",
     O_RDWR | O_NONBLOCK},
    {"sysfs knows sgN but /dev has no node for it: srN",
     [](FakeMachine& m, FakeSystem&) {
         // sysfs still pairs sr0 with sg1, but the node is removed, so the open must fall back to
         // the block node.
         m.AddDrive(0, 1);
         fs::remove(m.Dev("sg1"));
     },
     "sr0", kReadWrite, "sr0", O_RDWR | O_NONBLOCK},
    {"sgN refuses the open: srN instead",
     [](FakeMachine& m, FakeSystem& s) {
         m.AddDrive(0, 2);
         // The fake refuses opens of this path, so the target has to try srN next.
         s.refused.insert(m.Dev("sg2"));
     },
     "sr0", kReadWrite, "sr0", O_RDWR | O_NONBLOCK},
    {"the drive named by its sgN", [](FakeMachine& m, FakeSystem&) { m.AddDrive(0, 2); }, "sg2",
     kReadWrite, "sg2", O_RDWR | O_NONBLOCK},
    {"a symlink to srN",
     [](FakeMachine& m, FakeSystem&) {
         m.AddDrive(1, 3);
         // A relative link inside dev; the expected sg3 shows that the link is followed to sr1 and
         // on to that drive's sg node.
         fs::create_symlink("sr1", m.Dev("cdrom"));
     },
     "cdrom", kReadWrite, "sg3", O_RDWR | O_NONBLOCK},
    {"the notification handle (access 0): the named node, read-only",
     [](FakeMachine& m, FakeSystem&) { m.AddDrive(0, 2); }, "sr0", 0, "sr0", O_RDONLY | O_NONBLOCK},
    {"read access alone opens read-only", [](FakeMachine& m, FakeSystem&) { m.AddDrive(0, 2); },
     "sr0", GENERIC_READ, "sg2", O_RDONLY | O_NONBLOCK},
};

// For every row the node actually opened and its flags must match, whatever path named the drive.
TEST(SgTarget, OpensTheNodeThatCarriesCommands) {
    for (const OpenCase& row : kOpenCases) {
        SCOPED_TRACE(row.name);
        FakeMachine machine;
        auto system = std::make_shared<FakeSystem>(machine);
        // setup runs after the system exists but before MakeSgTarget, so the target sees the
        // altered tree and the refusals.
        row.setup(machine, *system);
        std::string error;
        auto target = MakeSgTarget(machine.Dev(row.named), system, error);
        ASSERT_NE(target, nullptr) << error;

        auto handle = target->Open(row.access);

        ASSERT_NE(handle, nullptr);
        ASSERT_FALSE(system->opens.empty());
        // Only the last open is checked, since a refused attempt on the sg node can come before
        // it.
        const sgtest::OpenCall& last = system->opens.back();
        EXPECT_GE(last.fd, 0);
        EXPECT_EQ(last.path, machine.Dev(row.opened));
        EXPECT_EQ(last.flags, row.flags);
    }
}

// A machine with drive sr0 and its sgN, seen through a recording system.
struct OneDrive {
    // generic is the sg number that AddDrive pairs with sr0.
    explicit OneDrive(int generic) { machine.AddDrive(0, generic); }

    // The drive's target as named by its node under dev/.
    std::unique_ptr<platform::devices::DeviceTarget> Target(const std::string& named) {
        std::string error;
        return MakeSgTarget(machine.Dev(named), system, error);
    }

    FakeMachine machine;
    // Declared after machine so that machine is built first; this initializer constructs
    // FakeSystem from it.
    std::shared_ptr<FakeSystem> system = std::make_shared<FakeSystem>(machine);
};

// With both the sg node and the block node unavailable there is no fallback left, whether they are
// refused or missing.
TEST(SgTarget, OpenFailsWhenEveryNodeIsRefusedOrGone) {
    OneDrive drive(1);
    FakeMachine& machine = drive.machine;
    auto& system = drive.system;
    auto target = drive.Target("sr0");
    ASSERT_NE(target, nullptr);

    // Both the command handle and the access-0 notification handle fail when both nodes are
    // refused.
    system->refused = {machine.Dev("sg1"), machine.Dev("sr0")};
    EXPECT_EQ(target->Open(kReadWrite), nullptr);
    EXPECT_EQ(target->Open(0), nullptr);

    system->refused.clear();
    // Removing the nodes instead of refusing them must fail the same way.
    fs::remove(machine.Dev("sg1"));
    fs::remove(machine.Dev("sr0"));
    EXPECT_EQ(target->Open(kReadWrite), nullptr);
}

// Another program (a second velmtool) that opens the same drive for writing meanwhile is refused;
// readers, as discovery is, are not.
TEST(SgTarget, OneWriterAtATime) {
    OneDrive drive(2);
    auto first = drive.Target("sr0");
    // A second target for the same drive, reached through its sg node, as another program would
    // open it.
    auto second = drive.Target("sg2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    auto writing = first->Open(kReadWrite);
    ASSERT_NE(writing, nullptr);
    // The writer's hold covers the drive whichever node names it, and a read-only open still
    // succeeds.
    EXPECT_EQ(second->Open(kReadWrite), nullptr);
    EXPECT_NE(second->Open(GENERIC_READ), nullptr);
    writing.reset();
    // Once the writing handle is destroyed its hold is gone, and a new writer gets in.
    EXPECT_NE(second->Open(kReadWrite), nullptr);
}

// A program that only reads shares the drive with other readers and is told, as busy, that a
// writer has it; a writer is refused, as busy, while readers keep it past its wait.
TEST(SgTarget, ReadersShareAndAWriterIsTheirsToWaitFor) {
    OneDrive drive(2);
    // A zero wait, so a writer facing readers is refused at once instead of waiting.
    drive.system->readerWait = std::chrono::milliseconds(0);
    auto first = drive.Target("sr0");
    auto second = drive.Target("sg2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // SetDriveUse sets the role for the whole process, so each Open takes the role set last, even
    // though every Open here asks for read-write access.
    auto as = [](DriveUse use) { platform::devices::SetDriveUse(use); };
    // The rest of the process's tests run as a writer, however this one ends.
    struct WriterAgain {
        ~WriterAgain() { platform::devices::SetDriveUse(DriveUse::Writer); }
    } writerAgain;

    as(DriveUse::Reader);
    auto reading = first->Open(kReadWrite);
    ASSERT_NE(reading, nullptr);
    // Two readers share the drive even though both ask for read-write access.
    EXPECT_NE(second->Open(kReadWrite), nullptr);
    as(DriveUse::Writer);
    // As writer, the open fails while a reader holds the drive, and LastOpenFoundBusy reports that
    // a hold, not a missing node, caused it.
    EXPECT_EQ(second->Open(kReadWrite), nullptr);
    EXPECT_TRUE(second->LastOpenFoundBusy());
    reading.reset();

    auto writing = first->Open(kReadWrite);
    ASSERT_NE(writing, nullptr);
    // A successful open clears the busy flag.
    EXPECT_FALSE(first->LastOpenFoundBusy());
    as(DriveUse::Reader);
    // A reader is refused while the writer holds the drive, and this is also reported as busy.
    EXPECT_EQ(second->Open(kReadWrite), nullptr);
    EXPECT_TRUE(second->LastOpenFoundBusy());
}

// A drive that the system took away at its restart and added again under other numbers is found
// by vendor, product and address; the same model at another address is not taken for it.
TEST(SgTarget, DriveThatCameBackUnderOtherNamesIsFoundAgain) {
    FakeMachine machine;
    // Both drives get the same vendor and model, so only the address can tell them apart.
    const auto identify = [&](const std::string& hctl) {
        machine.Write("sys/devices/" + hctl + "/vendor", "HALVERN \n");
        machine.Write("sys/devices/" + hctl + "/model", "DVD-RW  MRX-270 \n");
    };
    machine.AddDrive(0, 2, "1:0:0:0");
    machine.AddDrive(1, 3, "2:0:0:0");
    identify("1:0:0:0");
    identify("2:0:0:0");
    auto system = std::make_shared<FakeSystem>(machine);
    // Refind's search for the drive runs over this fake dev folder.
    system->devRoot = machine.Path("dev");
    std::string error;
    auto target = MakeSgTarget(machine.Dev("sr0"), system, error);
    ASSERT_NE(target, nullptr) << error;
    auto handle = target->Open(kReadWrite);
    ASSERT_NE(handle, nullptr);
    std::uint32_t code = 0;
    EXPECT_TRUE(handle->Present(code)) << "a drive the kernel still has is present";

    // From here every ioctl fails with ENODEV; Present then reports false and passes the errno out
    // through code.
    system->ioctl = [](unsigned long, void*) {
        errno = ENODEV;
        return -1;
    };
    EXPECT_FALSE(handle->Present(code));
    EXPECT_EQ(code, static_cast<std::uint32_t>(ENODEV));
    handle.reset();
    // Every trace of the old sr0 and sg2 is removed, including its sysfs device folder, before the
    // drive is added back at the same address 1:0:0:0 as sr4 with sg5.
    for (const char* gone : {"dev/sr0", "dev/sg2", "sys/block/sr0", "sys/class/scsi_generic/sg2",
                             "sys/devices/1:0:0:0"}) {
        fs::remove_all(machine.Path(gone));
    }
    machine.AddDrive(4, 5, "1:0:0:0");
    identify("1:0:0:0");

    platform::DriveIdentity identity{};
    // Eight vendor bytes followed by sixteen model bytes, matching the padded sysfs strings
    // without their newlines: "HALVERN " and then "DVD-RW  MRX-270 ".
    std::memcpy(identity.VendorProduct, "HALVERN DVD-RW  MRX-270 ", 24);
    // Port 1 matches the host number in 1:0:0:0; the neighbour at 2:0:0:0 has the same model and
    // differs only here.
    identity.Address.PortNumber = 1;
    // Another program checks the neighbour meanwhile: the search neither opens it nor waits.
    const int neighbour = ::open(machine.Dev("sg3").c_str(), O_RDONLY | O_CLOEXEC);
    // A shared flock held outside the fake: a search that opened sg3 would appear in the recorded
    // opens checked below.
    ASSERT_EQ(::flock(neighbour, LOCK_SH | LOCK_NB), 0);
    const std::size_t opensBefore = system->opens.size();
    std::string path;
    auto found = target->Refind(identity, kReadWrite, path, code);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(path, machine.Dev("sr4"));
    EXPECT_EQ(system->opens.back().path, machine.Dev("sg5")) << "commands go through its sgN";
    // Only the opens made by Refind are checked, and none of them may reach the neighbour's sg3 or
    // sr1.
    for (std::size_t i = opensBefore; i < system->opens.size(); ++i) {
        EXPECT_NE(system->opens[i].path, machine.Dev("sg3"));
        EXPECT_NE(system->opens[i].path, machine.Dev("sr1"));
    }
    ::close(neighbour);

    // Another program updates the drive that came back: it is not taken, and standard error says
    // why.
    found.reset();
    const int otherWriter = ::open(machine.Dev("sg5").c_str(), O_RDONLY | O_CLOEXEC);
    // An exclusive flock on sg5 marks the drive that came back as held by a writer, so Refind must
    // refuse it.
    ASSERT_EQ(::flock(otherWriter, LOCK_EX | LOCK_NB), 0);
    // stderr is captured to check that the message names sr4 and gives the reason.
    testing::internal::CaptureStderr();
    EXPECT_EQ(target->Refind(identity, kReadWrite, path, code), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(machine.Dev("sr4") +
                        " is the drive that restarted, but another program is updating it"),
              std::string::npos)
        << said;
    ::close(otherWriter);

    // No drive is on port 7, so nothing matches, and code carries ENODEV.
    identity.Address.PortNumber = 7;
    EXPECT_EQ(target->Refind(identity, kReadWrite, path, code), nullptr);
    EXPECT_EQ(code, static_cast<std::uint32_t>(ENODEV));
}

TEST(SgTarget, ClosingAHandleClosesItsNode) {
    OneDrive drive(0);
    auto handle = drive.Target("sr0")->Open(kReadWrite);
    ASSERT_NE(handle, nullptr);
    // The handle's descriptor is the one from the most recent open.
    int fd = drive.system->LastFd();
    handle.reset();
    EXPECT_EQ(drive.system->closed.count(fd), 1u);
}

// Each path must be refused with exactly the error text given in its row.
TEST(SgTarget, RefusesPathsThatAreNoDriveNode) {
    struct Case {
        const char* name;
        const char* path;
        const char* error;
    } cases[] = {
        {"missing node", "sr9", "no such device"},
        {"another kind of node", "sda",
         "not a CD/DVD drive node (/dev/srN) or SCSI generic node (/dev/sgN)"},
        {"sr without a number", "sr",
         "not a CD/DVD drive node (/dev/srN) or SCSI generic node "
         "(/dev/sgN)"},
    };
    FakeMachine machine;
    // Regular files, not device nodes: sda and sr exist but fail the name check, while sr9 is
    // never created.
    machine.Write("dev/sda", "");
    machine.Write("dev/sr", "");
    auto system = std::make_shared<FakeSystem>(machine);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::string error;
        EXPECT_EQ(MakeSgTarget(machine.Dev(row.path), system, error), nullptr);
        EXPECT_EQ(error, row.error);
    }
}

class SgHandleQueries : public testing::Test {
  protected:
    std::unique_ptr<platform::devices::DeviceHandle> OpenDrive(const char* named) {
        // Each call starts a fresh system; target_ is kept in the fixture so the target outlives
        // this call along with the handle.
        system_ = std::make_shared<FakeSystem>(machine_);
        std::string error;
        target_ = MakeSgTarget(machine_.Dev(named), system_, error);
        return target_ ? target_->Open(kReadWrite) : nullptr;
    }

    // Answers SG_GET_VERSION_NUM, SG_GET_RESERVED_SIZE and SCSI_IOCTL_GET_IDLUN as told.
    void Answer(bool version, int reserved, std::int64_t devId) {
        // Captured by value because the lambda runs after Answer returns; any request not enabled
        // fails with ENOTTY.
        system_->ioctl = [=](unsigned long request, void* argument) {
            if (request == SG_GET_VERSION_NUM && version) {
                *static_cast<int*>(argument) = 30527;
                return 0;
            }
            if (request == SG_GET_RESERVED_SIZE && reserved > 0) {
                *static_cast<int*>(argument) = reserved;
                return 0;
            }
            if (request == SCSI_IOCTL_GET_IDLUN && devId >= 0) {
                static_cast<std::uint32_t*>(argument)[0] = static_cast<std::uint32_t>(devId);
                return 0;
            }
            errno = ENOTTY;
            return -1;
        };
    }

    FakeMachine machine_;
    std::shared_ptr<FakeSystem> system_;
    std::unique_ptr<platform::devices::DeviceTarget> target_;
};

// With a queue folder present, the expected 512 KiB limit comes from the fake queue, not from the
// 32768 reserved size.
TEST_F(SgHandleQueries, CapabilitiesComeFromTheDriveQueue) {
    machine_.AddDrive(0, 0);
    auto handle = OpenDrive("sr0");
    ASSERT_NE(handle, nullptr);
    Answer(true, 32768, -1);
    platform::IO_SCSI_CAPABILITIES capabilities;
    // Filling with 0xEE shows that every checked field is written by GetCapabilities, not left
    // over from the caller.
    std::memset(&capabilities, 0xEE, sizeof capabilities);

    ASSERT_TRUE(handle->GetCapabilities(capabilities));
    EXPECT_EQ(capabilities.Length, 24u);
    EXPECT_EQ(capabilities.MaximumTransferLength, 512u * 1024);
    EXPECT_EQ(capabilities.MaximumPhysicalPages, 128u);
    EXPECT_EQ(capabilities.AlignmentMask, 0u);
    EXPECT_EQ(capabilities.TaggedQueuing, 0);
    // The first ioctl went to the descriptor that the handle opened.
    EXPECT_EQ(system_->calls.front().fd, system_->LastFd());
}

TEST_F(SgHandleQueries, CapabilitiesWithoutAQueueTakeTheReservedSize) {
    machine_.AddDrive(0, 0);
    // Without the queue folder the reserved size is the only limit: 65536 bytes and 17 pages, one
    // more than 65536 / 4096.
    fs::remove_all(machine_.Path("sys/block/sr0/queue"));
    auto handle = OpenDrive("sg0");
    ASSERT_NE(handle, nullptr);
    Answer(true, 65536, -1);
    platform::IO_SCSI_CAPABILITIES capabilities{};

    ASSERT_TRUE(handle->GetCapabilities(capabilities));
    EXPECT_EQ(capabilities.MaximumTransferLength, 65536u);
    EXPECT_EQ(capabilities.MaximumPhysicalPages, 17u);
}

// The largest transfer is the smallest limit any source gives; BLKSECTGET answers the sg node in
// bytes and the block node in sectors.
TEST_F(SgHandleQueries, LargestTransferIsTheSmallestLimitInItsOwnUnits) {
    struct Case {
        const char* name;
        bool sgNode;            // the drive has /dev/sg0, which a handle opens first
        const char* hardKb;     // sysfs max_hw_sectors_kb; null: no queue folder
        const char* softKb;     // sysfs max_sectors_kb; null: none
        int sectGet;            // BLKSECTGET's answer; 0: the call fails
        std::uint32_t largest;  // MaximumTransferLength
        std::uint32_t pages;    // MaximumPhysicalPages
    };
    // In the rows without a queue folder, the pages equal length / 4096 + 1, so 16384 gives 5 and
    // 32768 gives 9; with a queue folder the pages stay 128. The third row's 64 sectors of 512
    // bytes make 32768.
    const Case cases[] = {
        {"the soft limit below the hardware's", true, "512", "120", 0, 120 * 1024, 128},
        {"the sg node answers bytes", true, nullptr, nullptr, 16384, 16384, 5},
        {"the block node answers sectors", false, nullptr, nullptr, 64, 32768, 9},
        {"the node's answer below the queue's", true, "512", "512", 16384, 16384, 128},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        FakeMachine machine;
        // -1 leaves the drive with no sg node, so the handle opens the block node.
        machine.AddDrive(0, row.sgNode ? 0 : -1);
        if (row.hardKb == nullptr) {
            fs::remove_all(machine.Path("sys/block/sr0/queue"));
        } else {
            machine.Write("sys/block/sr0/queue/max_hw_sectors_kb", row.hardKb);
        }
        if (row.softKb != nullptr) {
            machine.Write("sys/block/sr0/queue/max_sectors_kb", row.softKb);
        }
        auto system = std::make_shared<FakeSystem>(machine);
        // row is captured by reference; it stays alive for the whole iteration, which is as long
        // as the handle.
        system->ioctl = [&row](unsigned long request, void* argument) {
            if (request == SG_GET_VERSION_NUM) {
                *static_cast<int*>(argument) = 30527;
                return 0;
            }
            if (request == BLKSECTGET && row.sectGet != 0) {
                // An int for the sg node and an unsigned short for the block node, so each node is
                // answered at its own width.
                if (row.sgNode) {
                    *static_cast<int*>(argument) = row.sectGet;
                } else {
                    *static_cast<unsigned short*>(argument) =
                        static_cast<unsigned short>(row.sectGet);
                }
                return 0;
            }
            if (request == SG_GET_RESERVED_SIZE) {
                *static_cast<int*>(argument) = 1 << 20;
                return 0;
            }
            errno = ENOTTY;
            return -1;
        };
        std::string error;
        auto target = MakeSgTarget(machine.Dev("sr0"), system, error);
        ASSERT_NE(target, nullptr) << error;
        auto handle = target->Open(kReadWrite);
        ASSERT_NE(handle, nullptr);
        platform::IO_SCSI_CAPABILITIES capabilities{};
        ASSERT_TRUE(handle->GetCapabilities(capabilities));
        EXPECT_EQ(capabilities.MaximumTransferLength, row.largest);
        EXPECT_EQ(capabilities.MaximumPhysicalPages, row.pages);
    }
}

// Without an answer to the version query, GetCapabilities must fail.
TEST_F(SgHandleQueries, CapabilitiesFailForANodeThatIsNoScsiDevice) {
    machine_.AddDrive(0, 0);
    auto handle = OpenDrive("sr0");
    ASSERT_NE(handle, nullptr);
    Answer(false, 32768, -1);
    platform::IO_SCSI_CAPABILITIES capabilities{};
    EXPECT_FALSE(handle->GetCapabilities(capabilities));
}

TEST_F(SgHandleQueries, AddressAnswers) {
    struct Case {
        const char* name;
        std::int64_t devId;  // -1: SCSI_IOCTL_GET_IDLUN fails
        bool sysfs;          // the device folder has scsi_device/4:0:1:0
        bool ok;
        int port, path, target, lun;
    } cases[] = {
        {"from SCSI_IOCTL_GET_IDLUN", 0x03010205, true, true, 3, 1, 5, 2},
        {"from sysfs when the ioctl fails", -1, true, true, 4, 0, 1, 0},
        {"neither", -1, false, false, 0, 0, 0, 0},
    };
    // 0x03010205 gives port 3, path 1, target 5 and lun 2: the port is in the top byte, the path
    // below it, the lun in the second byte and the target in the lowest. The sysfs row reads
    // host:channel:target:lun from 4:0:1:0.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        FakeMachine machine;
        machine.AddDrive(0, 0, "4:0:1:0");
        if (!row.sysfs) {
            fs::remove_all(machine.Path("sys/devices/4:0:1:0/scsi_device"));
        }
        auto system = std::make_shared<FakeSystem>(machine);
        std::string error;
        auto target = MakeSgTarget(machine.Dev("sr0"), system, error);
        auto handle = target->Open(kReadWrite);
        ASSERT_NE(handle, nullptr);
        // The ioctl is set after Open, so only GetAddress sees these answers.
        system->ioctl = [&](unsigned long request, void* argument) {
            if (request == SCSI_IOCTL_GET_IDLUN && row.devId >= 0) {
                static_cast<std::uint32_t*>(argument)[0] = static_cast<std::uint32_t>(row.devId);
                return 0;
            }
            errno = ENOTTY;
            return -1;
        };
        platform::SCSI_ADDRESS address{};

        ASSERT_EQ(handle->GetAddress(address), row.ok);
        if (row.ok) {
            // Length must be 8 whether the address came from the ioctl or from sysfs.
            EXPECT_EQ(address.Length, 8u);
            EXPECT_EQ(address.PortNumber, row.port);
            EXPECT_EQ(address.PathId, row.path);
            EXPECT_EQ(address.TargetId, row.target);
            EXPECT_EQ(address.Lun, row.lun);
        }
    }
}

// Falls back to the numeric gid when there is no group entry.
std::string GroupOf(const std::string& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    group* entry = getgrgid(status.st_gid);
    return entry != nullptr ? entry->gr_name : std::to_string(status.st_gid);
}

// Replaces every occurrence of each placeholder: {dev} becomes Dev(""), the dev folder with its
// trailing slash, and {group} becomes the group of node.
std::string Expand(std::string text, const FakeMachine& machine, const std::string& node) {
    for (auto [key, value] : {std::pair<std::string, std::string>{"{dev}", machine.Dev("")},
                              {"{group}", GroupOf(machine.Dev(node))}}) {
        for (std::size_t at; (at = text.find(key)) != std::string::npos;) {
            text.replace(at, key.size(), value);
        }
    }
    return text;
}

// With mode 0660 the node's group could write, so the warning suggests joining it; with 0600 only
// root is offered. CAP_SYS_RAWIO lets srN carry the command when the drive was named by sr0, but
// not when it was named by sg0, and an unwritable srN warns even with CAP_SYS_RAWIO.
TEST(SgTarget, WarnsAtStartWhenWriteBufferWouldBeRefused) {
    struct Case {
        const char* name;
        int sg;  // -1: no sg module
        const char* named;
        std::set<std::string> notWritable;  // under dev/
        bool rawIo;
        mode_t mode;
        const char* warning;  // {dev}: the dev folder with its slash; {group}: the node's group
    } cases[] = {
        {"sg writable", 0, "sr0", {}, false, 0660, ""},
        {"sg not writable: its group would let it through",
         0,
         "sr0",
         {"sg0"},
         false,
         0660,
         "{dev}sr0: WRITE BUFFER would be refused: no write permission on {dev}sg0 (add yourself "
         "to group {group}, or run as root)"},
        {"sg not writable, nor by its group",
         0,
         "sr0",
         {"sg0"},
         false,
         0600,
         "{dev}sr0: WRITE BUFFER would be refused: no write permission on {dev}sg0 (run as root)"},
        {"sg not writable, but srN with CAP_SYS_RAWIO carries it",
         0,
         "sr0",
         {"sg0"},
         true,
         0660,
         ""},
        {"named sg not writable",
         0,
         "sg0",
         {"sg0"},
         true,
         0660,
         "{dev}sg0: WRITE BUFFER would be refused: no write permission on {dev}sg0 (add yourself "
         "to group {group}, or run as root)"},
        {"only srN, without CAP_SYS_RAWIO",
         -1,
         "sr0",
         {},
         false,
         0660,
         "{dev}sr0: WRITE BUFFER would be refused: {dev}sr0 passes it only with CAP_SYS_RAWIO, "
         "and the drive has no /dev/sgN (load the sg module with 'modprobe sg', or run as root)"},
        {"only srN, with CAP_SYS_RAWIO", -1, "sr0", {}, true, 0660, ""},
        {"only srN, not writable",
         -1,
         "sr0",
         {"sr0"},
         true,
         0660,
         "{dev}sr0: WRITE BUFFER would be refused: no write permission on {dev}sr0 (add yourself "
         "to group {group}, or run as root)"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        FakeMachine machine;
        machine.AddDrive(0, row.sg);
        auto system = std::make_shared<FakeSystem>(machine);
        for (const std::string& node : row.notWritable) {
            system->notWritable.insert(machine.Dev(node));
            // notWritable drives the fake's write check, while the real mode tells the target
            // whether the node's group could write.
            fs::permissions(machine.Dev(node), fs::perms(row.mode));
        }
        system->rawIo = row.rawIo;
        std::string error;
        auto target = MakeSgTarget(machine.Dev(row.named), system, error);
        ASSERT_NE(target, nullptr) << error;
        // {group} names the group of the first unwritable node, or sr0's group when no node is
        // listed.
        std::string refused = row.notWritable.empty() ? "sr0" : *row.notWritable.begin();

        EXPECT_EQ(target->StartupWarning(), Expand(row.warning, machine, refused));
    }
}

}  // namespace
