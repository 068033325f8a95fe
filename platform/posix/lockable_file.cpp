/*
 * Opens a file read-only and locks it with flock, the lock lasting until the FlockFile closes its
 * descriptor.
 */
#include "platform/native/lockable_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform::native {
namespace {

class FlockFile : public LockableFile {
  public:
    explicit FlockFile(int fd) : fd_(fd) {}
    ~FlockFile() override { ::close(fd_); }
    FlockFile(const FlockFile&) = delete;
    FlockFile& operator=(const FlockFile&) = delete;

    // False only when another holder's lock stands in the way; flock failing for any other reason
    // still counts as locked.
    bool TryLock(bool exclusive) override {
        return ::flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0 || errno != EWOULDBLOCK;
    }

  private:
    int fd_;
};

}  // namespace

// Null when the file cannot be opened; otherwise the returned object owns fd and closes it.
std::unique_ptr<LockableFile> OpenLockableFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    return std::make_unique<FlockFile>(fd);
}

}  // namespace platform::native
