#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/devices/device_targets.h"
#include "platform/devices/sim/simulated_drive_target.h"
#include "platform/threads.h"
#include "simdrive/drive_profile.h"

namespace platform::devices {
namespace {

class SimulatedDriveHandle : public DeviceHandle {
  public:
    SimulatedDriveHandle(SimulatedDriveTarget& target, const simdrive::DriveProfile& profile)
        : target_(target), profile_(profile) {}

    ScsiOutcome Execute(const ScsiRequest& request) override { return target_.Execute(request); }

    bool GetCapabilities(IO_SCSI_CAPABILITIES& capabilities) override {
        if (profile_.open == simdrive::OpenBehaviour::CapsFail) {
            return false;
        }
        capabilities = {};
        capabilities.Length = sizeof(IO_SCSI_CAPABILITIES);
        capabilities.MaximumTransferLength = 0x10000;
        capabilities.MaximumPhysicalPages = 17;
        capabilities.AlignmentMask = 1;
        capabilities.AdapterUsesPio = 0;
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
    SimulatedDriveTarget& target_;
    const simdrive::DriveProfile& profile_;
};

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

}  // namespace

SimulatedDriveTarget::SimulatedDriveTarget(std::unique_ptr<simdrive::SimulatedDrive> drive)
    : drive_(std::move(drive)) {}

std::unique_ptr<DeviceHandle> SimulatedDriveTarget::Open(std::uint32_t) {
    if (drive_->Profile().open == simdrive::OpenBehaviour::Fail) {
        return nullptr;
    }
    return std::make_unique<SimulatedDriveHandle>(*this, drive_->Profile());
}

std::vector<simdrive::CommandRecord> SimulatedDriveTarget::CommandLog() const {
    std::lock_guard lock(mutex_);
    return drive_->Log().Records();
}

ScsiOutcome SimulatedDriveTarget::Execute(const ScsiRequest& request) {
    simdrive::DriveCommand command;
    command.cdb = request.cdb;
    command.cdbLength = request.cdbLength;
    command.direction = ModelDirection(request.direction);
    command.data = request.data;
    command.dataLength = request.data == nullptr ? 0 : request.dataLength;

    simdrive::DriveAnswer answer;
    std::string stateError;
    {
        std::lock_guard lock(mutex_);
        answer = drive_->Execute(command);
        stateError = drive_->TakeStateError();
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
