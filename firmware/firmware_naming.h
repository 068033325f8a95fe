#pragma once
// The naming scheme of firmware files: normal files match NORMAL_FILE_PATTERN; the kernel file's
// name has the digit 0 as its sixth character. The version shown for a file comes from its name.

#include <cstdint>
#include <string>

#include "transport/drive_protocol.h"

using protocol::NORMAL_FILE_PATTERN;

// The kernel file's path for a normal file's path: the character at index length - 7 becomes '0'.
// A path shorter than seven characters has no such character and gives the empty path, which no
// file open accepts.
std::string MakeKernelFilePath(const std::string& normalFilePath);

// The version shown for a name found by the start-up search: a point inserted before index 10 (at
// the end of a shorter name), then the last four characters ("Q47AB1CD.128" gives "1.28").
std::string VersionFromFoundName(const std::string& name);

// The version shown for a path chosen in the file dialog: its last three characters with a point
// inserted after the first ("/fw/Q47AB1CD.128" gives "1.28").
std::string VersionFromChosenPath(const std::string& path);

// How new a found name is: the number that atoi reads from its last three characters, taken as
// unsigned 32 bits (so a negative number beats every other); 0 when they hold no number.
std::uint32_t VersionScoreOfName(const std::string& name);
