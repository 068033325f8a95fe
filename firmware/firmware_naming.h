#pragma once
// The naming scheme of firmware files: normal files match NORMAL_FILE_PATTERN; the kernel file's
// name has the digit 0 as its sixth character.

#include <string>

inline constexpr const char* NORMAL_FILE_PATTERN = "Q47??1*.*";

// The kernel file's path for a normal file's path: the character at index length - 7 becomes '0'.
// A path shorter than seven characters has no such character and gives the empty path, which no
// file open accepts.
std::string MakeKernelFilePath(const std::string& normalFilePath);
