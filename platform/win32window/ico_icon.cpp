/*
 * Reads an .ico file's header and directory, picks the image whose width is closest to the
 * requested side, and hands that image's bytes to CreateIconFromResourceEx. Each offset and size
 * read from the file is checked against the span before it is used.
 */
#include "platform/win32window/ico_icon.h"

#include <cstdlib>

namespace platform::win32window {
namespace {

constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr DWORD kIconFormatVersion = 0x00030000;

unsigned ReadLittleEndian(std::span<const unsigned char> bytes, std::size_t at, int count) {
    unsigned value = 0;
    // Reads from the last byte down, so the bytes 0x34 0x12 give 0x1234.
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

}  // namespace

HICON IconFromIco(std::span<const unsigned char> icoFile, int side) {
    if (icoFile.size() < kDirectorySize || ReadLittleEndian(icoFile, 0, 2) != 0 ||
        ReadLittleEndian(icoFile, 2, 2) != 1) {
        return nullptr;
    }
    const std::size_t count = ReadLittleEndian(icoFile, 4, 2);
    std::span<const unsigned char> best;
    int bestWidth = 0;
    for (std::size_t index = 0; index < count; ++index) {
        const std::size_t entry = kDirectorySize + index * kEntrySize;
        if (entry + kEntrySize > icoFile.size()) {
            return nullptr;
        }
        // A stored width of 0 means 256 pixels.
        const int width = icoFile[entry] != 0 ? icoFile[entry] : 256;
        const std::size_t size = ReadLittleEndian(icoFile, entry + 8, 4);
        const std::size_t offset = ReadLittleEndian(icoFile, entry + 12, 4);
        // Written so that offset + size cannot overflow. An entry that points outside the file is
        // skipped rather than failing the whole read.
        if (offset > icoFile.size() || size > icoFile.size() - offset) {
            continue;
        }
        // Strict less-than keeps the first of two equally close entries: for side 32, widths 16
        // and 48 keep 16.
        if (best.empty() || std::abs(width - side) < std::abs(bestWidth - side)) {
            best = icoFile.subspan(offset, size);
            bestWidth = width;
        }
    }
    if (best.empty()) {
        return nullptr;
    }
    return CreateIconFromResourceEx(const_cast<unsigned char*>(best.data()),
                                    static_cast<DWORD>(best.size()), TRUE, kIconFormatVersion, side,
                                    side, LR_DEFAULTCOLOR);
}

}  // namespace platform::win32window
