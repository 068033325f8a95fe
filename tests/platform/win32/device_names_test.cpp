#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "tests/support/program_run.h"

namespace {

using namespace platform;

// Windows opens devices, pipes and consoles by name as if they were files: none of them is a
// firmware file, and a read from some would never end.
TEST(Win32CreateFileTest, OpensFilesOnADiskOnly) {
    testsupport::TempFolder folder{"win32_device_names"};
    const std::string file = folder.Write("Q47AB1CD.128", "abc").string();
    std::filesystem::create_directory(folder.Path() / "sub");
    struct Case {
        const char* name;
        std::string path;
        bool opens;
    };
    const Case cases[] = {
        {"a file", file, true},
        {"the same file named with '/'", folder.Path().generic_string() + "/Q47AB1CD.128", true},
        {"the null device", "NUL", false},
        {"the null device inside a folder", (folder.Path() / "NUL").string(), false},
        {"the console", "CONIN$", false},
        {"a directory", (folder.Path() / "sub").string(), false},
        {"bytes that are not UTF-8", (folder.Path() / "Q47\xff").string(), false},
        // A volume or a whole disk reads like a file; its sectors are no firmware.
        {"a volume in the device namespace", "\\\\?\\C:", false},
        {"a volume in the NT namespace", "\\??\\C:", false},
        {"a volume named with '/'", "//?/C:", false},
        {"a whole disk", "\\\\.\\PhysicalDrive0", false},
        {"a device by its system name", "\\\\?\\GLOBALROOT\\Device\\Null", false},
        {"a file through the device namespace", "\\\\?\\" + file, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        HANDLE handle = CreateFileA(row.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(handle != INVALID_HANDLE_VALUE, row.opens);
        if (handle != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(handle));
        }
    }
}

}  // namespace
