#pragma once
// A file that the operating system opened for reading, behind CreateFileA, ReadFile and
// SetFilePointer (platform/files.cpp checks their arguments and keeps the handle). Implemented
// once per system (posix/, win32/).

#include <memory>

#include "platform/handle_table.h"
#include "platform/types.h"

namespace platform::native {

class ReadableFile : public handles::HandleObject {
  public:
    ReadableFile() : HandleObject(handles::HandleKind::File) {}
    // One read of the system's: up to count bytes into buffer (not null), perhaps fewer before the
    // end; got is what was read, 0 at the end.
    virtual bool Read(void* buffer, DWORD count, DWORD& got) = 0;
    // Moves the position as SetFilePointer does; returns its result.
    virtual DWORD Seek(LONG distance, LONG* distanceHigh, DWORD method) = 0;
};

// An existing regular file (on a disk) opened for reading; null when path names none, or names a
// directory, a device, a pipe or anything else that is not a firmware file.
std::shared_ptr<ReadableFile> OpenReadableFile(const char* path);

}  // namespace platform::native
