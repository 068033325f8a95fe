#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/files.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace platform;

// A firmware file is read while nobody writes it: an open one refuses writers but not readers,
// and one still open for writing (a download, a copy) does not open.
TEST(Win32FileSharingTest, AFileIsReadWhileNobodyWritesIt) {
    testsupport::TempFolder folder{"win32_file_sharing"};
    const std::string file = folder.Write("Q47AB1CD.130", "abc").string();

    HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(std::ofstream(file, std::ios::binary | std::ios::app).is_open());
    EXPECT_TRUE(std::ifstream(file, std::ios::binary).is_open());
    EXPECT_TRUE(CloseHandle(handle));

    std::ofstream writer(file, std::ios::binary | std::ios::app);
    ASSERT_TRUE(writer.is_open());
    EXPECT_EQ(CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
}

}  // namespace
