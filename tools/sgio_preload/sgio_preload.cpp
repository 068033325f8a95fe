// A library for LD_PRELOAD that puts a simulated drive behind one file: SG_IO and
// SCSI_IOCTL_GET_IDLUN on that file are answered by the drive, and fstat reports the file as a
// SCSI CD-ROM block device. A program that reaches drives through those calls (Wine's
// pass-through among them) then talks to the simulated drive with no kernel device.
//
//   VELM_SGIO_FILE     the file that stands for the device (it must exist)
//   VELM_SGIO_PROFILE  the simulated drive's profile
//   VELM_SGIO_LOG      optional: receives each command in the drive's own log format
//
// Every other call, and every call while VELM_SGIO_FILE is unset, goes to the C library unchanged.

#include <dlfcn.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "simdrive/command_log.h"
#include "simdrive/drive_profile.h"
#include "simdrive/simulated_drive.h"
#include "tools/sgio_preload/sg_io_answer.h"

namespace {

constexpr unsigned long kGetIdLun = 0x5382;  // SCSI_IOCTL_GET_IDLUN
constexpr unsigned int kScsiCdromMajor = 11;

using IoctlFunction = int (*)(int, unsigned long, ...);
using FstatFunction = int (*)(int, struct stat*);
using Fstat64Function = int (*)(int, struct stat64*);

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Which file stands for the device. Found with stat alone, so that fstat can ask it without
// waiting for the drive.
struct DeviceFile {
    bool active = false;
    dev_t device = 0;
    ino_t inode = 0;
};

const DeviceFile& TheDeviceFile() {
    static const DeviceFile file = [] {
        DeviceFile found;
        const char* path = std::getenv("VELM_SGIO_FILE");
        struct stat status {};
        if (path != nullptr && path[0] != '\0') {
            if (::stat(path, &status) == 0) {
                found = {true, status.st_dev, status.st_ino};
            } else {
                std::fprintf(stderr, "sgio-preload: VELM_SGIO_FILE '%s': no such file\n", path);
            }
        }
        return found;
    }();
    return file;
}

bool IsTheDevice(dev_t device, ino_t inode) {
    const DeviceFile& file = TheDeviceFile();
    return file.active && device == file.device && inode == file.inode;
}

bool IsTheDevice(int fd) {
    struct stat status {};
    static const FstatFunction realFstat = Next<FstatFunction>("fstat");
    return TheDeviceFile().active && realFstat(fd, &status) == 0 &&
           IsTheDevice(status.st_dev, status.st_ino);
}

// The drive, made at its first command; commands from every thread take turns.
class AnsweringDrive {
  public:
    int Answer(unsigned long request, void* argument) {
        std::lock_guard lock(mutex_);
        if (!drive_ && !Start()) {
            return ENODEV;
        }
        if (request == kGetIdLun) {
            tools::FillIdLun(drive_->Profile().address,
                             *static_cast<std::uint32_t(*)[2]>(argument));
            return 0;
        }
        const int error = tools::AnswerSgIo(*drive_, buffer_, *static_cast<sg_io_hdr_t*>(argument));
        Record();
        return error;
    }

  private:
    bool Start() {
        if (failed_) {
            return false;
        }
        const char* profilePath = std::getenv("VELM_SGIO_PROFILE");
        std::string error = "VELM_SGIO_PROFILE is not set";
        simdrive::DriveProfile profile;
        if (profilePath != nullptr && simdrive::LoadDriveProfile(profilePath, profile, error)) {
            const auto start = std::chrono::steady_clock::now();
            drive_ = simdrive::SimulatedDrive::Create(
                profile,
                [start] {
                    return static_cast<std::uint64_t>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count());
                },
                error);
        }
        if (!drive_) {
            std::fprintf(stderr, "sgio-preload: %s\n", error.c_str());
            failed_ = true;
            return false;
        }
        if (const char* logPath = std::getenv("VELM_SGIO_LOG"); logPath != nullptr) {
            log_ = std::fopen(logPath, "a");
            if (log_ == nullptr) {
                std::fprintf(stderr, "sgio-preload: VELM_SGIO_LOG '%s': cannot be opened\n",
                             logPath);
            }
        }
        return true;
    }

    void Record() {
        if (log_ != nullptr) {
            for (const simdrive::CommandRecord& record : drive_->Log().Records()) {
                std::fprintf(log_, "%s\n", simdrive::FormatCommandRecord(record).c_str());
            }
            std::fflush(log_);
        }
        drive_->Log().Clear();
        if (const std::string stateError = drive_->TakeStateError(); !stateError.empty()) {
            std::fprintf(stderr, "sgio-preload: %s\n", stateError.c_str());
        }
    }

    std::mutex mutex_;
    std::unique_ptr<simdrive::SimulatedDrive> drive_;
    // One for all open files of the device, where the driver keeps one per open file: bytes
    // from a command on one file may show past a short answer on another, which is never safer.
    tools::SgDriverBuffer buffer_;
    std::FILE* log_ = nullptr;
    bool failed_ = false;
};

// Never destroyed: the program may send a command while its static objects are going away.
AnsweringDrive& TheDrive() {
    static AnsweringDrive* drive = new AnsweringDrive;
    return *drive;
}

template <typename Status>
void CallItABlockDevice(Status& status) {
    if (IsTheDevice(status.st_dev, status.st_ino)) {
        status.st_mode = S_IFBLK | (status.st_mode & 07777);
        status.st_rdev = makedev(kScsiCdromMajor, 0);
    }
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if ((request == SG_IO || request == kGetIdLun) && argument != nullptr && IsTheDevice(fd)) {
        const int error = TheDrive().Answer(request, argument);
        if (error != 0) {
            errno = error;
            return -1;
        }
        return 0;
    }
    static const IoctlFunction realIoctl = Next<IoctlFunction>("ioctl");
    return realIoctl(fd, request, argument);
}

extern "C" int fstat(int fd, struct stat* status) noexcept {
    static const FstatFunction realFstat = Next<FstatFunction>("fstat");
    const int result = realFstat(fd, status);
    if (result == 0) {
        CallItABlockDevice(*status);
    }
    return result;
}

extern "C" int fstat64(int fd, struct stat64* status) noexcept {
    static const Fstat64Function realFstat64 = Next<Fstat64Function>("fstat64");
    const int result = realFstat64(fd, status);
    if (result == 0) {
        CallItABlockDevice(*status);
    }
    return result;
}
