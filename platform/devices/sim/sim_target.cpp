#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/devices/device_targets.h"
#include "platform/devices/sim/simulated_drive_target.h"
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
    explicit SimulatedDriveHandle(std::shared_ptr<Shared> shared)
        : shared_(std::move(shared)), profile_(shared_->drive->Profile()) {}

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
};

}  // namespace

SimulatedDriveTarget::SimulatedDriveTarget(std::unique_ptr<simdrive::SimulatedDrive> drive)
    : shared_(std::make_shared<Shared>()) {
    shared_->drive = std::move(drive);
}

std::unique_ptr<DeviceHandle> SimulatedDriveTarget::Open(std::uint32_t) {
    if (shared_->drive->Profile().open == simdrive::OpenBehaviour::Fail) {
        return nullptr;
    }
    return std::make_unique<SimulatedDriveHandle>(shared_);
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
    return std::make_unique<SimulatedDriveTarget>(std::move(drive));
}

}  // namespace platform::devices
