/*
 * Exercises the icon tool: decoding the program's .ico into RGBA pictures, refusing damaged copies
 * with one exact message each, resampling a square picture to a new side, choosing or enlarging an
 * image for a side, and encoding a picture as PNG. Most tests start from the real icon read from
 * the source tree; the resampling and PNG tests build small pictures with Filled and read them
 * back through PixelAt. The PNG test walks the chunks itself and inflates the image data with
 * zlib, so it checks the file's bytes without trusting the encoder.
 */
#include "tools/icon_png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using iconpng::Picture;
using Rgba = std::array<int, 4>;

// Reads the whole icon as bytes; if the file cannot be opened the iterators meet at once and the
// vector is empty, so the tests fail on the decode rather than crash.
std::vector<std::uint8_t> ProgramIcon() {
    const fs::path icon = fs::path(VELM_SOURCE_DIR) / "resources" / "velmtool.ico";
    std::ifstream file(icon, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Pictures are row-major RGBA at four bytes a pixel, so pixel (x, y) starts at (y * width + x) *
// 4; (23, 18) in a 32-wide picture starts at (18 * 32 + 23) * 4 = 2396. The size_t cast keeps the
// product out of int, and nothing checks that x and y lie inside the picture.
Rgba PixelAt(const Picture& picture, int x, int y) {
    const std::uint8_t* pixel =
        &picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4];
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

// Appends the pixels in row order; their count is not checked against side * side, so callers give
// exactly side² of them.
Picture Filled(int side, const std::vector<Rgba>& pixels) {
    Picture picture{side, side, {}};
    for (const Rgba& pixel : pixels) {
        picture.rgba.insert(picture.rgba.end(), pixel.begin(), pixel.end());
    }
    return picture;
}

TEST(IconPng, DecodesBothImagesOfTheProgramsIcon) {
    std::string error;
    const std::vector<Picture> images = iconpng::DecodeIco(ProgramIcon(), error);
    // ASSERT ends the test before images[1] is indexed when fewer images came back, and prints
    // DecodeIco's reason.
    ASSERT_EQ(images.size(), 2u) << error;
    EXPECT_EQ(images[0].width, 32);
    EXPECT_EQ(images[1].width, 16);
    // The picture's own drawing: corners and the disc's hole are masked, the disc is silver, the
    // arrow lime with a dark green edge; the bottom row of the bitmap is the picture's last.
    EXPECT_EQ(PixelAt(images[0], 0, 0)[3], 0);
    EXPECT_EQ(PixelAt(images[0], 16, 16)[3], 0);
    EXPECT_EQ(PixelAt(images[0], 8, 16), (Rgba{192, 192, 192, 255}));
    EXPECT_EQ(PixelAt(images[0], 23, 18), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(images[1], 11, 9), (Rgba{0, 128, 0, 255}));
    EXPECT_EQ(PixelAt(images[1], 4, 8), (Rgba{192, 192, 192, 255}));
}

// One change made to a copy of the real icon and the exact message DecodeIco must give for it.
struct DamageCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::string error;
};

TEST(IconPng, DamagedFilesAreRefusedWithAReason) {
    // The first image's bitmap starts at byte 38 (0x26) of the program's icon.
    const DamageCase cases[] = {
        {"empty file", [](auto& file) { file.clear(); }, "not an icon file"},
        {"a cursor, not an icon", [](auto& file) { file[2] = 2; }, "not an icon file"},
        {"no image", [](auto& file) { file[4] = 0; }, "the icon's directory is empty or cut short"},
        {"directory cut short", [](auto& file) { file.resize(30); },
         "the icon's directory is empty or cut short"},
        {"image offset past the end",
         [](auto& file) {
             // Directory entries follow the 6-byte ICO header, and the first entry's little-endian
             // image offset sits at bytes 18 to 21; raising its two low bytes to 0xFF moves the
             // image far past the end of the file.
             file[18] = 0xFF;
             file[19] = 0xFF;
         },
         "image 1 lies outside the file"},
        {"image size past the end",
         [](auto& file) {
             // Bytes 14 to 17 hold the first image's little-endian size, so filling its upper half
             // claims far more bytes than the file has.
             file[16] = 0xFF;
             file[17] = 0xFF;
         },
         "image 1 lies outside the file"},
        {"second image cut off", [](auto& file) { file.resize(file.size() - 1); },
         "image 2 lies outside the file"},
        {"an image kept as PNG",
         [](auto& file) {
             // Bytes 38 and 39 become the first bytes of the PNG signature, which is how an image
             // kept as PNG is recognised.
             file[38] = 0x89;
             file[39] = 'P';
         },
         "image 1: an image kept as PNG is not read"},
        {"16 bits a pixel", [](auto& file) { file[38 + 14] = 16; },
         "image 1: an image has 16 bits a pixel"},
        {"no rows", [](auto& file) { file[38 + 8] = 0; },
         "image 1: an image is 32x0 pixels, outside 1 to 256"},
        {"negative width", [](auto& file) { file[38 + 7] = 0xFF; },
         "image 1: an image is -16777184x32 pixels, outside 1 to 256"},
        {"compressed bitmap", [](auto& file) { file[38 + 16] = 2; },
         "image 1: an image's bitmap is compressed"},
        {"header claims more than the image", [](auto& file) { file[38 + 1] = 0x10; },
         "image 1: an image's pixels run past the end of the file"},
    };
    // Each case damages a fresh copy, so the damages never add up. In the negative-width case the
    // top byte of the little-endian width 32 becomes 0xFF, giving 0xFF000020, which read as a
    // signed number is -16777184.
    for (const DamageCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint8_t> file = ProgramIcon();
        row.damage(file);
        std::string error;
        // A refused file gives no pictures at all, not the images read before the damage.
        EXPECT_TRUE(iconpng::DecodeIco(file, error).empty());
        EXPECT_EQ(error, row.error);
    }
}

// Going from 2 to 4 is a factor of 2, so each source pixel becomes a 2×2 block: (1, 1) comes from
// source (0, 0), (2, 0) from (1, 0), (0, 3) from (0, 1) and (3, 3) from the transparent (1, 1).
TEST(IconPng, IntegerEnlargementRepeatsPixels) {
    const Picture source = Filled(2, {{255, 0, 0, 255},
                                      {0, 0, 255, 255},  //
                                      {0, 255, 0, 255},
                                      {0, 0, 0, 0}});
    const Picture large = iconpng::Resample(source, 4);
    ASSERT_EQ(large.width, 4);
    EXPECT_EQ(PixelAt(large, 1, 1), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(large, 2, 0), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(large, 0, 3), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(large, 3, 3)[3], 0);
}

TEST(IconPng, ABetweenPixelBlendsByAreaAndTransparencyDoesNotDarkenTheEdge) {
    // Red beside transparent black: the shared pixel is half covered and stays pure red.
    const Picture source = Filled(2, {{255, 0, 0, 255},
                                      {0, 0, 0, 0},  //
                                      {255, 0, 0, 255},
                                      {0, 0, 0, 0}});
    // From 2 to 3 each output pixel spans two thirds of a source pixel, so the middle column
    // covers half of each source column: alpha comes to about 255 / 2 = 128. Colour stays 255 red
    // only if colour is weighted by the alpha it comes with, so the transparent black adds
    // nothing.
    const Picture blended = iconpng::Resample(source, 3);
    EXPECT_EQ(PixelAt(blended, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(blended, 1, 1), (Rgba{255, 0, 0, 128}));
    // Pixel (2, 2) lies wholly over the transparent right-hand column.
    EXPECT_EQ(PixelAt(blended, 2, 2)[3], 0);
}

TEST(IconPng, TakesTheImageOfTheSideOrEnlargesTheLargest) {
    std::string error;
    const std::vector<Picture> images = iconpng::DecodeIco(ProgramIcon(), error);
    ASSERT_EQ(images.size(), 2u) << error;
    // A side of 16 matches the second image, so its bytes come back unchanged.
    EXPECT_EQ(iconpng::PictureOfSide(images, 16).rgba, images[1].rgba);
    // No image has a side of 256, so the largest one, 32, is enlarged eight times.
    const Picture large = iconpng::PictureOfSide(images, 256);
    ASSERT_EQ(large.width, 256);
    // Eight times the 32-pixel image: pixel (23, 18) covers 184..191 x 144..151.
    EXPECT_EQ(PixelAt(large, 184, 151), PixelAt(images[0], 23, 18));
}

// PNG stores lengths and CRCs big-endian. The first byte is widened to 32 bits before the shift by
// 24, so the shift cannot overflow int.
std::uint32_t Big32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 |
           bytes[at + 3];
}

TEST(IconPng, PngHoldsTheRowsWithValidChunks) {
    const Picture picture =
        Filled(2, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
    const std::vector<std::uint8_t> png = iconpng::EncodePng(picture);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 8),
              (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    std::vector<std::string> types;
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> packed;
    // Every chunk is a 4-byte length, a 4-byte type, its data and a 4-byte CRC, 12 bytes more than
    // its data; the walk stops when fewer than 12 bytes remain.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = Big32(png, at);
        // Stops before a length that would run past the end can be read.
        ASSERT_LE(at + 12 + length, png.size());
        const std::string type(png.begin() + at + 4, png.begin() + at + 8);
        const std::vector<std::uint8_t> data(png.begin() + at + 8, png.begin() + at + 8 + length);
        // The PNG CRC covers the type and the data, length + 4 bytes starting at the type.
        EXPECT_EQ(Big32(png, at + 8 + length), crc32(0, png.data() + at + 4, length + 4)) << type;
        types.push_back(type);
        (type == "IHDR" ? header : packed)
            .insert((type == "IHDR" ? header : packed).end(), data.begin(), data.end());
        at += 12 + length;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    // Width 2 and height 2 as big-endian words, 8 bits a channel, colour type 6 (RGBA), then zero
    // compression, filter and interlace methods.
    EXPECT_EQ(header, (std::vector<std::uint8_t>{0, 0, 0, 2, 0, 0, 0, 2, 8, 6, 0, 0, 0}));
    // Each row is one filter byte plus 2 pixels × 4 bytes, 9 bytes, and two rows make 18.
    std::vector<std::uint8_t> rows(2 * (1 + 2 * 4));
    uLongf size = rows.size();
    ASSERT_EQ(uncompress(rows.data(), &size, packed.data(), packed.size()), Z_OK);
    // Each row starts with filter type 0, so the pixels are stored as given.
    EXPECT_EQ(rows, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8,  //
                                               0, 9, 10, 11, 12, 13, 14, 15, 16}));
}

}  // namespace
