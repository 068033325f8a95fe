#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/devices/device_control.h"
#include "platform/devices/device_targets.h"
#include "platform/devices/drive_identity.h"
#include "platform/devices/drive_use.h"
#include "platform/devices/spti/named_drive_lock.h"
#include "platform/devices/spti/native_drive.h"
#include "platform/devices/spti/spti_system.h"
#include "platform/devices/system_drives.h"

namespace platform::devices {
namespace {

// What the system answers on a handle whose device it has removed: ERROR_FILE_NOT_FOUND,
// ERROR_DEV_NOT_EXIST, ERROR_NO_SUCH_DEVICE, ERROR_DEVICE_NOT_CONNECTED, ERROR_DEVICE_REMOVED.
constexpr std::uint32_t kGoneErrors[] = {2, 55, 433, 1167, 1617};

std::string DrivePath(char letter) {
    return std::string("\\\\.\\") + letter + ":";
}

class SptiHandle : public DeviceHandle {
  public:
    SptiHandle(std::unique_ptr<spti::NativeDrive> drive, std::unique_ptr<spti::NamedDriveLock> lock)
        : lock_(std::move(lock)), drive_(std::move(drive)) {}

    ScsiOutcome Execute(const ScsiRequest& request) override { return drive_->Execute(request); }

    bool GetCapabilities(IO_SCSI_CAPABILITIES& capabilities) override {
        std::uint32_t error = 0;
        return drive_->Control(IOCTL_SCSI_GET_CAPABILITIES, nullptr, 0, &capabilities,
                               sizeof capabilities, error);
    }

    bool GetAddress(SCSI_ADDRESS& address) override {
        std::uint32_t error = 0;
        return drive_->Control(IOCTL_SCSI_GET_ADDRESS, nullptr, 0, &address, sizeof address, error);
    }

    bool ControlMediaChange(bool preventNotification) override {
        PREVENT_MEDIA_REMOVAL record{static_cast<BOOLEAN>(preventNotification ? 1 : 0)};
        std::uint32_t error = 0;
        return drive_->Control(IOCTL_STORAGE_MCN_CONTROL, &record, sizeof record, nullptr, 0,
                               error);
    }

    // Gone when the address query, which the system answers without the drive, fails with the
    // code of a removed device; any other failure leaves the drive to the update's own checks.
    bool Present(std::uint32_t& error) override {
        SCSI_ADDRESS address{};
        std::uint32_t code = 0;
        if (drive_->Control(IOCTL_SCSI_GET_ADDRESS, nullptr, 0, &address, sizeof address, code) ||
            std::find(std::begin(kGoneErrors), std::end(kGoneErrors), code) ==
                std::end(kGoneErrors)) {
            return true;
        }
        error = code;
        return false;
    }

  private:
    // Declared first, so that it is let go only after the drive is closed.
    std::unique_ptr<spti::NamedDriveLock> lock_;  // null for a handle that takes none
    std::unique_ptr<spti::NativeDrive> drive_;
};

class SptiTarget : public DeviceTarget {
  public:
    explicit SptiTarget(std::string path) : path_(std::move(path)) {}

    std::unique_ptr<DeviceHandle> Open(std::uint32_t access) override {
        busy_ = false;
        // Two programs on one drive while it is rewritten would interleave their commands: the
        // handle holds a reader's or a writer's lock, taken before the drive is even opened.
        std::unique_ptr<spti::NamedDriveLock> lock;
        const DriveLock wanted = LockForAccess(access);
        if (wanted != DriveLock::None) {
            lock = std::make_unique<spti::NamedDriveLock>(DrivePathLetter(path_.c_str()));
            if (!TakeDriveLock(
                    wanted,
                    {[&] { return lock->TryExclusive(); }, [&] { return lock->TryShared(); }},
                    kReaderWait)) {
                busy_ = true;
                return nullptr;
            }
        }
        std::unique_ptr<spti::NativeDrive> drive = spti::NativeDrive::Open(path_, access, error_);
        if (!drive) {
            return nullptr;
        }
        return std::make_unique<SptiHandle>(std::move(drive), std::move(lock));
    }

    bool LastOpenFoundBusy() const override { return busy_; }

    // Every CD/DVD letter is a candidate: a drive that came back may have another one. A candidate
    // is opened without access and without its lock for the address, which the system answers
    // without the drive; only the drive at the lost one's address is opened as the update opens
    // it (its lock, with the wait for readers) and asked its INQUIRY. So no other drive receives a
    // command, and a program that checks or updates a neighbour neither delays nor meets the
    // search.
    std::unique_ptr<DeviceHandle> Refind(const DriveIdentity& identity, std::uint32_t access,
                                         std::string& path, std::uint32_t& error) override {
        error = DriveGoneError();
        for (const char letter : spti::CurrentSptiSystem()->OpticalDriveLetters()) {
            if (!AtAddress(DrivePath(letter), identity.Address, error)) {
                continue;
            }
            SptiTarget candidate(DrivePath(letter));
            std::unique_ptr<DeviceHandle> handle = candidate.Open(access);
            if (!handle) {
                if (candidate.busy_) {
                    SayFoundDriveIsBusy(std::string("drive ") + letter + ":");
                }
                error = candidate.error_ != 0 ? candidate.error_ : error;
                continue;
            }
            SCSI_ADDRESS address{};
            std::uint8_t inquiry[36] = {};
            if (handle->GetAddress(address) && Inquire(*handle, inquiry) &&
                IsSameDrive(identity, Text(inquiry + 8, 8), Text(inquiry + 16, 16), address)) {
                path = candidate.path_ == path_ ? "" : candidate.path_;
                return handle;
            }
        }
        return nullptr;
    }

  private:
    // Whether the drive at path has address; error takes the system's code of a refused open.
    static bool AtAddress(const std::string& path, const SCSI_ADDRESS& address,
                          std::uint32_t& error) {
        std::uint32_t code = 0;
        const std::unique_ptr<spti::NativeDrive> drive = spti::NativeDrive::Open(path, 0, code);
        if (!drive) {
            error = code != 0 ? code : error;
            return false;
        }
        SCSI_ADDRESS found{};
        return drive->Control(IOCTL_SCSI_GET_ADDRESS, nullptr, 0, &found, sizeof found, code) &&
               IsSameAddress(found, address);
    }

    static std::string_view Text(const std::uint8_t* bytes, std::size_t length) {
        return {reinterpret_cast<const char*>(bytes), length};
    }

    // INQUIRY's first 36 bytes: the vendor at 8, the product at 16.
    static bool Inquire(DeviceHandle& handle, std::uint8_t (&data)[36]) {
        const std::uint8_t cdb[6] = {0x12, 0, 0, 0, sizeof data, 0};
        std::uint8_t sense[18] = {};
        const ScsiRequest request{cdb, sizeof cdb, DataDirection::In, data, sizeof data,
                                  2,   sense,      sizeof sense};
        const ScsiOutcome outcome = handle.Execute(request);
        return outcome.delivered && outcome.status == 0 && outcome.dataTransferred >= 32;
    }

    std::string path_;
    std::atomic<bool> busy_{false};
    std::uint32_t error_ = 0;  // the system's code for the last refused open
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
