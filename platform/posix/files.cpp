#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/devices/device_control.h"
#include "platform/handle_table.h"

namespace platform {
namespace {

class FileObject : public handles::HandleObject {
  public:
    explicit FileObject(int fd) : HandleObject(handles::HandleKind::File), fd_(fd) {}
    ~FileObject() override { ::close(fd_); }
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;
    int Fd() const { return fd_; }

  private:
    int fd_;
};

// Opens an existing regular file for reading. O_NONBLOCK keeps a FIFO or a device node from
// hanging the open; such files are refused anyway, since nothing could be read from them safely.
int OpenRegularFile(const char* path) {
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
    std::error_code error;
    std::string directory = std::filesystem::current_path(error).string();
    if (error || directory.size() >= 0xFFFFFFFFu) {
        return 0;
    }
    auto length = static_cast<DWORD>(directory.size());
    if (lpBuffer == nullptr || nBufferLength < length + 1) {
        return length + 1;
    }
    std::memcpy(lpBuffer, directory.c_str(), directory.size() + 1);
    return length;
}

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, void*,
                   DWORD dwCreationDisposition, DWORD, HANDLE) {
    if (lpFileName == nullptr || dwCreationDisposition != OPEN_EXISTING) {
        return INVALID_HANDLE_VALUE;
    }
    if (char letter = devices::DrivePathLetter(lpFileName); letter != 0) {
        return devices::OpenDriveHandle(lpFileName, letter, dwDesiredAccess);
    }
    if (dwDesiredAccess != GENERIC_READ) {
        return INVALID_HANDLE_VALUE;
    }
    int fd = OpenRegularFile(lpFileName);
    if (fd < 0) {
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = handles::AddHandle(std::make_shared<FileObject>(fd));
    return handle == nullptr ? INVALID_HANDLE_VALUE : handle;
}

BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              void*) {
    if (lpNumberOfBytesRead != nullptr) {
        *lpNumberOfBytesRead = 0;
    }
    auto file = handles::FindHandleAs<FileObject>(hFile, handles::HandleKind::File);
    if (!file || (lpBuffer == nullptr && nNumberOfBytesToRead > 0)) {
        return FALSE;
    }
    auto* target = static_cast<char*>(lpBuffer);
    DWORD total = 0;
    BOOL result = TRUE;
    while (total < nNumberOfBytesToRead) {
        ssize_t got = ::read(file->Fd(), target + total, nNumberOfBytesToRead - total);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            result = got == 0 ? TRUE : FALSE;
            break;
        }
        total += static_cast<DWORD>(got);
    }
    if (lpNumberOfBytesRead != nullptr) {
        *lpNumberOfBytesRead = total;
    }
    return result;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh,
                     DWORD dwMoveMethod) {
    auto file = handles::FindHandleAs<FileObject>(hFile, handles::HandleKind::File);
    if (!file) {
        return INVALID_SET_FILE_POINTER;
    }
    int whence = dwMoveMethod == FILE_BEGIN     ? SEEK_SET
                 : dwMoveMethod == FILE_CURRENT ? SEEK_CUR
                 : dwMoveMethod == FILE_END     ? SEEK_END
                                                : -1;
    if (whence < 0) {
        return INVALID_SET_FILE_POINTER;
    }
    // Without a high part the distance is a signed 32-bit value; with one, the two make 64 bits.
    std::int64_t distance = lDistanceToMove;
    if (lpDistanceToMoveHigh != nullptr) {
        distance = static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(*lpDistanceToMoveHigh)) << 32) |
            static_cast<std::uint32_t>(lDistanceToMove));
    }
    off_t before = ::lseek(file->Fd(), 0, SEEK_CUR);
    off_t position = ::lseek(file->Fd(), static_cast<off_t>(distance), whence);
    if (before < 0 || position < 0) {
        return INVALID_SET_FILE_POINTER;
    }
    if (lpDistanceToMoveHigh != nullptr) {
        *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<std::uint64_t>(position) >> 32);
    } else if (static_cast<std::uint64_t>(position) > 0xFFFFFFFEu) {
        // The position does not fit in the result: undo the move, as the original platform does.
        ::lseek(file->Fd(), before, SEEK_SET);
        return INVALID_SET_FILE_POINTER;
    }
    return static_cast<DWORD>(static_cast<std::uint64_t>(position) & 0xFFFFFFFFu);
}

}  // namespace platform
