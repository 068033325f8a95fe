#pragma once
// Pictures saved as PNG files: 8-bit RGB, no filtering, compressed by zlib.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace wintest {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel
};

// False when the picture is empty or the file cannot be written.
bool WritePng(const std::filesystem::path& path, const Picture& picture);

}  // namespace wintest
