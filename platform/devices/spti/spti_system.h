#pragma once
// The system calls behind a Windows drive (CreateFileW, DeviceIoControl, CloseHandle and the
// drive letters), replaceable so that a test can stand a fake machine in for them: Wine cannot
// take a drive away and bring it back. Free of <windows.h>, like the layer's headers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::devices::spti {

class SptiSystem {
  public:
    virtual ~SptiSystem() = default;
    // CreateFileW on an ASCII path, shared for reading and writing; null, with GetLastError's
    // code in error, when the system refuses it.
    virtual void* Open(const std::string& path, std::uint32_t access, std::uint32_t& error);
    virtual void Close(void* handle);
    // DeviceIoControl on handle; false, with GetLastError's code in error, when the call fails.
    virtual bool Control(void* handle, std::uint32_t code, void* in, std::uint32_t inSize,
                         void* out, std::uint32_t outSize, std::uint32_t& error);
    // The letters kFirstDriveLetter to kLastDriveLetter that the system reports as CD/DVD drives,
    // in order.
    virtual std::vector<char> OpticalDriveLetters();
};

// The calls in use; a drive keeps the ones it was opened with.
std::shared_ptr<SptiSystem> CurrentSptiSystem();
// Puts system in place of the calls in use and returns those.
std::shared_ptr<SptiSystem> ReplaceSptiSystem(std::shared_ptr<SptiSystem> system);

}  // namespace platform::devices::spti
