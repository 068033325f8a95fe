/*
 * Connects a simulated drive model to the device layer. The target opens handles, and each handle
 * sends its commands through ExecuteOnModel onto one model guarded by the Shared mutex. Open first
 * checks the profile's open behaviour and whether the drive is off the system. Then, for access
 * that needs it, Open takes a lock on the profile file, so programs sharing one profile exclude
 * each other as they would on a real drive. Each handle records the model's restart count at open
 * and, when the profile sets gone_ms, treats any later restart as the drive being lost.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/devices/device_targets.h"
#include "platform/devices/drive_identity.h"
#include "platform/devices/drive_use.h"
#include "platform/devices/sim/simulated_drive_target.h"
#include "platform/devices/system_drives.h"
#include "platform/native/lockable_file.h"
#include "platform/native/system_error.h"
#include "platform/threads.h"
#include "simdrive/drive_profile.h"

namespace platform::devices {
namespace {

using Shared = SimulatedDriveTarget::Shared;

// Any direction other than In or Out maps to the model's None.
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
    // A null buffer moves nothing, whatever length the request gives.
    command.dataLength = request.data == nullptr ? 0 : request.dataLength;

    simdrive::DriveAnswer answer;
    std::string stateError;
    {
        std::lock_guard lock(shared.mutex);
        answer = shared.drive->Execute(command);
        // The state error is taken under the same lock, so it belongs to this command; it is
        // printed only after the lock is released.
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
        // The copy stops at the caller's room: 18 bytes of sense into a 32-byte buffer copies 18,
        // and into an 8-byte buffer copies 8.
        const std::uint8_t length = std::min(answer.senseLength, request.senseCapacity);
        std::memcpy(request.sense, answer.sense, length);
        outcome.senseLength = length;
    }
    return outcome;
}

SCSI_ADDRESS ProfileAddress(const simdrive::DriveProfile& profile) {
    SCSI_ADDRESS address{};
    address.Length = sizeof address;
    address.PortNumber = profile.address.port;
    address.PathId = profile.address.path;
    address.TargetId = profile.address.target;
    address.Lun = profile.address.lun;
    return address;
}

// A handle on the simulated drive. It keeps the Shared block alive and, for as long as it lives,
// the profile-file lock taken at open.
class SimulatedDriveHandle : public DeviceHandle {
  public:
    // restarts: the drive's restarts when the handle was opened.
    SimulatedDriveHandle(std::shared_ptr<Shared> shared, std::unique_ptr<native::LockableFile> lock,
                         std::uint32_t restarts)
        : shared_(std::move(shared)),
          profile_(shared_->drive->Profile()),
          lock_(std::move(lock)),
          restarts_(restarts) {}

    ScsiOutcome Execute(const ScsiRequest& request) override {
        if (Lost()) {
            // A lost drive answers with an empty outcome, and the model never sees the command.
            return {};
        }
        return ExecuteOnModel(*shared_, request);
    }

    bool Present(std::uint32_t& error) override {
        if (Lost()) {
            error = DriveGoneError();
            return false;
        }
        return true;
    }

    bool GetCapabilities(IO_SCSI_CAPABILITIES& capabilities) override {
        // The profile's open behaviour can fail this query on its own while commands still run.
        if (Lost() || profile_.open == simdrive::OpenBehaviour::CapsFail) {
            return false;
        }
        capabilities = {};
        capabilities.Length = sizeof(IO_SCSI_CAPABILITIES);
        capabilities.MaximumTransferLength = profile_.adapter.maxTransfer;
        capabilities.MaximumPhysicalPages = profile_.adapter.maxPages;
        capabilities.AlignmentMask = profile_.adapter.alignmentMask;
        return true;
    }

    bool GetAddress(SCSI_ADDRESS& address) override {
        if (Lost() || profile_.open == simdrive::OpenBehaviour::AddressFail) {
            return false;
        }
        address = ProfileAddress(profile_);
        return true;
    }

    bool ControlMediaChange(bool) override { return !Lost(); }

  private:
    // A restart since the open took the drive off the system (gone_ms): this handle has lost it
    // for good, as a real one does when the system removes the device.
    bool Lost() {
        std::lock_guard lock(shared_->mutex);
        // Example: a handle opened at restart 2 stays lost once the drive restarts to 3, even
        // after the drive comes back. With goneMs at 0, restarts never lose a handle.
        return profile_.goneMs > 0 && shared_->drive->Restarts() != restarts_;
    }

    std::shared_ptr<Shared> shared_;
    // Refers into the model's profile. It stays valid because shared_, declared and so initialized
    // first, keeps the model alive.
    const simdrive::DriveProfile& profile_;
    std::unique_ptr<native::LockableFile> lock_;  // held while the handle lives
    const std::uint32_t restarts_;
};

}  // namespace

SimulatedDriveTarget::SimulatedDriveTarget(std::unique_ptr<simdrive::SimulatedDrive> drive,
                                           std::string lockPath)
    : shared_(std::make_shared<Shared>()), lockPath_(std::move(lockPath)) {
    shared_->drive = std::move(drive);
}

std::unique_ptr<DeviceHandle> SimulatedDriveTarget::Open(std::uint32_t access) {
    // Cleared on each call so that LastOpenFoundBusy describes only the latest open.
    busy_ = false;
    if (shared_->drive->Profile().open == simdrive::OpenBehaviour::Fail) {
        native::SetSystemError(DriveAccessDeniedError());
        return nullptr;
    }
    std::uint32_t restarts = 0;
    {
        // The off-the-system check and the restart baseline are read under one lock, so no restart
        // can fall between them.
        std::lock_guard guard(shared_->mutex);
        if (shared_->drive->OffTheSystem()) {
            native::SetSystemError(DriveGoneError());
            return nullptr;
        }
        restarts = shared_->drive->Restarts();
    }
    // Two programs may run one simulated drive (a state file keeps it between runs): it is
    // shared and locked as a real one is.
    std::unique_ptr<native::LockableFile> lock;
    const DriveLock wanted = LockForAccess(access);
    if (wanted != DriveLock::None && !lockPath_.empty()) {
        lock = native::OpenLockableFile(lockPath_);
        // When the lock file cannot be opened, the handle is made without a lock. Only a lock that
        // another holder keeps makes the open fail as busy.
        if (lock &&
            !TakeDriveLock(
                wanted, {[&] { return lock->TryLock(true); }, [&] { return lock->TryLock(false); }},
                kReaderWait)) {
            busy_ = true;
            return nullptr;
        }
    }
    return std::make_unique<SimulatedDriveHandle>(shared_, std::move(lock), restarts);
}

// The simulated drive comes back under its own letter: only its identity is compared.
std::unique_ptr<DeviceHandle> SimulatedDriveTarget::Refind(const DriveIdentity& identity,
                                                           std::uint32_t access, std::string&,
                                                           std::uint32_t& error) {
    const simdrive::DriveProfile& profile = shared_->drive->Profile();
    const bool same =
        IsSameDrive(identity, profile.vendor, profile.product, ProfileAddress(profile));
    // A drive with a different identity is not opened at all.
    std::unique_ptr<DeviceHandle> handle = same ? Open(access) : nullptr;
    if (same && !handle && busy_) {
        SayFoundDriveIsBusy("the simulated drive");
    }
    if (!handle) {
        // Every failure, whether busy or refused, is reported to the caller as the drive being
        // gone.
        error = DriveGoneError();
    }
    return handle;
}

std::vector<simdrive::CommandRecord> SimulatedDriveTarget::CommandLog() const {
    std::lock_guard lock(shared_->mutex);
    // The records are copied into the returned vector before the lock is released, which is what
    // lets the log be read while another thread sends commands.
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
    // The profile's path doubles as the lock path, so programs that load the same profile share
    // one drive lock.
    return std::make_unique<SimulatedDriveTarget>(std::move(drive), profilePath);
}

}  // namespace platform::devices
