/*
 * Checks the Windows layer's directory search and `CreateFileA` against real files in a temporary
 * folder. It covers wildcard matching with names compared case-blind, the kind and size reported
 * for a match, and names outside ASCII returned as UTF-8 and opened by that text. It also covers
 * refusal of bad patterns and the backslash separator. The fixture writes seven files and one
 * directory before each test. `In` joins the folder and a pattern with `PATH_SEPARATOR`, and
 * `SortedSearch` sorts what `testsupport::SearchNames` finds, so comparisons do not hang on the
 * file system's order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/program_run.h"
#include "tests/support/search_names.h"

namespace {

using namespace platform;

// Every name found for pattern, sorted: the order itself is the file system's.
std::vector<std::string> SortedSearch(const std::string& pattern) {
    std::vector<std::string> names = testsupport::SearchNames(pattern);
    std::sort(names.begin(), names.end());
    return names;
}

// The bytes go through `std::u8string` so the path reads them as UTF-8, not in the process's
// narrow code page.
std::filesystem::path Utf8Path(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

class Win32DirectorySearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"Q47AB1CD.128", "q47ab1cd.130", "Q47AB0CD.128", "Q47XY1ZZ",
                                 "readme.txt", "Zeta", "Q47AB1"}) {
            folder.Write(name, "x");
        }
        std::filesystem::create_directory(folder.Path() / "Q47DR1.DIR");
    }
    std::string In(const std::string& pattern) const {
        return folder.Path().string() + PATH_SEPARATOR + pattern;
    }
    testsupport::TempFolder folder{"win32_directory_search"};
};

TEST_F(Win32DirectorySearchTest, TheSystemMatchesNamesAsTheSystemDoes) {
    struct Case {
        const char* name;
        const char* pattern;
        std::vector<std::string> expected;  // sorted
    };
    const Case cases[] = {
        {"firmware pattern: case-blind, kernel file left out, a dotless name and a directory",
         "Q47??1*.*",
         {"Q47AB1", "Q47AB1CD.128", "Q47DR1.DIR", "Q47XY1ZZ", "q47ab1cd.130"}},
        {"'?' is exactly one character", "Q47AB?", {"Q47AB1"}},
        {"'*' with a fixed tail", "*.128", {"Q47AB0CD.128", "Q47AB1CD.128"}},
        {"'.*' at the end also takes names without a dot", "Z*.*", {"Zeta"}},
        {"literal name in another case", "README.TXT", {"readme.txt"}},
        {"nothing matches", "*.bin", {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SortedSearch(In(row.pattern)), row.expected);
    }
}

TEST_F(Win32DirectorySearchTest, ReportsKindAndSize) {
    // 70000 bytes is more than 16 bits can hold, so `nFileSizeLow` must carry a value above 65535.
    folder.Write("Q47SZ1AA.200", std::string(70000, 'x'));
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(In("Q47SZ1*.*").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(data.nFileSizeLow, 70000u);
    EXPECT_TRUE(FindClose(search));

    search = FindFirstFileA(In("*.DIR").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // Only one name ends in `.DIR`, so the next call finds nothing.
    EXPECT_FALSE(FindNextFileA(search, &data));
    // A search handle is not a file handle: `CloseHandle` refuses it, `FindClose` closes it once,
    // and a second `FindClose` fails.
    EXPECT_FALSE(CloseHandle(search)) << "a search is closed by FindClose only";
    EXPECT_TRUE(FindClose(search));
    EXPECT_FALSE(FindClose(search));
}

TEST_F(Win32DirectorySearchTest, JapaneseAndAccentedNamesComeBackAsUtf8AndOpen) {
    const std::string japanese = "ファーム更新.130";
    const std::string accented = "Äpfel-é.130";
    for (const std::string& name : {japanese, accented}) {
        std::ofstream(folder.Path() / Utf8Path(name), std::ios::binary) << name;
    }
    // Sorted by UTF-8 bytes: `q` (0x71) comes before the lead byte of Ä (0xC3), which comes before
    // the lead byte of the Japanese name (0xE3); `q47ab1cd.130` from the fixture also matches.
    EXPECT_EQ(SortedSearch(In("*.130")),
              (std::vector<std::string>{"q47ab1cd.130", accented, japanese}));

    const std::string path = In(japanese);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The file holds its own name's bytes, so reading them back shows that the file opened is the
    // one named.
    std::string read(japanese.size(), '\0');
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(file, read.data(), static_cast<DWORD>(read.size()), &got, nullptr));
    EXPECT_EQ(read, japanese);
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(Win32DirectorySearchTest, FailsForAMissingFolderAnEmptyNameOrBytesThatAreNotUtf8) {
    WIN32_FIND_DATAA data;
    // A folder that does not exist, an empty name, and the byte 0xFF, which is not valid UTF-8.
    for (const std::string& pattern : {In("missing\\*"), In(""), In("Q47\xff*.*")}) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(FindFirstFileA(pattern.c_str(), &data), INVALID_HANDLE_VALUE);
    }
}

TEST_F(Win32DirectorySearchTest, ThePathSeparatorIsTheSystems) {
    EXPECT_EQ(PATH_SEPARATOR, '\\');
    char directory[MAX_PATH];
    // The working directory is restored before any assertion, because a failed `ASSERT` returns
    // early and would otherwise leave it changed for later tests.
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, directory);
    std::filesystem::current_path(previous);
    // Longer than 3 characters, so the folder is more than a bare drive root such as `C:\`.
    ASSERT_GT(length, 3u);
    EXPECT_EQ(std::string(directory, 2).substr(1), ":") << "a drive letter starts the path";
    EXPECT_EQ(std::string(directory).find('/'), std::string::npos);
}

}  // namespace
