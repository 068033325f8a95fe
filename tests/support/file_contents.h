#pragma once
// A file's bytes as one string, or its lines, for tests that compare what a program wrote.

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The whole file, byte for byte; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);
// Its lines without their line ends; none when it cannot be read.
std::vector<std::string> ReadLines(const std::filesystem::path& path);

}  // namespace testsupport
