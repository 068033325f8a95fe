#pragma once
// The seam between the drive-letter map and what stands behind a letter: a simulated drive or a
// real one through SG_IO. A backend only moves bytes and reports what happened; what a status or a
// sense means is decided by the system's transport.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/device.h"

namespace platform::devices {

enum class DataDirection { None, In, Out };

struct ScsiRequest {
    const std::uint8_t* cdb;
    std::uint8_t cdbLength;
    DataDirection direction;
    std::uint8_t* data;  // DataTransferLength bytes; null when the length is 0
    std::uint32_t dataLength;
    std::uint32_t timeoutSeconds;
    std::uint8_t* sense;  // room for senseCapacity bytes
    std::uint8_t senseCapacity;
};

struct ScsiOutcome {
    bool delivered = false;  // false: the call itself failed (no status, no sense)
    std::uint8_t status = 0;
    std::uint8_t senseLength = 0;          // sense bytes written
    std::uint32_t dataTransferred = 0;     // bytes moved (for the trace)
};

// One open handle on a drive. Every call runs on the thread that issues it.
class DeviceHandle {
public:
    virtual ~DeviceHandle() = default;
    virtual ScsiOutcome Execute(const ScsiRequest& request) = 0;
    virtual bool GetCapabilities(IO_SCSI_CAPABILITIES& capabilities) = 0;
    virtual bool GetAddress(SCSI_ADDRESS& address) = 0;
    // preventNotification: true switches the drive's media-change notification off.
    virtual bool ControlMediaChange(bool preventNotification) = 0;
};

// What stands behind one drive letter for the whole run.
class DeviceTarget {
public:
    virtual ~DeviceTarget() = default;
    // access: the CreateFileA access mask (GENERIC_READ|GENERIC_WRITE, or 0 for a handle used
    // only for the media-change control). Returns null when the open fails.
    virtual std::unique_ptr<DeviceHandle> Open(std::uint32_t access) = 0;
    // A line for the user at start when this drive cannot carry every command (empty: none).
    virtual std::string StartupWarning() { return {}; }
};

}  // namespace platform::devices
