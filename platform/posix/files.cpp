#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/native/readable_file.h"

namespace platform {
namespace {

class PosixFile : public native::ReadableFile {
  public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { ::close(fd_); }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    bool Read(void* buffer, DWORD count, DWORD& got) override {
        ssize_t part = 0;
        do {
            part = ::read(fd_, buffer, count);
        } while (part < 0 && errno == EINTR);
        got = part > 0 ? static_cast<DWORD>(part) : 0;
        return part >= 0;
    }

    DWORD Seek(LONG distanceLow, LONG* distanceHigh, DWORD method) override {
        int whence = method == FILE_BEGIN     ? SEEK_SET
                     : method == FILE_CURRENT ? SEEK_CUR
                     : method == FILE_END     ? SEEK_END
                                              : -1;
        if (whence < 0) {
            return INVALID_SET_FILE_POINTER;
        }
        // Without a high part the distance is a signed 32-bit value; with one, the two make 64
        // bits.
        std::int64_t distance = distanceLow;
        if (distanceHigh != nullptr) {
            distance = static_cast<std::int64_t>(
                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distanceHigh)) << 32) |
                static_cast<std::uint32_t>(distanceLow));
        }
        off_t before = ::lseek(fd_, 0, SEEK_CUR);
        off_t position = ::lseek(fd_, static_cast<off_t>(distance), whence);
        if (before < 0 || position < 0) {
            return INVALID_SET_FILE_POINTER;
        }
        if (distanceHigh != nullptr) {
            *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(position) >> 32);
        } else if (static_cast<std::uint64_t>(position) > 0xFFFFFFFEu) {
            // The position does not fit in the result: undo the move, as the original platform
            // does.
            ::lseek(fd_, before, SEEK_SET);
            return INVALID_SET_FILE_POINTER;
        }
        return static_cast<DWORD>(static_cast<std::uint64_t>(position) & 0xFFFFFFFFu);
    }

  private:
    int fd_;
};

}  // namespace

// O_NONBLOCK keeps a FIFO or a device node from hanging the open; such files are refused anyway,
// since nothing could be read from them safely.
std::shared_ptr<native::ReadableFile> native::OpenReadableFile(const char* path) {
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return nullptr;
    }
    struct stat status {};
    int flags = -1;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        (flags = ::fcntl(fd, F_GETFL)) < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        // The open itself succeeded: the reason is the kind of file, told as the system would.
        const int error = S_ISDIR(status.st_mode) ? EISDIR : errno != 0 ? errno : EINVAL;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    return std::make_shared<PosixFile>(fd);
}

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

}  // namespace platform
