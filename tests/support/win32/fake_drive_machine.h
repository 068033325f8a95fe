#pragma once
// A machine of Windows drives for the drive target's system calls (spti_system.h): drives that
// the system takes away and brings back under another letter, which Wine cannot do. Handles are
// the machine's own numbers; every call is noted as a line ("open E:", "open E: to write", "inquiry
// F:").

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/spti/spti_system.h"

namespace testsupport {

struct FakeDrive {
    std::string vendorProduct;  // INQUIRY bytes 8-31
    std::uint8_t port = 0;
    std::uint8_t target = 0;
};

class FakeDriveMachine : public platform::devices::spti::SptiSystem {
  public:
    void* Open(const std::string& path, std::uint32_t access, std::uint32_t& error) override;
    void Close(void* handle) override;
    bool Control(void* handle, std::uint32_t code, void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize, std::uint32_t& error) override;
    std::vector<char> OpticalDriveLetters() override;

    void Put(char letter, const FakeDrive& drive) { drives_[letter] = drive; }
    // Takes the drive off letter: its open handles answer goneError from now on.
    void Remove(char letter, std::uint32_t goneError);
    // The drive comes back on letter once the system's letters were asked for `after` more times.
    void ComeBack(char letter, const FakeDrive& drive, int after);

    std::uint32_t openError = 2;  // what an open of a letter without a drive answers
    std::vector<std::string> calls;

  private:
    struct Handle {
        char letter;
        std::uint32_t goneError;  // 0 while the drive is there
    };
    std::map<char, FakeDrive> drives_;
    std::map<std::uintptr_t, Handle> handles_;
    std::uintptr_t next_ = 0x100;
    char backLetter_ = 0;
    FakeDrive backDrive_;
    int backAfter_ = -1;
};

// Puts machine in place of the system's calls while it lives.
class UsingFakeDriveMachine {
  public:
    explicit UsingFakeDriveMachine(std::shared_ptr<FakeDriveMachine> machine)
        : real_(platform::devices::spti::ReplaceSptiSystem(std::move(machine))) {}
    ~UsingFakeDriveMachine() { platform::devices::spti::ReplaceSptiSystem(real_); }
    UsingFakeDriveMachine(const UsingFakeDriveMachine&) = delete;
    UsingFakeDriveMachine& operator=(const UsingFakeDriveMachine&) = delete;

  private:
    std::shared_ptr<platform::devices::spti::SptiSystem> real_;
};

}  // namespace testsupport
