/*
 * Checks that CreateFileA refuses a FIFO, since opening one for reading waits until some writer
 * appears.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/files.h"
#include "tests/support/program_run.h"

namespace {

using namespace platform;

TEST(SpecialFileTest, AFifoIsNotOpenedSinceAReadWouldHang) {
    testsupport::TempFolder folder{"special_files"};
    const std::string fifo = (folder.Path() / "pipe").string();
    // Owner-only read and write; the assertion stops the test if the FIFO could not be made.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(CreateFileA(fifo.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
}

}  // namespace
