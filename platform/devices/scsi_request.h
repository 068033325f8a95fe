#pragma once
// One SCSI command as a drive backend receives it, and what became of it. Plain types only, so
// that a backend's system-facing file can use them beside the system's own headers.

#include <cstdint>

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
    std::uint8_t senseLength = 0;       // sense bytes written
    std::uint32_t dataTransferred = 0;  // bytes moved (for the trace)
};

}  // namespace platform::devices
