#pragma once
// A drive's lock among the programs of the machine, as Linux's lock on the drive's node gives:
// programs that only read share a drive, a writer has it alone. Named objects of the system hold
// it, so a program that ends, however it ends, lets go of it. In files of their own, apart from the
// layer's headers, for the same reason as native_drive.h.

#include <string>

namespace platform::devices::spti {

class NamedDriveLock {
  public:
    // Holds nothing yet. letter: the drive's letter, in either case.
    explicit NamedDriveLock(char letter);
    ~NamedDriveLock();
    NamedDriveLock(const NamedDriveLock&) = delete;
    NamedDriveLock& operator=(const NamedDriveLock&) = delete;

    // One attempt each, without waiting, that replaces what this lock held: false only when
    // another holder is in the way (then it holds nothing). Where the system cannot make the
    // lock's objects at all, true without holding anything. Any thread.
    bool TryExclusive();
    bool TryShared();

  private:
    bool Try(bool exclusive);
    void Release();

    std::wstring name_;     // the drive's name in the machine's global namespace
    void* held_ = nullptr;  // the writer's or a reader's object, while this lock holds one
};

}  // namespace platform::devices::spti
