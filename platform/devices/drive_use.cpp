/*
 * Keeps the run's drive use in one atomic that any thread may set or read, turns a handle's access
 * mask into the lock it takes by that use, and takes that lock through the caller's two attempt
 * functions, polling every 10 ms only while a writer waits for readers.
 */
#include "platform/devices/drive_use.h"

#include <atomic>
#include <thread>

#include "platform/files.h"

namespace platform::devices {
namespace {

std::atomic<DriveUse> g_use{DriveUse::Writer};
constexpr std::chrono::milliseconds kReaderPoll{10};

}  // namespace

void SetDriveUse(DriveUse use) {
    g_use = use;
}

DriveUse CurrentDriveUse() {
    return g_use;
}

DriveLock LockForAccess(std::uint32_t access) {
    if (CurrentDriveUse() == DriveUse::Reader) {
        // A reader takes a shared lock for any handle that reads or writes; a handle asking
        // neither takes no lock.
        return (access & (GENERIC_READ | GENERIC_WRITE)) != 0 ? DriveLock::Shared : DriveLock::None;
    }
    return (access & GENERIC_WRITE) != 0 ? DriveLock::Exclusive : DriveLock::None;
}

bool TakeDriveLock(DriveLock lock, const LockAttempts& attempts,
                   std::chrono::milliseconds readerWait) {
    switch (lock) {
        case DriveLock::None:
            return true;
        case DriveLock::Shared:
            return attempts.shared();
        case DriveLock::Exclusive:
            break;
    }
    const auto end = std::chrono::steady_clock::now() + readerWait;
    while (!attempts.exclusive()) {
        // A shared lock that can be had means only readers are in the way.
        if (!attempts.shared() || std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(kReaderPoll);
    }
    return true;
}

}  // namespace platform::devices
