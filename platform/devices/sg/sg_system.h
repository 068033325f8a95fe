#pragma once
// The Linux calls behind the sg backend, in one place so that tests can stand a fake folder tree
// in for /sys and a recording fake in for the ioctl. Every call may run on any thread.

#include <chrono>
#include <string>

#include "platform/devices/drive_use.h"

namespace platform::devices::sg {

class SgSystem {
  public:
    virtual ~SgSystem() = default;
    // open(2)/close(2)/ioctl(2): -1 with errno set on failure.
    virtual int Open(const std::string& path, int flags);
    virtual int Close(int fd);
    virtual int Ioctl(int fd, unsigned long request, void* argument);
    // Whether the effective user may open path for writing.
    virtual bool CanWrite(const std::string& path);
    // Whether the process holds CAP_SYS_RAWIO, which /dev/srN wants for WRITE BUFFER.
    virtual bool HasRawIo();
    // flock(2) LOCK_EX | LOCK_NB: false only when another open of the file holds a lock.
    virtual bool LockExclusive(int fd);
    // flock(2) LOCK_SH | LOCK_NB: false only when another open of the file holds LOCK_EX.
    virtual bool LockShared(int fd);

    // Where sysfs is mounted, and the folder of the device nodes.
    std::string sysRoot = "/sys";
    // How long a writer waits for readers of a drive to let go of it.
    std::chrono::milliseconds readerWait{kReaderWait};
    std::string devRoot = "/dev";
};

}  // namespace platform::devices::sg
