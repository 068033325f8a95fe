#pragma once
// Pictures of a Windows .ico file as PNG files of any size, for the desktop's icon themes.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace iconpng {

// Straight (not premultiplied) RGBA, 4 bytes a pixel, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Every image of the file. Images stored as bitmaps (1, 4, 8, 24 or 32 bits a pixel, with the
// transparency mask) are read; a damaged file, or an image kept as PNG, fills error and gives none.
std::vector<Picture> DecodeIco(std::span<const std::uint8_t> file, std::string& error);

// The picture at side x side pixels: each target pixel averages the source area it covers,
// weighted by opacity, so an integer enlargement repeats pixels and edges keep their colour.
Picture Resample(const Picture& source, int side);

// The image of exactly side x side pixels when there is one, else the largest one resampled.
Picture PictureOfSide(const std::vector<Picture>& images, int side);

// An 8-bit RGBA PNG file of the picture.
std::vector<std::uint8_t> EncodePng(const Picture& picture);

}  // namespace iconpng
