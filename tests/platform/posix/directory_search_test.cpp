/*
 * Tests the ANSI directory search calls against a temporary folder of mixed-case names, dotless
 * names and one subfolder. The first test matches patterns without regard to case, where '?' is
 * one character and a trailing ".*" also takes names without a dot, and expects the results in the
 * order of their upper-cased bytes. The other tests check the attributes and size reported, the
 * handle rules of FindClose, failure for a missing folder or an empty name, and a pattern with no
 * folder read against the current directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/program_run.h"
#include "tests/support/search_names.h"

namespace {

using namespace platform;

// Joins the folder and a name into the narrow string that the ANSI calls take.
std::string File(const testsupport::TempFolder& folder, const std::string& name) {
    return (folder.Path() / name).string();
}

class DirectorySearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"Q47AB1CD.128", "q47ab1cd.130", "Q47AB0CD.128", "Q47XY1ZZ",
                                 "Q47_b1x.1", "readme.txt", "Zeta", "alpha", "_under", "Q47AB1"}) {
            folder.Write(name, "x");
        }
        // A folder among the files, so a pattern can match a directory and report its attribute.
        std::filesystem::create_directory(folder.Path() / "Q47DR1.DIR");
    }
    testsupport::TempFolder folder{"directory_search"};
};

struct SearchCase {
    const char* name;
    const char* pattern;
    std::vector<std::string> expected;
};

TEST_F(DirectorySearchTest, MatchesAndOrdersNamesAsTheOriginalPlatform) {
    const SearchCase cases[] = {
        {"firmware pattern: case-blind, kernel file left out, dotless names and a directory",
         "Q47??1*.*",
         {"Q47AB1", "Q47AB1CD.128", "q47ab1cd.130", "Q47DR1.DIR", "Q47XY1ZZ", "Q47_b1x.1"}},
        {"lower-case pattern finds the same names",
         "q47??1*.*",
         {"Q47AB1", "Q47AB1CD.128", "q47ab1cd.130", "Q47DR1.DIR", "Q47XY1ZZ", "Q47_b1x.1"}},
        {"'?' is exactly one character", "Q47AB?", {"Q47AB1"}},
        {"'*' with a fixed tail", "*.128", {"Q47AB0CD.128", "Q47AB1CD.128"}},
        {"'.*' at the end also takes names without a dot", "Z*.*", {"Zeta"}},
        {"order by upper-cased bytes: '_' after letters",
         "*",
         {"alpha", "Q47AB0CD.128", "Q47AB1", "Q47AB1CD.128", "q47ab1cd.130", "Q47DR1.DIR",
          "Q47XY1ZZ", "Q47_b1x.1", "readme.txt", "Zeta", "_under"}},
        {"literal name", "README.TXT", {"readme.txt"}},
        {"nothing matches", "*.bin", {}},
    };
    // SCOPED_TRACE puts the row's name on any failure; comparing vectors checks both which names
    // came back and their order.
    for (const SearchCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(testsupport::SearchNames(File(folder, row.pattern)), row.expected);
    }
}

TEST_F(DirectorySearchTest, ReportsKindAndSize) {
    // A size above 65535 shows that nFileSizeLow is not cut to 16 bits.
    folder.Write("Q47SZ1AA.200", std::string(70000, 'x'));
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(File(folder, "Q47SZ1*.*").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(data.nFileSizeLow, 70000u);
    FindClose(search);

    search = FindFirstFileA(File(folder, "*.DIR").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(FindNextFileA(search, &data));
    // A search handle is not an ordinary handle: CloseHandle must refuse it, FindClose frees it
    // once, and after that both FindClose and FindNextFileA fail on it.
    EXPECT_FALSE(CloseHandle(search)) << "a search is closed by FindClose only";
    EXPECT_TRUE(FindClose(search));
    EXPECT_FALSE(FindClose(search));
    EXPECT_FALSE(FindNextFileA(search, &data));
}

TEST_F(DirectorySearchTest, FailsForAMissingFolderOrAnEmptyName) {
    WIN32_FIND_DATAA data;
    EXPECT_EQ(FindFirstFileA(File(folder, "missing/*").c_str(), &data), INVALID_HANDLE_VALUE);
    // A trailing '/' leaves an empty name to search for, which must fail like a missing folder.
    EXPECT_EQ(FindFirstFileA((folder.Path().string() + "/").c_str(), &data), INVALID_HANDLE_VALUE);
}

TEST_F(DirectorySearchTest, PatternWithoutFolderSearchesTheCurrentDirectory) {
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    std::vector<std::string> names = testsupport::SearchNames("q47*.130");
    // The previous directory is restored before the check, so a failing expectation cannot leave
    // later tests in the temporary folder.
    std::filesystem::current_path(previous);
    EXPECT_EQ(names, std::vector<std::string>{"q47ab1cd.130"});
}

}  // namespace
