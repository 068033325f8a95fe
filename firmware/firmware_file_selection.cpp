/*
 * Finds the firmware file to offer at start. FirmwareFolder reads the current directory, growing
 * its buffer until the path fits. FindNewestFirmwareFile then lists the names matching
 * NORMAL_FILE_PATTERN there and keeps the highest-scoring one, joining it to the directory for the
 * path and turning it into a shown version.
 */
#include "firmware/firmware_file_selection.h"

#include <cstdint>

#include "firmware/firmware_naming.h"
#include "platform/files.h"

namespace {

// A name in directory; a root ("E:\", "/") already ends in the separator.
std::string InDirectory(const std::string& directory, const std::string& name) {
    return directory.ends_with(platform::PATH_SEPARATOR)
               ? directory + name
               : directory + platform::PATH_SEPARATOR + name;
}

}  // namespace

std::optional<FirmwareFileChoice> FindNewestFirmwareFile() {
    const std::optional<std::string> directory = FirmwareFolder();
    if (!directory) {
        return std::nullopt;
    }
    const std::string pattern = InDirectory(*directory, NORMAL_FILE_PATTERN);

    platform::WIN32_FIND_DATAA found{};
    const platform::HANDLE search = platform::FindFirstFileA(pattern.c_str(), &found);
    if (search == platform::INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::string bestName;
    // Starting at 0 with a >= comparison, the first name is always taken, even one scoring 0, and
    // a later equal score replaces an earlier one.
    std::uint32_t bestScore = 0;
    do {
        const std::string name = found.cFileName;
        const std::uint32_t score = VersionScoreOfName(name);
        if (score >= bestScore) {
            bestScore = score;
            bestName = name;
        }
    } while (platform::FindNextFileA(search, &found));
    // bestName always holds a name here, since the first found one is always taken.
    platform::FindClose(search);

    return FirmwareFileChoice{InDirectory(*directory, bestName), VersionFromFoundName(bestName)};
}

std::optional<std::string> FirmwareFolder() {
    std::string directory(platform::MAX_PATH, '\0');
    // GetCurrentDirectoryA returns the length without the NUL when the path fits, or the size
    // needed with the NUL when it does not. For example, a 300-character path in a smaller buffer
    // returns 301; the buffer grows to 301, and the next call returns 300.
    for (;;) {
        const platform::DWORD length =
            platform::GetCurrentDirectoryA(platform::DWORD(directory.size()), directory.data());
        if (length == 0) {
            return std::nullopt;
        }
        if (length < directory.size()) {
            directory.resize(length);
            return directory;
        }
        directory.resize(length);  // too small: length is the size needed, NUL included
    }
}
