/*
 * Table tests of the four string functions of the naming scheme, with each row's name printed on
 * failure.
 */
#include "firmware/firmware_naming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// An empty kernelPath is the result expected when the path has no seventh-from-last character.
struct KernelPathCase {
    const char* name;
    std::string normalPath;
    std::string kernelPath;
};

// The character seventh from the end becomes 0. In /fw/Q47AB1CDE.128 that is the C, giving
// Q47AB10DE.128. Paths under seven characters give an empty string.
TEST(MakeKernelFilePath, ReplacesTheSeventhCharacterFromTheEnd) {
    const KernelPathCase cases[] = {
        {"8.3 name in a folder", "/fw/Q47AB1CD.128", "/fw/Q47AB0CD.128"},
        {"backslash path", "C:\\FW\\Q47AB1CD.128", "C:\\FW\\Q47AB0CD.128"},
        {"no check that the digit was 1", "/fw/Q47AB7CD.128", "/fw/Q47AB0CD.128"},
        {"long name: seventh from the end", "/fw/Q47AB1CDE.128", "/fw/Q47AB10DE.128"},
        {"exactly seven characters", "AB1CD.1", "0B1CD.1"},
        {"six characters have no such character", "Q1.128", ""},
        {"one character", "Q", ""},
        {"empty path", "", ""},
    };
    for (const KernelPathCase& c : cases) {
        EXPECT_EQ(MakeKernelFilePath(c.normalPath), c.kernelPath) << c.name;
    }
}

struct VersionCase {
    const char* name;
    std::string text;
    std::string version;
};

// A point goes before index ten, or at the end of a shorter text, and the last four characters are
// kept. Q47AB1CDE.128 becomes Q47AB1CDE..128, so the version is .128.
TEST(VersionFromFoundName, InsertsAPointBeforeIndexTenAndKeepsFourCharacters) {
    const VersionCase cases[] = {
        {"8.3 name", "Q47AB1CD.128", "1.28"},
        {"thirteen characters", "Q47AB1CDE.128", ".128"},
        {"two-digit extension", "Q47AB1CD.12", ".1.2"},
        {"ten characters: point at the end", "Q47AB1CD.1", "D.1."},
        {"shorter than ten characters", "Q47AB1", "AB1."},
        {"fewer than four after the point", "Q4", "Q4."},
        {"negative extension", "Q47AB1CD.-12", "-.12"},
    };
    for (const VersionCase& c : cases) {
        EXPECT_EQ(VersionFromFoundName(c.text), c.version) << c.name;
    }
}

// Only the last three characters are used, so /fw/Q47AB1CD.12 keeps .12 and yields ..12. Shorter
// texts keep what they have, and an empty one gives just the point.
TEST(VersionFromChosenPath, TakesTheLastThreeCharactersWithAPointAfterTheFirst) {
    const VersionCase cases[] = {
        {"8.3 name", "/fw/Q47AB1CD.128", "1.28"},
        {"thirteen-character name", "/fw/Q47AB1CDE.128", "1.28"},
        {"two-digit extension", "/fw/Q47AB1CD.12", "..12"},
        {"two characters", "ab", "a.b"},
        {"one character", "a", "a."},
        {"empty path", "", "."},
    };
    for (const VersionCase& c : cases) {
        EXPECT_EQ(VersionFromChosenPath(c.text), c.version) << c.name;
    }
}

struct ScoreCase {
    const char* name;
    std::string fileName;
    std::uint32_t score;
};

// atoi stops at the first non-digit, so .12 gives 0 and 12a gives 12. -12 converted to uint32
// wraps to 0xFFFFFFF4, which outranks any three-digit score.
TEST(VersionScoreOfName, ReadsTheLastThreeCharactersAsAtoiDoes) {
    const ScoreCase cases[] = {
        {"three digits", "Q47AB1CD.128", 128},
        {"leading zero", "Q47AB1CD.099", 99},
        {"point and two digits", "Q47AB1CD.12", 0},
        {"digits then letter", "Q47AB1CD.12a", 12},
        {"letters", "Q47AB1CD.bin", 0},
        {"leading blank", "Q47AB1CD. 12", 12},
        {"plus sign", "Q47AB1CD.+12", 12},
        {"minus sign, taken unsigned", "Q47AB1CD.-12", 0xFFFFFFF4u},
        {"shorter than three", "12", 12},
        {"empty", "", 0},
    };
    for (const ScoreCase& c : cases) {
        EXPECT_EQ(VersionScoreOfName(c.fileName), c.score) << c.name;
    }
}

}  // namespace
