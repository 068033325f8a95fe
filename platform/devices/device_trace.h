#pragma once
// The device trace (VELM_TRACE): one JSON object a line for every drive open, close and control,
// whatever the backend; t is the platform clock in milliseconds. Thread-safe; each line is
// flushed when written. While no trace is open every call returns at once; a command line is
// written without allocating either way.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/device.h"
#include "platform/devices/device_backend.h"

namespace platform::devices {

// Starts writing the trace to path (truncated); false with a reason when it cannot be created.
bool OpenDeviceTrace(const std::string& path, std::string& error);
void CloseDeviceTrace();
bool DeviceTraceOpen();

// handle 0: the open failed (written as null).
void TraceOpen(std::uint64_t t, std::string_view path, char letter, std::uint32_t access,
               std::uint32_t handle, bool ok);
void TraceClose(std::uint64_t t, std::uint32_t handle);
// The system reported the drive behind handle gone (err: its error code).
void TraceGone(std::uint64_t t, std::uint32_t handle, std::uint32_t err);
// The drive was found again behind handle at path ("" for the same), or (ok false) was not.
void TraceReopen(std::uint64_t t, std::uint32_t handle, std::string_view path, bool ok,
                 std::uint32_t err);
void TraceMediaChange(std::uint64_t t, std::uint32_t handle, std::uint8_t byte, bool ok);
// A query that fills a record: event "caps" or "address".
void TraceQuery(const char* event, std::uint64_t t, std::uint32_t handle, bool ok);

// One pass-through: block as the caller sent it, sense and data as they came back; the data
// moved is the first dataMoved bytes of data.
void TraceCommand(std::uint64_t t, std::uint32_t handle, const SCSI_PASS_THROUGH_DIRECT& block,
                  bool ok, std::uint8_t status, const std::uint8_t* sense, std::uint8_t senseLength,
                  const std::uint8_t* data, std::uint32_t dataMoved);

}  // namespace platform::devices
