// The system's own words for its error codes, as the command line's report carries them.

#include <gtest/gtest.h>

#include <string>

#include "platform/device.h"
#include "platform/devices/system_drives.h"

namespace {

TEST(SystemErrorText, NamesTheSystemsRefusalInItsOwnWords) {
    for (const platform::DWORD code :
         {platform::devices::DriveAccessDeniedError(), platform::devices::DriveGoneError()}) {
        SCOPED_TRACE(code);
        const std::string text = platform::SystemErrorText(code);
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text, "error " + std::to_string(code));
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << "one line: " << text;
    }
}

}  // namespace
