#pragma once
// Reading and writing one sysfs attribute (a small text file); nothing is kept open.

#include <cstdint>
#include <string>

namespace platform::devices::sg {

// The attribute's text without its trailing newline; false when it cannot be read.
bool ReadSysfsText(const std::string& path, std::string& text);

// Writes text in one write(2), as sysfs wants; false when the file or the kernel refuses it.
bool WriteSysfsText(const std::string& path, const std::string& text);

// An attribute that holds one unsigned decimal number.
bool ReadSysfsNumber(const std::string& path, std::uint64_t& value);

}  // namespace platform::devices::sg
