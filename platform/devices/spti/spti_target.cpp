#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "platform/devices/device_control.h"
#include "platform/devices/device_targets.h"
#include "platform/devices/drive_use.h"
#include "platform/devices/spti/drive_writer_lock.h"
#include "platform/devices/spti/native_drive.h"

namespace platform::devices {
namespace {

class SptiHandle : public DeviceHandle {
  public:
    SptiHandle(std::unique_ptr<spti::NativeDrive> drive,
               std::unique_ptr<spti::DriveWriterLock> writerLock)
        : writerLock_(std::move(writerLock)), drive_(std::move(drive)) {}

    ScsiOutcome Execute(const ScsiRequest& request) override { return drive_->Execute(request); }

    bool GetCapabilities(IO_SCSI_CAPABILITIES& capabilities) override {
        return drive_->Control(IOCTL_SCSI_GET_CAPABILITIES, nullptr, 0, &capabilities,
                               sizeof capabilities);
    }

    bool GetAddress(SCSI_ADDRESS& address) override {
        return drive_->Control(IOCTL_SCSI_GET_ADDRESS, nullptr, 0, &address, sizeof address);
    }

    bool ControlMediaChange(bool preventNotification) override {
        PREVENT_MEDIA_REMOVAL record{static_cast<BOOLEAN>(preventNotification ? 1 : 0)};
        return drive_->Control(IOCTL_STORAGE_MCN_CONTROL, &record, sizeof record, nullptr, 0);
    }

  private:
    // Declared first, so that it is let go only after the drive is closed.
    std::unique_ptr<spti::DriveWriterLock> writerLock_;
    std::unique_ptr<spti::NativeDrive> drive_;
};

class SptiTarget : public DeviceTarget {
  public:
    explicit SptiTarget(std::string path) : path_(std::move(path)) {}

    std::unique_ptr<DeviceHandle> Open(std::uint32_t access) override {
        busy_ = false;
        // A writer is refused while another holds the drive, before the drive is even opened; so
        // is a program that only reads, which then lets the lock go at once: it never keeps a
        // writer waiting.
        std::unique_ptr<spti::DriveWriterLock> writerLock;
        const DriveLock lock = LockForAccess(access);
        if (lock != DriveLock::None) {
            writerLock = spti::DriveWriterLock::Take(DrivePathLetter(path_.c_str()));
            if (!writerLock) {
                busy_ = true;
                return nullptr;
            }
            if (lock == DriveLock::Shared) {
                writerLock.reset();
            }
        }
        std::unique_ptr<spti::NativeDrive> drive = spti::NativeDrive::Open(path_, access);
        if (!drive) {
            return nullptr;
        }
        return std::make_unique<SptiHandle>(std::move(drive), std::move(writerLock));
    }

    bool LastOpenFoundBusy() const override { return busy_; }

  private:
    std::string path_;
    std::atomic<bool> busy_{false};
};

}  // namespace

std::unique_ptr<DeviceTarget> MakeSystemDriveTarget(const std::string& devicePath,
                                                    std::string& error) {
    if (DrivePathLetter(devicePath.c_str()) == 0) {
        error = "not a drive path (use \\\\.\\X:)";
        return nullptr;
    }
    return std::make_unique<SptiTarget>(devicePath);
}

}  // namespace platform::devices
