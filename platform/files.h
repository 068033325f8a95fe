#pragma once
// Files and directory searches as the system uses them. Paths are narrow (UTF-8) texts; the
// directory separator is the system's own. CreateFileA and CloseHandle also serve drives
// ("\\.\X:"), whose operations live in platform/device.h.

#include "platform/types.h"

namespace platform {

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD MAX_PATH = 260;
#if defined(_WIN32)
constexpr char PATH_SEPARATOR = '\\';
#else
constexpr char PATH_SEPARATOR = '/';
#endif

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    char cFileName[MAX_PATH];
};

// Writes the current directory (no trailing separator except for "/") with its NUL into buffer.
// Returns its length without the NUL; when nBufferLength is too small, writes nothing and returns
// the size needed including the NUL. Returns 0 on failure.
DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);

// Directory search. The pattern's last component matches names as the original platform does:
// letters without regard to case, '?' one character, '*' any run, a trailing ".*" also matching
// a name with no dot. On Windows the system's own search matches and orders the names; elsewhere
// they come in the order of their upper-cased bytes. Matching directories are returned like files.
// FindFirstFileA returns INVALID_HANDLE_VALUE when nothing matches or the directory cannot be read.
HANDLE FindFirstFileA(LPCSTR lpFileName, WIN32_FIND_DATAA* lpFindFileData);
BOOL FindNextFileA(HANDLE hFindFile, WIN32_FIND_DATAA* lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

// Opens an existing file for reading (any other access or disposition fails), or a drive when the
// path has the form "\\.\X:". A directory cannot be opened. Returns INVALID_HANDLE_VALUE on
// failure, and GetLastError then tells why for a file (a directory reads as EISDIR on Linux,
// ERROR_DIRECTORY_NOT_SUPPORTED on Windows).
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   void* lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);

BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              void* lpOverlapped);

// Moves the file position; returns the new low 32 bits or INVALID_SET_FILE_POINTER.
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh,
                     DWORD dwMoveMethod);

// The system's error code of the calling thread's last call that failed (errno on Linux,
// GetLastError's on Windows); read it before any other call.
DWORD GetLastError();

// Closes a file, a drive or a thread handle. Fails on an unknown or already closed handle.
BOOL CloseHandle(HANDLE hObject);

}  // namespace platform
