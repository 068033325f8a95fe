#pragma once
// The simulated drive behind a drive letter: MakeSimulatedDriveTarget makes one of these, and
// tests reach its model through it. Commands from any handle run one at a time on the model,
// timed by platform::ClockMillis.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/devices/device_backend.h"
#include "simdrive/simulated_drive.h"

namespace platform::devices {

class SimulatedDriveTarget : public DeviceTarget {
  public:
    // lockPath: the file whose lock stands for the drive's between programs (its profile);
    // empty: none.
    explicit SimulatedDriveTarget(std::unique_ptr<simdrive::SimulatedDrive> drive,
                                  std::string lockPath = {});
    std::unique_ptr<DeviceHandle> Open(std::uint32_t access) override;
    std::unique_ptr<DeviceHandle> Refind(const DriveIdentity& identity, std::uint32_t access,
                                         std::string& path, std::uint32_t& error) override;
    bool IsRealDrive() const override { return false; }
    bool LastOpenFoundBusy() const override { return busy_; }

    // The drive's command log, oldest first; safe while another thread sends commands.
    std::vector<simdrive::CommandRecord> CommandLog() const;
    // The model itself; use it only while no command runs.
    simdrive::SimulatedDrive& Drive() { return *shared_->drive; }

    // What the target and its handles share; a handle may outlive its target.
    struct Shared {
        std::unique_ptr<simdrive::SimulatedDrive> drive;
        std::mutex mutex;
    };

  private:
    std::shared_ptr<Shared> shared_;
    std::string lockPath_;
    std::atomic<bool> busy_{false};
};

}  // namespace platform::devices
