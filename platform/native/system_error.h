#pragma once
// The calling thread's last system error code (errno on Linux, GetLastError on Windows), which
// the device layer keeps with each drive call. Implemented once per system (posix/, win32/).

#include <cstdint>
#include <string>

namespace platform::native {

std::uint32_t LastSystemError();
// Sets it: 0 before a call, so that what is read after a failure belongs to that call.
void SetSystemError(std::uint32_t code);

// The system's own words for code, on one line ("Permission denied", "Access is denied."); "error
// N" when it has none.
std::string SystemErrorText(std::uint32_t code);

// "Linux" or "Windows": the system a recording was made on.
const char* SystemName();

}  // namespace platform::native
