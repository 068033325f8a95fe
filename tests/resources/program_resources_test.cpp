/*
 * Checks the program's built-in resource table: how many dialogs, catalog entries and icons it
 * holds, the main icon's .ico bytes read field by field, and the version block's numbers and
 * texts. Read assembles little-endian integers, and the icon test walks the file header, then each
 * directory entry and the bitmap it points to, in the order they lie in the file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

#include "resources/icon_data.h"
#include "resources/resource_ids.h"
#include "resources/resource_table.h"

namespace {

// Little-endian read of size bytes (at most 4) from offset: it starts at the highest byte and
// shifts the result up 8 bits before each lower one, so bytes 28 00 00 00 give 40. Nothing checks
// bounds; callers check the size first.
std::uint32_t Read(std::span<const unsigned char> bytes, std::size_t offset, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | bytes[offset + i];
    }
    return value;
}

TEST(ProgramResources, HoldsLayoutsCatalogIconAndVersion) {
    const platform::ResourceTable& table = ProgramResources();
    EXPECT_EQ(table.dialogs.size(), 4u);
    // 38 matches the ids 101..139 less 112.
    EXPECT_EQ(table.catalog.size(), 38u);
    ASSERT_EQ(table.icons.size(), 1u);
    EXPECT_EQ(table.icons[0].id, IDR_MAINFRAME);
    EXPECT_EQ(table.icons[0].icoFile.data(), MainframeIconFile().data());
    ASSERT_NE(table.version, nullptr);
}

// Icon 128 is a real .ico: a 32x32 and a 16x16 image, 16 colours each, with a visible picture
// and a transparent surround.
TEST(ProgramResources, IconHoldsTwoSixteenColourImages) {
    const std::span<const unsigned char> ico = MainframeIconFile();
    // The 6-byte header and two 16-byte directory entries must all be present before any of them
    // is read.
    ASSERT_GE(ico.size(), 6u + 2 * 16);
    EXPECT_EQ(Read(ico, 0, 2), 0u);
    EXPECT_EQ(Read(ico, 2, 2), 1u);  // icon
    // An ASSERT, because the loop below reads exactly two entries.
    ASSERT_EQ(Read(ico, 4, 2), 2u);
    const std::uint32_t sizes[] = {32, 16};
    for (int image = 0; image < 2; ++image) {
        SCOPED_TRACE(sizes[image]);
        const std::size_t entry = 6 + 16 * image;
        const std::uint32_t size = sizes[image];
        EXPECT_EQ(ico[entry], size);
        EXPECT_EQ(ico[entry + 1], size);
        EXPECT_EQ(ico[entry + 2], 16u);
        // Bytes 6-7 of an entry hold bits per pixel; 4 bits agrees with the 16 colours at byte 2.
        EXPECT_EQ(Read(ico, entry + 6, 2), 4u);
        const std::uint32_t length = Read(ico, entry + 8, 4);
        const std::uint32_t offset = Read(ico, entry + 12, 4);
        // Added in size_t so offset plus length cannot wrap before the comparison.
        ASSERT_LE(std::size_t(offset) + length, ico.size());

        EXPECT_EQ(Read(ico, offset, 4), 40u);
        EXPECT_EQ(Read(ico, offset + 4, 4), size);
        EXPECT_EQ(Read(ico, offset + 8, 4), 2 * size);  // colour rows and mask rows
        EXPECT_EQ(Read(ico, offset + 14, 2), 4u);
        // Rows are padded to 4-byte multiples: 32 pixels at 4 bits take (128+31)/32*4 = 16 bytes,
        // and a 16-pixel mask row at 1 bit takes (16+31)/32*4 = 4 bytes.
        const std::uint32_t colourRow = (size * 4 + 31) / 32 * 4;
        const std::uint32_t maskRow = (size + 31) / 32 * 4;
        // Header, a 16-entry palette of 4 bytes each, then colour rows and mask rows; for 32x32
        // that is 40+64+32*(16+4) = 744.
        ASSERT_EQ(length, 40 + 16 * 4 + size * (colourRow + maskRow));

        // The mask follows the colour rows; a clear bit is an opaque pixel, and the most
        // significant bit of each byte is the leftmost pixel.
        const std::size_t mask = offset + 40 + 64 + size * colourRow;
        int opaque = 0;
        for (std::uint32_t y = 0; y < size; ++y) {
            for (std::uint32_t x = 0; x < size; ++x) {
                opaque += ((ico[mask + y * maskRow + x / 8] >> (7 - x % 8)) & 1) == 0;
            }
        }
        // More than half opaque but not all shows a picture inside a transparent surround.
        EXPECT_GT(opaque, int(size * size / 2));
        EXPECT_LT(opaque, int(size * size));
    }
}

TEST(ProgramResources, VersionBlock) {
    const platform::VersionBlock& version = *ProgramResources().version;
    // The project's version, as numbers and as the text "1, 0, 0, 1" for "1.0.0.1".
    std::string dotted;
    std::string text;
    for (int i = 0; i < 4; ++i) {
        // Product and file versions must agree field by field.
        EXPECT_EQ(version.productVersion[i], version.fileVersion[i]);
        dotted += (i ? "." : "") + std::to_string(version.fileVersion[i]);
        text += (i ? ", " : "") + std::to_string(version.fileVersion[i]);
    }
    EXPECT_EQ(dotted, VELM_PROJECT_VERSION);
    EXPECT_EQ(version.fileVersionText, text);
    EXPECT_EQ(version.productVersionText, text);
    EXPECT_STREQ(version.internalName, "velmtool");
    EXPECT_STREQ(version.productNameEnglish, "velmtool");
    EXPECT_STREQ(version.productNameJapanese, "velmtool ｱﾌﾟﾘｹｰｼｮﾝ");
    EXPECT_EQ(version.fileFlagsMask, 0x3Fu);
    EXPECT_EQ(version.fileFlags, 0u);
    EXPECT_EQ(version.fileOS, 4u);
    EXPECT_EQ(version.fileType, 1u);
    EXPECT_EQ(version.fileSubtype, 0u);
    // The key is the two translation values below written as hex, 0409 then 04b0.
    EXPECT_STREQ(version.stringTableKey, "040904b0");
    EXPECT_EQ(version.translation[0], 0x0409);
    EXPECT_EQ(version.translation[1], 0x04B0);
}

}  // namespace
