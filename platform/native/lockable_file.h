#pragma once
// A file opened only to carry a lock that other programs see (flock on Linux, LockFileEx on
// Windows): a simulated drive's profile stands for the drive. Implemented once per system.

#include <memory>
#include <string>

namespace platform::native {

class LockableFile {
  public:
    virtual ~LockableFile() = default;
    // Replaces the lock this file holds with a shared or an exclusive one, without waiting; false
    // only when another open of the file holds a lock in the way (then none is held).
    virtual bool TryLock(bool exclusive) = 0;
};

// Null when the file cannot be opened.
std::unique_ptr<LockableFile> OpenLockableFile(const std::string& path);

}  // namespace platform::native
