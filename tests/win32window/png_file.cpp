/*
 * Writes an RGB picture as a PNG file: each row gets a leading filter byte of zero, zlib's
 * compress2 deflates the rows at best compression, and PutChunk wraps the header, the compressed
 * data and the end marker after the signature, with lengths and CRCs that PutBigEndian writes most
 * significant byte first.
 */
#include "tests/win32window/png_file.h"

#include <zlib.h>

#include <fstream>
#include <string>

namespace wintest {
namespace {

// Appends four bytes, most significant first; 300 (0x12C) gives 00 00 01 2C.
void PutBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// A chunk: length, type, data, and the CRC of type and data.
void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so the two are joined before it is
    // taken.
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    PutBigEndian(out,
                 static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                  static_cast<uInt>(typed.size()))));
}

}  // namespace

bool WritePng(const std::filesystem::path& path, const Picture& picture) {
    // Three bytes a pixel, so a 4 by 2 picture has rows of 12 bytes and needs exactly 24 rgb
    // bytes.
    const std::size_t row = static_cast<std::size_t>(picture.width) * 3;
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != row * static_cast<std::size_t>(picture.height)) {
        return false;
    }
    // Every row starts with its filter type, 0 (none).
    std::string raw;
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back('\0');
        raw.append(reinterpret_cast<const char*>(picture.rgb.data()) + row * y, row);
    }
    // compressBound gives the worst-case size, and compress2 writes the real size back into
    // packedSize, which trims the buffer afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        return false;
    }
    packed.resize(packedSize);

    std::string header;
    PutBigEndian(header, static_cast<std::uint32_t>(picture.width));
    PutBigEndian(header, static_cast<std::uint32_t>(picture.height));
    header +=
        std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
    std::string file = "\x89PNG\r\n\x1a\n";
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", packed);
    PutChunk(file, "IEND", "");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    // True only when writing and flushing left the stream good, so a file that could not be opened
    // also gives false.
    return static_cast<bool>(out.flush());
}

}  // namespace wintest
