#pragma once
// The simulated drive behind a drive letter: MakeSimulatedDriveTarget makes one of these, and
// tests reach its model through it. Commands from any handle run one at a time on the model,
// timed by platform::ClockMillis.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/devices/device_backend.h"
#include "simdrive/simulated_drive.h"

namespace platform::devices {

class SimulatedDriveTarget : public DeviceTarget {
  public:
    explicit SimulatedDriveTarget(std::unique_ptr<simdrive::SimulatedDrive> drive);
    std::unique_ptr<DeviceHandle> Open(std::uint32_t access) override;

    // The drive's command log, oldest first; safe while another thread sends commands.
    std::vector<simdrive::CommandRecord> CommandLog() const;
    // The model itself; use it only while no command runs.
    simdrive::SimulatedDrive& Drive() { return *drive_; }

    // Runs one command on the model under the target's lock.
    ScsiOutcome Execute(const ScsiRequest& request);

  private:
    std::unique_ptr<simdrive::SimulatedDrive> drive_;
    mutable std::mutex mutex_;
};

}  // namespace platform::devices
