/*
 * Thin wrappers over the Linux system calls the sg backend uses, kept virtual so that tests can
 * replace them.
 */
#include "platform/devices/sg/sg_system.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace platform::devices::sg {

int SgSystem::Open(const std::string& path, int flags) {
    // O_CLOEXEC is added to every open so that no descriptor passes into a program this process
    // starts.
    return ::open(path.c_str(), flags | O_CLOEXEC);
}

int SgSystem::Close(int fd) {
    return ::close(fd);
}

int SgSystem::Ioctl(int fd, unsigned long request, void* argument) {
    return ::ioctl(fd, request, argument);
}

bool SgSystem::CanWrite(const std::string& path) {
    // AT_EACCESS checks against the effective user and group rather than the real ones.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool SgSystem::LockExclusive(int fd) {
    // Only EWOULDBLOCK counts as contention; any other flock failure returns true.
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

bool SgSystem::LockShared(int fd) {
    return ::flock(fd, LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

bool SgSystem::HasRawIo() {
    // Version 3 of the capability header answers in _LINUX_CAPABILITY_U32S_3 32-bit words.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    // CAP_TO_INDEX picks the word that holds CAP_SYS_RAWIO, and CAP_TO_MASK picks its bit.
    return (data[CAP_TO_INDEX(CAP_SYS_RAWIO)].effective & CAP_TO_MASK(CAP_SYS_RAWIO)) != 0;
}

}  // namespace platform::devices::sg
