#pragma once
// A drive opened through the system's own pass-through ("\\.\X:"). It lives in files of its own:
// the layer's headers use Windows names that <windows.h> defines as macros, so the two never meet
// in one file.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/scsi_request.h"

namespace platform::devices::spti {

class NativeDrive {
  public:
    // path: "\\.\X:"; access: the CreateFileA access mask. Null when the system refuses the open.
    static std::unique_ptr<NativeDrive> Open(const std::string& path, std::uint32_t access);
    ~NativeDrive();
    NativeDrive(const NativeDrive&) = delete;
    NativeDrive& operator=(const NativeDrive&) = delete;

    // IOCTL_SCSI_PASS_THROUGH_DIRECT on the native record: the request's own data buffer, the
    // sense right after the record. Not delivered when the system fails the call.
    ScsiOutcome Execute(const ScsiRequest& request);
    // Any other control, with its input and output as DeviceIoControl takes them.
    bool Control(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize);

  private:
    explicit NativeDrive(void* handle) : handle_(handle) {}
    void* handle_;
};

// The drive letters of system_drives.h that the system reports as CD/DVD drives, in order.
std::vector<char> OpticalDriveLetters();

}  // namespace platform::devices::spti
