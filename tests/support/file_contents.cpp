/*
 * Reads a file whole in binary mode, or line by line in text mode, for tests that check what a
 * program wrote.
 */
#include "tests/support/file_contents.h"

#include <fstream>
#include <sstream>

namespace testsupport {

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    // A file that did not open inserts no characters, which leaves the string empty.
    contents << file.rdbuf();
    return contents.str();
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    // getline drops each '\n', and a last line without one is still kept.
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace testsupport
