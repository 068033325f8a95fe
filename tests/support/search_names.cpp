/*
 * Collects the file names that a FindFirstFileA/FindNextFileA search yields for a pattern, until
 * FindNextFileA returns false.
 */
#include "tests/support/search_names.h"

#include <gtest/gtest.h>

#include "platform/files.h"

namespace testsupport {

std::vector<std::string> SearchNames(const std::string& pattern) {
    std::vector<std::string> names;
    platform::WIN32_FIND_DATAA data;
    platform::HANDLE search = platform::FindFirstFileA(pattern.c_str(), &data);
    // When the first search fails there is no search handle, so the empty list is returned without
    // closing anything.
    if (search == platform::INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        names.push_back(data.cFileName);
    } while (platform::FindNextFileA(search, &data));
    EXPECT_TRUE(platform::FindClose(search));
    return names;
}

}  // namespace testsupport
