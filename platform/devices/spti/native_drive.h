#pragma once
// A drive opened through the system's own pass-through ("\\.\X:"): a request becomes the
// system's pass-through record here. The record and every other control go through the system
// calls in use (spti_system.h), which a test replaces with a fake machine. The Windows drive
// target (spti_target.cpp) holds a NativeDrive through this header and never sees <windows.h>.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/devices/scsi_request.h"
#include "platform/devices/spti/spti_system.h"

namespace platform::devices::spti {

class NativeDrive {
  public:
    // path: "\\.\X:"; access: the CreateFileA access mask. Null, with the system's error code in
    // error, when the system refuses the open. The drive keeps the system calls in use now.
    static std::unique_ptr<NativeDrive> Open(const std::string& path, std::uint32_t access,
                                             std::uint32_t& error);
    ~NativeDrive();
    NativeDrive(const NativeDrive&) = delete;
    NativeDrive& operator=(const NativeDrive&) = delete;

    // IOCTL_SCSI_PASS_THROUGH_DIRECT on the native record: the request's own data buffer, the
    // sense right after the record. Not delivered when the system fails the call.
    ScsiOutcome Execute(const ScsiRequest& request);
    // Any other control, with its input and output as DeviceIoControl takes them; false, with
    // the system's error code in error, when the call fails.
    bool Control(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize, std::uint32_t& error);

  private:
    NativeDrive(std::shared_ptr<SptiSystem> system, void* handle)
        : system_(std::move(system)), handle_(handle) {}
    std::shared_ptr<SptiSystem> system_;
    void* handle_;
};

}  // namespace platform::devices::spti
