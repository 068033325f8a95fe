#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// Parameterised tests put '/' in their names; a folder name keeps letters, digits, '-' and '_'.
std::string FolderWord(const std::string& text) {
    std::string word;
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        word += plain ? c : '_';
    }
    // The process id and the count alone keep folders apart; the words only help a reader, and
    // short ones keep paths well inside the 260 bytes that the system's path buffers hold.
    return word.substr(0, 48);
}

std::string RunningTestName() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr) {
        return "";
    }
    return std::string(test->test_suite_name()) + "." + test->name();
}

}  // namespace

TempFolder::TempFolder(const std::string& label) {
    static std::atomic<unsigned> count{0};
    std::string name = "velm";
    for (const std::string& part : {RunningTestName(), label}) {
        if (!part.empty()) {
            name += "_" + FolderWord(part);
        }
    }
    name += "_" + std::to_string(getpid()) + "_" + std::to_string(++count);
    m_path = fs::path(::testing::TempDir()) / name;
    fs::remove_all(m_path);
    fs::create_directories(m_path);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

fs::path TempFolder::Write(const std::string& name, const std::string& contents) const {
    const fs::path path = m_path / name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

}  // namespace testsupport
