/*
 * Tests the Win32-style file calls against real files in a temporary folder. It covers
 * GetCurrentDirectoryA's buffer-size contract, which CreateFileA requests open, and how ReadFile
 * and SetFilePointer move and report the position of one open handle. Handles come from
 * CreateFileA, and after CloseHandle every further call on a handle must fail.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/program_run.h"

namespace {

using namespace platform;

std::string File(const testsupport::TempFolder& folder, const std::string& name) {
    return (folder.Path() / name).string();
}

// Opens with the only access and disposition CreateFileA accepts here: read-only and
// OPEN_EXISTING.
HANDLE OpenForReading(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

TEST(CurrentDirectoryTest, ShortBufferGetsTheSizeNeededAndNothingWritten) {
    std::string expected = std::filesystem::current_path().string();
    auto length = static_cast<DWORD>(expected.size());

    char small[4] = {'#', '#', '#', '#'};
    // For a current directory of length 6, a 4-byte buffer returns 7, the size needed including
    // its NUL, and leaves the first byte untouched. A 6-byte buffer also returns 7. Only a 7-byte
    // buffer gets the path, and it returns 6, the length without the NUL.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), length + 1);
    EXPECT_EQ(small[0], '#');

    std::string exact(length + 1, '#');
    EXPECT_EQ(GetCurrentDirectoryA(length, exact.data()), length + 1) << "no room for the NUL";
    EXPECT_EQ(GetCurrentDirectoryA(length + 1, exact.data()), length);
    EXPECT_EQ(std::string(exact.c_str()), expected);
}

TEST(CreateFileTest, OpensOnlyExistingRegularFilesForReading) {
    testsupport::TempFolder folder{"create_file"};
    std::string file = folder.Write("Q47AB1CD.128", "abc").string();
    std::filesystem::create_directory(folder.Path() / "sub");

    struct Case {
        const char* name;
        std::string path;
        DWORD access;
        DWORD disposition;
        bool opens;
    };
    // Only the first row opens. A missing name, a folder, write access or any disposition other
    // than OPEN_EXISTING each give INVALID_HANDLE_VALUE.
    const Case cases[] = {
        {"existing file for reading", file, GENERIC_READ, OPEN_EXISTING, true},
        {"missing file", File(folder, "none"), GENERIC_READ, OPEN_EXISTING, false},
        {"a directory", File(folder, "sub"), GENERIC_READ, OPEN_EXISTING, false},
        {"write access", file, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, false},
        {"another disposition", file, GENERIC_READ, 2, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        HANDLE handle = CreateFileA(row.path.c_str(), row.access, 0, nullptr, row.disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(handle != INVALID_HANDLE_VALUE, row.opens);
        if (handle != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(handle));
            EXPECT_FALSE(CloseHandle(handle)) << "closed twice";
        }
    }
}

TEST(ReadFileTest, ReadsSeeksAndStopsAtTheEnd) {
    testsupport::TempFolder folder{"read_file"};
    HANDLE file = OpenForReading(folder.Write("data", "0123456789").string());
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[16] = {};
    // Starts at 99 so the test can see that ReadFile overwrites it, including with 0 when the read
    // fails.
    DWORD got = 99;

    ASSERT_TRUE(ReadFile(file, buffer, 4, &got, nullptr));
    EXPECT_EQ(std::string(buffer, got), "0123");
    // After reading 4 bytes the position is 4, and moving 2 from the current position gives 6.
    EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_CURRENT), 6u);
    ASSERT_TRUE(ReadFile(file, buffer, 16, &got, nullptr));
    EXPECT_EQ(std::string(buffer, got), "6789") << "a short read at the end";
    ASSERT_TRUE(ReadFile(file, buffer, 16, &got, nullptr));
    EXPECT_EQ(got, 0u) << "at the end a read succeeds with nothing";

    // On the 10-byte file, 3 back from the end is 7.
    EXPECT_EQ(SetFilePointer(file, -3, nullptr, FILE_END), 7u);
    EXPECT_EQ(SetFilePointer(file, 1, nullptr, FILE_BEGIN), 1u);
    // A negative position counted from the beginning is refused with INVALID_SET_FILE_POINTER.
    EXPECT_EQ(SetFilePointer(file, -5, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    ASSERT_TRUE(ReadFile(file, buffer, 1, &got, nullptr));
    EXPECT_EQ(buffer[0], '1') << "a failed seek leaves the position";

    // When a high-part pointer is passed, a small move leaves the high 32 bits at 0.
    LONG high = 0;
    EXPECT_EQ(SetFilePointer(file, 8, &high, FILE_BEGIN), 8u);
    EXPECT_EQ(high, 0);
    ASSERT_TRUE(CloseHandle(file));

    EXPECT_FALSE(ReadFile(file, buffer, 1, &got, nullptr)) << "a closed handle";
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
}

}  // namespace
