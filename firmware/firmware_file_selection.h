#pragma once
// The start-up choice of a normal firmware file in the current directory.

#include <optional>
#include <string>

struct FirmwareFileChoice {
    std::string path;     // the current directory, the separator and the chosen name
    std::string version;  // VersionFromFoundName of the chosen name
};

// Searches the current directory for NORMAL_FILE_PATTERN and picks the name whose last three
// characters read the highest number (atoi, compared unsigned); among equals the one found last.
// Every matching name counts, however many there are. None when nothing matches or the current
// directory or its search cannot be read.
std::optional<FirmwareFileChoice> FindNewestFirmwareFile();

// The folder that search looks in: the whole current directory; none when it cannot be read.
std::optional<std::string> FirmwareFolder();
