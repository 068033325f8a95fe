/*
 * FakeMachine builds folders and files under a temporary root. FakeSystem, given that machine,
 * points sysRoot at its sys folder and opens the machine's real files. A test adds drives first,
 * creates the FakeSystem, hands it to the sg code, then reads back the opens, closes and ioctl
 * calls it logged. The refusal sets and flags make open, exclusive open, write checks and raw I/O
 * fail on demand, and the replaceable ioctl function decides each kernel answer.
 */
#pragma once
// Test doubles for the sg backend: a temporary folder laid out like Linux's /dev and /sys for the
// drives a test adds, and a system whose ioctl is a recording fake.

#include <fcntl.h>
#include <scsi/sg.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/devices/sg/sg_system.h"
#include "tests/support/temp_folder.h"

namespace sgtest {

namespace fs = std::filesystem;

class FakeMachine {
  public:
    FakeMachine() {
        // Both folders exist even before any drive is added, so listing them finds an empty
        // folder, not a missing one.
        fs::create_directories(root + "/dev");
        fs::create_directories(root + "/sys/class/scsi_generic");
    }

    std::string Dev(const std::string& name) const { return root + "/dev/" + name; }
    std::string Sys() const { return root + "/sys"; }
    std::string Path(const std::string& relative) const { return root + "/" + relative; }

    // /dev/srN with its sysfs device folder (named H:C:T:L under scsi_device/); with sg >= 0 also
    // /dev/sgM, linked both ways as the sg module does.
    void AddDrive(int sr, int sg, const std::string& hctl = "1:0:0:0") {
        // The links are relative: sys/block/sr0/device goes two levels up to sys and on to
        // devices/1:0:0:0. sys/class/scsi_generic/sg0/device goes three levels up to the same
        // folder. Both therefore resolve inside the temporary root.
        std::string srName = "sr" + std::to_string(sr);
        std::string block = "sys/block/" + srName;
        std::string device = "sys/devices/" + hctl;
        Write("dev/" + srName, "");
        fs::create_directories(Path(device + "/scsi_device/" + hctl));
        fs::create_directories(Path(device + "/block/" + srName));
        fs::create_directories(Path(block));
        fs::create_directory_symlink("../../devices/" + hctl, Path(block + "/device"));
        // Files under the drive's block folder get fixed contents; a test can overwrite them with
        // Write before the code reads them.
        Write(block + "/events_poll_msecs", "-1\n");
        Write(block + "/queue/max_hw_sectors_kb", "512\n");
        Write(block + "/queue/max_segments", "128\n");
        if (sg >= 0) {
            std::string sgName = "sg" + std::to_string(sg);
            Write("dev/" + sgName, "");
            fs::create_directories(Path(device + "/scsi_generic/" + sgName));
            fs::create_directories(Path("sys/class/scsi_generic/" + sgName));
            fs::create_directory_symlink("../../../devices/" + hctl,
                                         Path("sys/class/scsi_generic/" + sgName + "/device"));
        }
    }

    void Write(const std::string& relative, const std::string& text) const {
        // Parent folders are created first, so any relative path can be written. Permissions are
        // then set to 0660, whatever the process umask produced.
        fs::create_directories(fs::path(Path(relative)).parent_path());
        std::ofstream(Path(relative), std::ios::binary) << text;
        fs::permissions(Path(relative), fs::perms(0660));
    }

    std::string Read(const std::string& relative) const {
        std::ifstream in(Path(relative), std::ios::binary);
        // A missing file reads as an empty string, since the failed stream yields no characters.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // folder must be declared before root, which is initialized from its path.
    testsupport::TempFolder folder{"sg_machine"};
    std::string root = folder.Path().string();
};

// One logged ioctl. header is copied before the fake answers, so it shows what was sent; for
// requests other than SG_IO it stays zeroed. signalsBlocked says whether SIGINT was blocked in the
// calling thread during the call.
struct IoctlCall {
    int fd;
    unsigned long request;
    sg_io_hdr_t header;  // as sent, for SG_IO
    bool signalsBlocked;
};

// One open attempt: fd is -1 when it failed, and flags are those asked for, without the O_CLOEXEC
// added by Open.
struct OpenCall {
    std::string path;
    int flags;
    int fd;
};

// Opens real files of the fake machine; every ioctl goes to `ioctl` (default: ENOTTY).
class FakeSystem : public platform::devices::sg::SgSystem {
  public:
    explicit FakeSystem(const FakeMachine& machine) { sysRoot = machine.Sys(); }
    // Closes each descriptor that was opened but never passed to Close, so a handle a test leaves
    // open does not outlive the fake.
    ~FakeSystem() override {
        for (const OpenCall& call : opens) {
            if (call.fd >= 0 && !closed.count(call.fd)) {
                ::close(call.fd);
            }
        }
    }

    int Open(const std::string& path, int flags) override {
        int fd = -1;
        // Refusal is checked before the busy flag, so a refused path gives EACCES even for an
        // exclusive open.
        if (refused.count(path)) {
            errno = EACCES;
        } else if ((flags & O_EXCL) != 0 && exclusiveBusy) {
            errno = EBUSY;
        } else {
            fd = ::open(path.c_str(), flags | O_CLOEXEC);
        }
        // Every attempt is logged, failed ones included, in call order.
        opens.push_back({path, flags, fd});
        return fd;
    }

    int Close(int fd) override {
        closed.insert(fd);
        return ::close(fd);
    }

    int Ioctl(int fd, unsigned long request, void* argument) override {
        sigset_t mask;
        // Passing a null new set only reads the thread's current mask and leaves it unchanged.
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        IoctlCall call{fd, request, {}, sigismember(&mask, SIGINT) == 1};
        if (request == SG_IO) {
            call.header = *static_cast<sg_io_hdr_t*>(argument);
        }
        calls.push_back(call);
        return ioctl(request, argument);
    }

    bool CanWrite(const std::string& path) override { return !notWritable.count(path); }
    bool HasRawIo() override { return rawIo; }

    // The fd of the last successful open.
    int LastFd() const {
        // Walks the log backwards, skipping failed opens; gives -1 when none succeeded.
        for (auto it = opens.rbegin(); it != opens.rend(); ++it) {
            if (it->fd >= 0) {
                return it->fd;
            }
        }
        return -1;
    }

    // Tests replace this; by default every request fails with ENOTTY, as an unsupported ioctl
    // does.
    std::function<int(unsigned long, void*)> ioctl = [](unsigned long, void*) {
        errno = ENOTTY;
        return -1;
    };
    std::vector<IoctlCall> calls;
    std::vector<OpenCall> opens;
    std::set<int> closed;
    std::set<std::string> refused;
    std::set<std::string> notWritable;
    bool exclusiveBusy = false;
    bool rawIo = false;
};

}  // namespace sgtest
