#pragma once
// Drive handles: the part of CreateFileA and CloseHandle that serves "\\.\X:" paths, and the
// shut-down of every drive handle still open.

#include "platform/types.h"

namespace platform::devices {

// The upper-case letter of a drive path "\\.\X:" (the letter in either case); 0 for any other path.
char DrivePathLetter(const char* path);

// Opens the target that the drive map puts on letter with the CreateFileA access mask and writes
// the trace's open line; INVALID_HANDLE_VALUE when the letter is unmapped or the open fails.
HANDLE OpenDriveHandle(const char* path, char letter, DWORD access);

// Forgets the system errors kept per letter (DriveSystemError), for a run on a new drive map.
void ForgetSystemErrors();

// Closes every drive handle still open (no trace line: the system did not close them).
void CloseAllDriveHandles();

}  // namespace platform::devices
