/*
 * Puts the file calls on the shared handle table. CreateFileA hands drive paths to the drive layer
 * and opens any other path read-only as a readable file entered into the table. ReadFile and
 * SetFilePointer use a handle only when it is found as a File, and CloseHandle removes it.
 */
#include "platform/files.h"

#include "platform/devices/device_control.h"
#include "platform/handle_table.h"
#include "platform/native/readable_file.h"
#include "platform/native/system_error.h"

namespace platform {

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, void*,
                   DWORD dwCreationDisposition, DWORD, HANDLE) {
    // A refusal of the layer's own has no system reason: GetLastError reads 0 after it.
    native::SetSystemError(0);
    // A null or empty name, or any disposition but OPEN_EXISTING, fails before any lookup, with
    // the error left at 0.
    if (lpFileName == nullptr || lpFileName[0] == '\0' || dwCreationDisposition != OPEN_EXISTING) {
        return INVALID_HANDLE_VALUE;
    }
    if (char letter = devices::DrivePathLetter(lpFileName); letter != 0) {
        // A drive receives the access as given. Only a plain file is held to exactly GENERIC_READ,
        // so GENERIC_READ | GENERIC_WRITE fails for a file.
        return devices::OpenDriveHandle(lpFileName, letter, dwDesiredAccess);
    }
    if (dwDesiredAccess != GENERIC_READ) {
        return INVALID_HANDLE_VALUE;
    }
    auto file = native::OpenReadableFile(lpFileName);
    if (!file) {
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = handles::AddHandle(std::move(file));
    // A full table gives null from AddHandle, which is reported as INVALID_HANDLE_VALUE like any
    // other failed open.
    return handle == nullptr ? INVALID_HANDLE_VALUE : handle;
}

BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              void*) {
    // Cleared first, so a call that fails on the handle or the buffer still reports 0 bytes.
    if (lpNumberOfBytesRead != nullptr) {
        *lpNumberOfBytesRead = 0;
    }
    auto file = handles::FindHandleAs<native::ReadableFile>(hFile, handles::HandleKind::File);
    if (!file || (lpBuffer == nullptr && nNumberOfBytesToRead > 0)) {
        return FALSE;
    }
    // Until the count or the end: a system may answer one read in parts (a network share does).
    auto* target = static_cast<char*>(lpBuffer);
    DWORD got = 0;
    bool read = true;
    while (read && got < nNumberOfBytesToRead) {
        DWORD part = 0;
        read = file->Read(target + got, nNumberOfBytesToRead - got, part);
        // A part of 0 ends the loop, whether it is the end of the file or a failed read. With 100
        // asked, parts of 60 and 40 give 100, while parts of 60 and 0 give 60 with TRUE.
        if (part == 0) {
            break;
        }
        got += part;
    }
    if (lpNumberOfBytesRead != nullptr) {
        *lpNumberOfBytesRead = got;
    }
    // A failure after some parts still returns FALSE, with the bytes read so far in the count.
    return read ? TRUE : FALSE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh,
                     DWORD dwMoveMethod) {
    auto file = handles::FindHandleAs<native::ReadableFile>(hFile, handles::HandleKind::File);
    if (!file) {
        return INVALID_SET_FILE_POINTER;
    }
    return file->Seek(lDistanceToMove, lpDistanceToMoveHigh, dwMoveMethod);
}

DWORD GetLastError() {
    return native::LastSystemError();
}

// A search is closed by FindClose only, as on the original platform.
BOOL CloseHandle(HANDLE hObject) {
    using handles::HandleKind;
    return handles::RemoveHandle(hObject,
                                 {HandleKind::File, HandleKind::Device, HandleKind::Thread})
               ? TRUE
               : FALSE;
}

}  // namespace platform
