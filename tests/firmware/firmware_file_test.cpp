#include "firmware/firmware_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "firmware/firmware_layout.h"
#include "platform/sha256.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr std::size_t kImage = 65536;  // a kernel image's size

struct ReadWholeCase {
    const char* name;
    std::size_t fileBytes;
    ImageFault fault;  // what the kept bytes are judged to be
};

// One FirmwareFile reads every row in turn, as the engine reuses its file from drive to drive:
// the longest first, so that bytes kept from an earlier file would show through a shorter one.
const std::vector<ReadWholeCase> kCases = {
    {"longer than the image: the rest is digested, never sent", kImage + 40000, ImageFault::None},
    {"exactly the image", kImage, ImageFault::None},
    {"one byte short of the image", kImage - 1, ImageFault::TooShort},
    {"too short to hold the kind byte", HEADER_IMAGE_KIND_OFFSET, ImageFault::TooShort},
    {"empty", 0, ImageFault::TooShort},
};

// Bytes unlike any other row's, the kind byte where the file holds one.
std::string FileBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245U + 12345U;
        bytes[i] = static_cast<char>(seed >> 16);
    }
    if (size > HEADER_IMAGE_KIND_OFFSET) {
        bytes[HEADER_IMAGE_KIND_OFFSET] = static_cast<char>(IMAGE_KIND_KERNEL);
    }
    return bytes;
}

std::string Digest(const std::string& bytes) {
    platform::Sha256Hash hash;
    hash.Add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return hash.Hex();
}

TEST(FirmwareFileReadWhole, TheBytesDigestedAreTheBytesSent) {
    const testsupport::TempFolder folder("firmware-file");
    FirmwareFile file;
    unsigned seed = 1;
    for (const ReadWholeCase& row : kCases) {
        SCOPED_TRACE(row.name);
        const std::string bytes = FileBytes(row.fileBytes, seed++);
        ASSERT_TRUE(file.Open(folder.Write("Q47AB0CD.130", bytes).string()));
        ASSERT_TRUE(file.ReadWhole(IMAGE_KIND_KERNEL));
        EXPECT_EQ(file.Sha256(), Digest(bytes));
        // Whatever becomes of the file now, the run goes on with what was digested.
        folder.Write("Q47AB0CD.130", std::string(row.fileBytes, '\x5a'));

        std::vector<unsigned char> piece(IMAGE_PIECE_SIZE);
        EXPECT_EQ(file.JudgeImageAgain(IMAGE_KIND_KERNEL, piece.data(), piece.size()), row.fault);
        EXPECT_EQ(file.JudgeImage(IMAGE_KIND_KERNEL), row.fault);
        std::string sent;
        while (file.ReadNextPiece(piece.data(), piece.size())) {
            sent.append(piece.begin(), piece.end());
        }
        const std::size_t whole = row.fileBytes / IMAGE_PIECE_SIZE * IMAGE_PIECE_SIZE;
        EXPECT_EQ(sent, bytes.substr(0, std::min(whole, kImage)));
        file.Close();
    }
}

}  // namespace
