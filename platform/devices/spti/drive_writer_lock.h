#pragma once
// One writer per drive among the programs of the machine, as Linux's lock on the drive's node
// gives: two programs writing one drive would interleave their pieces. In files of their own, apart
// from the layer's headers, for the same reason as native_drive.h.

#include <memory>

namespace platform::devices::spti {

class DriveWriterLock {
  public:
    // Takes drive letter's lock without waiting; null while another writer, in this program or
    // another, holds it. Where the system cannot make the lock at all, the writer goes on.
    static std::unique_ptr<DriveWriterLock> Take(char letter);
    ~DriveWriterLock();
    DriveWriterLock(const DriveWriterLock&) = delete;
    DriveWriterLock& operator=(const DriveWriterLock&) = delete;

  private:
    explicit DriveWriterLock(void* semaphore) : semaphore_(semaphore) {}
    void* semaphore_;  // null when the system made none
};

}  // namespace platform::devices::spti
