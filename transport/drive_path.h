#pragma once
// The device path of a drive letter, "\\.\X:", as both the command handle and the media-change
// handle open it.

#include <array>

struct DrivePath {
    std::array<char, 7> text;
    const char* c_str() const { return text.data(); }
};

inline DrivePath MakeDrivePath(char driveLetter) {
    return DrivePath{{'\\', '\\', '.', '\\', driveLetter, ':', '\0'}};
}
