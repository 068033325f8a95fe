#pragma once
// How this run uses drives, and the lock a drive's handle takes by it, so that two programs never
// interleave their commands on one drive while it is rewritten: a reader (a program that only
// checks) shares a drive with other readers; a writer has it alone while a handle may write.

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform::devices {

enum class DriveUse { Writer, Reader };

// Set by the program before it opens a drive; a writer unless told. Any thread.
void SetDriveUse(DriveUse use);
DriveUse CurrentDriveUse();

enum class DriveLock { None, Shared, Exclusive };

// The lock a handle opened with access (the CreateFileA mask) takes in this run: every handle of
// a reader shares; a writer's handle that may write is exclusive; its others take none.
DriveLock LockForAccess(std::uint32_t access);

// One attempt each, without waiting: false only when another program holds a lock in the way.
// An attempt replaces the lock the same handle held before.
struct LockAttempts {
    std::function<bool()> exclusive;
    std::function<bool()> shared;
};

// How long a writer waits for the readers of a drive to let go of it.
inline constexpr std::chrono::milliseconds kReaderWait{5000};

// Takes lock. A reader is refused at once while a writer has the drive; a writer is refused at
// once while another writer has it, and waits up to readerWait for readers to let go, since a
// reader holds a drive for a few commands only. False when refused: the drive is busy.
bool TakeDriveLock(DriveLock lock, const LockAttempts& attempts,
                   std::chrono::milliseconds readerWait);

}  // namespace platform::devices
