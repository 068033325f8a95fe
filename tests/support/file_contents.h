#pragma once
// A file's bytes as one string, for tests that compare what a program wrote.

#include <filesystem>
#include <string>

namespace testsupport {

// The whole file, byte for byte; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace testsupport
