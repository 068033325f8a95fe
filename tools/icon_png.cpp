/*
 * Reads the bitmap images of a Windows icon file into straight RGBA pictures, picks or resamples
 * one to a square side, and encodes it as a PNG. DecodeIco walks the icon directory and passes
 * each entry's byte range to DecodeBitmap. DecodeBitmap checks the bitmap header and expands
 * palette or direct colours, plus the 1-bit transparency mask, into top-down RGBA. PictureOfSide
 * returns an exact-size picture or area-averages the largest one. EncodePng wraps the rows in
 * IHDR, one zlib-compressed IDAT and IEND chunks, each closed by AppendChunk's CRC. Icon fields
 * are read little-endian, and PNG fields are written big-endian.
 */
#include "tools/icon_png.h"

#include <zlib.h>

#include <algorithm>
#include <string_view>

namespace iconpng {
namespace {

// The directory holds three 16-bit fields: reserved, type and image count. Each 16-byte entry
// keeps the image's byte size at +8 and its offset at +12.
constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kBitmapHeaderSize = 40;
constexpr int kLargestSide = 256;

std::uint32_t Read16(std::span<const std::uint8_t> bytes, std::size_t at) {
    // Little-endian: the low byte comes first.
    return bytes[at] | bytes[at + 1] << 8;
}

std::uint32_t Read32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return Read16(bytes, at) | Read16(bytes, at + 2) << 16;
}

// Bytes in one stored row: rows are padded to whole 32-bit words.
std::size_t RowBytes(int width, int bitsPerPixel) {
    // Width 5 at 4 bits is 20 bits, rounded up to 32 bits, giving 4 bytes. Width 3 at 24 bits is
    // 72 bits, rounded up to 96, giving 12 bytes.
    return (static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

bool DecodeBitmap(std::span<const std::uint8_t> image, Picture& picture, std::string& error) {
    if (image.size() >= 8 && image[0] == 0x89 && image[1] == 'P') {
        error = "an image kept as PNG is not read";
        return false;
    }
    // The stored header size may exceed 40 bytes; the palette starts after however many bytes it
    // gives.
    if (image.size() < kBitmapHeaderSize || Read32(image, 0) < kBitmapHeaderSize) {
        error = "an image's bitmap header is cut short";
        return false;
    }
    const std::size_t headerSize = Read32(image, 0);
    const int width = static_cast<int>(Read32(image, 4));
    // The stored height counts the colour rows and the mask rows together.
    const int height = static_cast<int>(Read32(image, 8)) / 2;
    const int bits = static_cast<int>(Read16(image, 14));
    // Sizes that wrap to a negative int in the casts are rejected here as well.
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) {
        error = "an image is " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels, outside 1 to 256";
        return false;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        error = "an image has " + std::to_string(bits) + " bits a pixel";
        return false;
    }
    if (Read32(image, 16) != 0) {
        error = "an image's bitmap is compressed";
        return false;
    }
    // A used-colour count of 0, or one above what the depth allows, means the full 2^bits palette.
    // For example, 4 bits with a count of 0 gives 16 entries.
    std::size_t colours = bits <= 8 ? Read32(image, 32) : 0;
    if (bits <= 8 && (colours == 0 || colours > (1u << bits))) {
        colours = std::size_t{1} << bits;
    }
    const std::size_t paletteAt = headerSize;
    const std::size_t pixelsAt = paletteAt + colours * 4;
    const std::size_t maskAt = pixelsAt + RowBytes(width, bits) * height;
    // For 16x16 at 8 bits the layout needs 40 header bytes, 1024 palette bytes, 16 rows of 16
    // pixel bytes and 16 mask rows of 4 bytes, 1384 bytes in all.
    if (headerSize > image.size() || maskAt + RowBytes(width, 1) * height > image.size()) {
        error = "an image's pixels run past the end of the file";
        return false;
    }

    picture.width = width;
    picture.height = height;
    picture.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    for (int row = 0; row < height; ++row) {
        // Bitmaps store the bottom row first.
        const std::size_t stored = static_cast<std::size_t>(height - 1 - row);
        const std::uint8_t* pixels = image.data() + pixelsAt + stored * RowBytes(width, bits);
        const std::uint8_t* mask = image.data() + maskAt + stored * RowBytes(width, 1);
        for (int column = 0; column < width; ++column) {
            std::uint8_t* out = &picture.rgba[(static_cast<std::size_t>(row) * width + column) * 4];
            const std::uint8_t* bgra = nullptr;
            std::uint8_t alpha = 255;
            if (bits <= 8) {
                // Packed indexes fill each byte from its high bits. At 4 bits, column 3 starts at
                // bit 12, which is byte 1 shifted right by 8-4-4=0, so it is that byte's low
                // nibble.
                const std::size_t bit = static_cast<std::size_t>(column) * bits;
                const unsigned index =
                    (pixels[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index beyond the palette is clamped to the last entry, so the read stays
                // inside the palette.
                bgra = image.data() + paletteAt + std::min<std::size_t>(index, colours - 1) * 4;
            } else {
                // A 24-bit pixel is B, G, R. A 32-bit pixel adds alpha as its fourth byte.
                bgra = pixels + static_cast<std::size_t>(column) * (bits / 8);
                alpha = bits == 32 ? bgra[3] : 255;
            }
            // A set mask bit makes the pixel transparent whatever its alpha.
            const bool masked = (mask[column / 8] >> (7 - column % 8)) & 1;
            // Stored colours are in BGR order; this swaps them to RGB.
            out[0] = bgra[2];
            out[1] = bgra[1];
            out[2] = bgra[0];
            out[3] = masked ? 0 : alpha;
        }
    }
    return true;
}

void AppendChunk(std::vector<std::uint8_t>& png, std::string_view type,
                 std::span<const std::uint8_t> data) {
    const auto append32 = [&png](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            png.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    };
    // The length counts only the data. The CRC covers the type and the data but not the length.
    append32(static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = png.size();
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), data.begin(), data.end());
    append32(static_cast<std::uint32_t>(
        crc32(0, png.data() + typeAt, static_cast<uInt>(png.size() - typeAt))));
}

}  // namespace

std::vector<Picture> DecodeIco(std::span<const std::uint8_t> file, std::string& error) {
    // The reserved field must be 0 and the type 1.
    if (file.size() < kDirectorySize || Read16(file, 0) != 0 || Read16(file, 2) != 1) {
        error = "not an icon file";
        return {};
    }
    const std::size_t count = Read16(file, 4);
    // All `count` 16-byte entries must lie inside the file before any is read.
    if (count == 0 || kDirectorySize + count * kEntrySize > file.size()) {
        error = "the icon's directory is empty or cut short";
        return {};
    }
    // The pictures are sized up front; any failure returns an empty list, discarding images
    // already decoded.
    std::vector<Picture> pictures(count);
    for (std::size_t index = 0; index < count; ++index) {
        const std::size_t entry = kDirectorySize + index * kEntrySize;
        const std::size_t size = Read32(file, entry + 8);
        const std::size_t offset = Read32(file, entry + 12);
        // The size is compared against the bytes left after the offset, so offset + size is never
        // computed and cannot wrap.
        if (offset > file.size() || size > file.size() - offset) {
            error = "image " + std::to_string(index + 1) + " lies outside the file";
            return {};
        }
        if (!DecodeBitmap(file.subspan(offset, size), pictures[index], error)) {
            error = "image " + std::to_string(index + 1) + ": " + error;
            return {};
        }
    }
    return pictures;
}

Picture Resample(const Picture& source, int side) {
    Picture target{side, side,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(side) * side * 4)};
    // Source pixels per target pixel. Shrinking 48 to 32 gives 1.5.
    const double scaleX = static_cast<double>(source.width) / side;
    const double scaleY = static_cast<double>(source.height) / side;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            double sums[4] = {0, 0, 0, 0};
            double area = 0;
            const double top = y * scaleY;
            const double left = x * scaleX;
            // Visits the source rows overlapping [top, top+scale) and weights each by its overlap.
            // With a scale of 1.5, target row 1 has top 1.5 and takes 0.5 of source row 1 and all
            // of row 2.
            for (int sy = static_cast<int>(top); sy < source.height && sy < top + scaleY; ++sy) {
                const double height =
                    std::min<double>(sy + 1, top + scaleY) - std::max<double>(sy, top);
                for (int sx = static_cast<int>(left); sx < source.width && sx < left + scaleX;
                     ++sx) {
                    const double width =
                        std::min<double>(sx + 1, left + scaleX) - std::max<double>(sx, left);
                    const std::uint8_t* pixel =
                        &source.rgba[(static_cast<std::size_t>(sy) * source.width + sx) * 4];
                    const double weight = width * height;
                    // Colours are weighted by opacity so that transparent pixels lend no colour.
                    // Alpha is averaged by area alone.
                    const double opacity = weight * pixel[3];
                    for (int channel = 0; channel < 3; ++channel) {
                        sums[channel] += opacity * pixel[channel];
                    }
                    sums[3] += opacity;
                    area += weight;
                }
            }
            std::uint8_t* out = &target.rgba[(static_cast<std::size_t>(y) * side + x) * 4];
            // A fully transparent result keeps the zeroed colour.
            for (int channel = 0; channel < 3 && sums[3] > 0; ++channel) {
                out[channel] = static_cast<std::uint8_t>(sums[channel] / sums[3] + 0.5);
            }
            out[3] = area > 0 ? static_cast<std::uint8_t>(sums[3] / area + 0.5) : 0;
        }
    }
    return target;
}

Picture PictureOfSide(const std::vector<Picture>& images, int side) {
    const Picture* largest = nullptr;
    for (const Picture& image : images) {
        if (image.width == side && image.height == side) {
            return image;
        }
        // Compares areas; on equal areas the first image is kept.
        if (largest == nullptr || image.width * image.height > largest->width * largest->height) {
            largest = &image;
        }
    }
    // An empty list gives an empty 0x0 picture.
    return largest != nullptr ? Resample(*largest, side) : Picture{};
}

std::vector<std::uint8_t> EncodePng(const Picture& picture) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    for (const std::uint32_t value :
         {static_cast<std::uint32_t>(picture.width), static_cast<std::uint32_t>(picture.height)}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            header.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }
    // 8 bits a channel, RGBA, deflate, adaptive filtering, no interlace.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    AppendChunk(png, "IHDR", header);

    // Each row starts with its filter type; 0 leaves the bytes as they are.
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 4;
    std::vector<std::uint8_t> rows;
    for (int row = 0; row < picture.height; ++row) {
        // Each row starts with its filter type; 0 leaves the bytes as they are.
        rows.push_back(0);
        const auto start = picture.rgba.begin() + static_cast<std::ptrdiff_t>(row * rowBytes);
        rows.insert(rows.end(), start, start + static_cast<std::ptrdiff_t>(rowBytes));
    }
    // compressBound gives the largest possible output, and compress2 writes the real size back,
    // which the resize then keeps.
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<std::uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()),
              Z_BEST_COMPRESSION);
    packed.resize(packedSize);
    AppendChunk(png, "IDAT", packed);
    // IEND carries no data, only its type and CRC.
    AppendChunk(png, "IEND", {});
    return png;
}

}  // namespace iconpng
