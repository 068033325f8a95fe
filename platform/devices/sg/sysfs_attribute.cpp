/*
 * Small helpers that each open one sysfs attribute file, read or write it, and close it again
 * within the same call. ReadSysfsNumber is built on ReadSysfsText.
 */
#include "platform/devices/sg/sysfs_attribute.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>

namespace platform::devices::sg {

bool ReadSysfsText(const std::string& path, std::string& text) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // A single read of at most 256 bytes; any attribute text beyond that is cut off.
    char buffer[256];
    ssize_t length = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (length < 0) {
        return false;
    }
    text.assign(buffer, static_cast<std::size_t>(length));
    // Trailing newlines and spaces are dropped, so "4096\n" becomes "4096".
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return true;
}

bool WriteSysfsText(const std::string& path, const std::string& text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ssize_t written = ::write(fd, text.data(), text.size());
    bool closed = ::close(fd) == 0;
    // Success needs both the full length written and a clean close.
    return written == static_cast<ssize_t>(text.size()) && closed;
}

bool ReadSysfsNumber(const std::string& path, std::uint64_t& value) {
    std::string text;
    if (!ReadSysfsText(path, text) || text.empty()) {
        return false;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: "12abc" fails, and so does a value too large for 64 bits.
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace platform::devices::sg
