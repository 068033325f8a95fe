/*
 * Checks that FindNewestFirmwareFile picks, among the current directory's entries named like
 * Q47AB1CD.128, the one whose extension scores highest, and reports its full path and version.
 * Each case runs in a fresh temporary folder made current by CurrentFolder, fills it with files
 * and subfolders, and compares the choice with the expected name and version. A case with no
 * expected name demands no choice at all. A second test repeats one lookup under a path over 600
 * characters long.
 */
#include "firmware/firmware_file_selection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder (or a folder below it) made the current directory for the life of the object.
class CurrentFolder {
  public:
    // m_folder is declared first, so it exists before m_path is built from it. m_previous is read
    // before the switch, so the destructor can go back there. The destructor body runs before
    // m_folder is destroyed, so the folder is no longer current when it is removed.
    explicit CurrentFolder(const std::string& name, const fs::path& below = {})
        : m_folder(name), m_path(m_folder.Path() / below), m_previous(fs::current_path()) {
        fs::create_directories(m_path);
        fs::current_path(m_path);
    }
    ~CurrentFolder() { fs::current_path(m_previous); }
    const fs::path& Path() const { return m_path; }

  private:
    testsupport::TempFolder m_folder;
    fs::path m_path;
    fs::path m_previous;
};

void Touch(const std::string& name) {
    std::ofstream(name) << "firmware";
}

struct SelectionCase {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::optional<std::string> chosen;  // none: nothing is found
    std::string version;
};

// Makes eight-character stems with 1 at index five, in creation order. For i = 599 the parts are
// Q47, 05, 1 and 99, giving Q4705199.
std::vector<std::string> NumberedNames(int count, const std::string& extension) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char stem[16];
        std::snprintf(stem, sizeof stem, "Q47%02d1%02d", i / 100, i % 100);
        names.push_back(stem + extension);
    }
    return names;
}

// Expected versions follow VersionFromFoundName: Q47AB1CD.bin becomes Q47AB1CD.b.in, whose last
// four characters are b.in. A .999 among the ignored names would outscore .128 if it were taken.
// .12 scores 0 because atoi stops at the point, so .001, which scores 1, wins. -12 read unsigned
// is 4294967284, which beats 130.
std::vector<SelectionCase> SelectionCases() {
    return {
        {"one file, whatever its extension", {"Q47AB1CD.bin"}, {}, "Q47AB1CD.bin", "b.in"},
        {"the higher extension wins", {"Q47AB1CD.127", "Q47AB1CD.130"}, {}, "Q47AB1CD.130", "1.30"},
        {"equal values: the one found later",
         {"Q47AB1CE.128", "Q47AB1CD.128"},
         {},
         "Q47AB1CE.128",
         "1.28"},
        {"equal values: search order ignores case",
         {"Q47AB1CE.128", "q47ab1cd.128"},
         {},
         "Q47AB1CE.128",
         "1.28"},
        {"a lower value found later loses",
         {"Q47AB1CA.130", "Q47AB1CB.128"},
         {},
         "Q47AB1CA.130",
         "1.30"},
        {"a kernel file alone is not found", {"Q47AB0CD.128"}, {}, std::nullopt, ""},
        {"an empty folder", {}, {}, std::nullopt, ""},
        {"names outside the pattern are ignored",
         {"Q47AB2CD.999", "X47AB1CD.999", "Q47AB0CD.999", "readme.txt", "Q47AB1CD.128"},
         {},
         "Q47AB1CD.128",
         "1.28"},
        {"a negative value taken unsigned beats every other",
         {"Q47AB1CD.130", "Q47AB1CD.-12"},
         {},
         "Q47AB1CD.-12",
         "-.12"},
        {"a two-digit extension scores 0",
         {"Q47AB1CD.12", "Q47AB1CA.001"},
         {},
         "Q47AB1CA.001",
         "0.01"},
        {"a two-digit extension alone is chosen", {"Q47AB1CD.12"}, {}, "Q47AB1CD.12", ".1.2"},
        {"a thirteen-character name", {"Q47AB1CDE.128"}, {}, "Q47AB1CDE.128", ".128"},
        {"a matching folder counts like a file",
         {"Q47AB1CD.128"},
         {"Q47AB1CD.200"},
         "Q47AB1CD.200",
         "2.00"},
        {"more than 500 equal names: the last one found",
         NumberedNames(600, ".128"),
         {},
         "Q4705199.128",
         "1.28"},
    };
}

TEST(FindNewestFirmwareFile, ChoosesByTheExtensionsNumber) {
    for (const SelectionCase& c : SelectionCases()) {
        SCOPED_TRACE(c.name);
        CurrentFolder folder("firmware_selection");
        for (const std::string& file : c.files) {
            Touch(file);
        }
        for (const std::string& sub : c.folders) {
            fs::create_directory(sub);
        }
        const std::optional<FirmwareFileChoice> choice = FindNewestFirmwareFile();
        if (!c.chosen) {
            EXPECT_FALSE(choice.has_value());
            continue;
        }
        ASSERT_TRUE(choice.has_value());
        // The expected path is absolute, joined with the platform's separator, not the bare name.
        EXPECT_EQ(choice->path, fs::current_path().string() + platform::PATH_SEPARATOR + *c.chosen);
        EXPECT_EQ(choice->version, c.version);
    }
}

TEST(FindNewestFirmwareFile, WorksInADeepFolder) {
    fs::path deep;
    // Appends 28-character names until the relative part reaches 600 characters, so the full path
    // goes past that.
    while (deep.string().size() < 600) {
        deep /= "a_long_folder_name_for_depth";
    }
    CurrentFolder folder("firmware_selection_deep", deep);
    Touch("Q47AB1CD.128");

    const std::optional<FirmwareFileChoice> choice = FindNewestFirmwareFile();
    ASSERT_TRUE(choice.has_value());
    // The folder as built: the C++ library's current_path() garbles a path this long on Windows.
    EXPECT_EQ(choice->path, (folder.Path() / "Q47AB1CD.128").string());
    EXPECT_GT(choice->path.size(), 600u);
    EXPECT_EQ(choice->version, "1.28");
}

}  // namespace
