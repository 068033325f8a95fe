#include "tests/support/file_contents.h"

#include <fstream>
#include <sstream>

namespace testsupport {

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

}  // namespace testsupport
