#pragma once
// The device trace (VELM_TRACE), which is also a recording that a replay drive can answer from:
// a first line naming the format, its version, the program's version, the system and the mapped
// drives, then one JSON object a line for every drive open, close and control, whatever the
// backend; t is the platform clock in milliseconds. Thread-safe; each line is flushed when
// written. While no trace is open every call returns at once; a command line is written without
// allocating either way.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/device.h"
#include "platform/devices/device_backend.h"

namespace platform::devices {

inline constexpr const char* kRecordingFormat = "velmtool-recording";
inline constexpr int kRecordingVersion = 1;

// The program's version as a recording names it ("1.0.0.1"), from the registered version block;
// empty when none is registered.
std::string RecordingProgramVersion();

// Starts writing the trace to path (truncated) and writes its first line, with the drive map as
// installed now; false with a reason when it cannot be created.
bool OpenDeviceTrace(const std::string& path, std::string& error);
void CloseDeviceTrace();
bool DeviceTraceOpen();

// What became of one call: err is the system's error code when it failed (0 when it succeeded),
// ms the milliseconds it took on the platform clock.
struct CallResult {
    bool ok;
    std::uint32_t err;
    std::uint64_t ms;
};

// handle 0: the open failed (written as null).
void TraceOpen(std::uint64_t t, std::string_view path, char letter, std::uint32_t access,
               std::uint32_t handle, const CallResult& result);
void TraceClose(std::uint64_t t, std::uint32_t handle);
// The system reported the drive behind handle gone (err: its error code; ms: how long asking took).
void TraceGone(std::uint64_t t, std::uint32_t handle, std::uint32_t err, std::uint64_t ms);
// The drive was found again behind handle at path ("" for the same), or (ok false) was not; ms:
// how long the search took.
void TraceReopen(std::uint64_t t, std::uint32_t handle, std::string_view path,
                 const CallResult& result);
void TraceMediaChange(std::uint64_t t, std::uint32_t handle, std::uint8_t byte,
                      const CallResult& result);
// A query that fills a record (event "caps" or "address"): the record's bytes are kept when it
// succeeded.
void TraceQuery(const char* event, std::uint64_t t, std::uint32_t handle, const void* record,
                std::size_t recordSize, const CallResult& result);

// One pass-through: block as the caller sent it, sense as it came back, data the caller's buffer
// of block.DataTransferLength bytes (null when it could not be resolved) of which the first
// dataMoved bytes were moved.
void TraceCommand(std::uint64_t t, std::uint32_t handle, const SCSI_PASS_THROUGH_DIRECT& block,
                  const CallResult& result, std::uint8_t status, const std::uint8_t* sense,
                  std::uint8_t senseLength, const std::uint8_t* data, std::uint32_t dataMoved);

}  // namespace platform::devices
