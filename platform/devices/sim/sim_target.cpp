#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/devices/device_targets.h"
#include "platform/devices/drive_use.h"
#include "platform/devices/sim/simulated_drive_target.h"
#include "platform/native/lockable_file.h"
#include "platform/threads.h"
#include "simdrive/drive_profile.h"

namespace platform::devices {
namespace {

using Shared = SimulatedDriveTarget::Shared;

simdrive::DataDirection ModelDirection(DataDirection direction) {
    switch (direction) {
        case DataDirection::In:
            return simdrive::DataDirection::In;
        case DataDirection::Out:
            return simdrive::DataDirection::Out;
        default:
            return simdrive::DataDirection::None;
    }
}

// Runs one command on the model under the drive's lock.
ScsiOutcome ExecuteOnModel(Shared& shared, const ScsiRequest& request) {
    simdrive::DriveCommand command;
    command.cdb = request.cdb;
    command.cdbLength = request.cdbLength;
    command.direction = ModelDirection(request.direction);
    command.data = request.data;
    command.dataLength = request.data == nullptr ? 0 : request.dataLength;

    simdrive::DriveAnswer answer;
    std::string stateError;
    {
        std::lock_guard lock(shared.mutex);
        answer = shared.drive->Execute(command);
        stateError = shared.drive->TakeStateError();
    }
    if (!stateError.empty()) {
        // The drive keeps running on what it holds; the user learns that the next run will not.
        std::fprintf(stderr, "simulated drive: %s\n", stateError.c_str());
    }

    ScsiOutcome outcome;
    outcome.delivered = answer.delivered;
    outcome.status = answer.status;
    outcome.dataTransferred = answer.transferred;
    if (request.sense != nullptr) {
        const std::uint8_t length = std::min(answer.senseLength, request.senseCapacity);
        std::memcpy(request.sense, answer.sense, length);
        outcome.senseLength = length;
    }
    return outcome;
}

class SimulatedDriveHandle : public DeviceHandle {
  public:
    SimulatedDriveHandle(std::shared_ptr<Shared> shared, std::unique_ptr<native::LockableFile> lock)
        : shared_(std::move(shared)), profile_(shared_->drive->Profile()), lock_(std::move(lock)) {}

    ScsiOutcome Execute(const ScsiRequest& request) override {
        return ExecuteOnModel(*shared_, request);
    }

    bool GetCapabilities(IO_SCSI_CAPABILITIES& capabilities) override {
        if (profile_.open == simdrive::OpenBehaviour::CapsFail) {
            return false;
        }
        capabilities = {};
        capabilities.Length = sizeof(IO_SCSI_CAPABILITIES);
        capabilities.MaximumTransferLength = 0x10000;
        capabilities.MaximumPhysicalPages = 17;
        capabilities.AlignmentMask = 1;
        return true;
    }

    bool GetAddress(SCSI_ADDRESS& address) override {
        if (profile_.open == simdrive::OpenBehaviour::AddressFail) {
            return false;
        }
        address.Length = sizeof(SCSI_ADDRESS);
        address.PortNumber = profile_.address.port;
        address.PathId = profile_.address.path;
        address.TargetId = profile_.address.target;
        address.Lun = profile_.address.lun;
        return true;
    }

    bool ControlMediaChange(bool) override { return true; }

  private:
    std::shared_ptr<Shared> shared_;
    const simdrive::DriveProfile& profile_;
    std::unique_ptr<native::LockableFile> lock_;  // held while the handle lives
};

// A program that checks may hold a simulated drive for a few commands.
constexpr std::chrono::milliseconds kReaderWait{5000};

}  // namespace

SimulatedDriveTarget::SimulatedDriveTarget(std::unique_ptr<simdrive::SimulatedDrive> drive,
                                           std::string lockPath)
    : shared_(std::make_shared<Shared>()), lockPath_(std::move(lockPath)) {
    shared_->drive = std::move(drive);
}

std::unique_ptr<DeviceHandle> SimulatedDriveTarget::Open(std::uint32_t access) {
    busy_ = false;
    if (shared_->drive->Profile().open == simdrive::OpenBehaviour::Fail) {
        return nullptr;
    }
    // Two programs may run one simulated drive (a state file keeps it between runs): it is
    // shared and locked as a real one is.
    std::unique_ptr<native::LockableFile> lock;
    const DriveLock wanted = LockForAccess(access);
    if (wanted != DriveLock::None && !lockPath_.empty()) {
        lock = native::OpenLockableFile(lockPath_);
        if (lock &&
            !TakeDriveLock(
                wanted, {[&] { return lock->TryLock(true); }, [&] { return lock->TryLock(false); }},
                kReaderWait)) {
            busy_ = true;
            return nullptr;
        }
    }
    return std::make_unique<SimulatedDriveHandle>(shared_, std::move(lock));
}

std::vector<simdrive::CommandRecord> SimulatedDriveTarget::CommandLog() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->drive->Log().Records();
}

std::unique_ptr<DeviceTarget> MakeSimulatedDriveTarget(const std::string& profilePath,
                                                       std::string& error) {
    simdrive::DriveProfile profile;
    if (!simdrive::LoadDriveProfile(profilePath, profile, error)) {
        return nullptr;
    }
    auto drive = simdrive::SimulatedDrive::Create(
        profile, [] { return platform::ClockMillis(); }, error);
    if (!drive) {
        return nullptr;
    }
    return std::make_unique<SimulatedDriveTarget>(std::move(drive), profilePath);
}

}  // namespace platform::devices
