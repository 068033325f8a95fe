/*
 * Keeps one firmware file open for a whole update and answers from it. Open reads the header,
 * JudgeImage and JudgeImageAgain check the kind byte and size, and ReadNextPiece streams the
 * image. Once ReadWhole succeeds, the non-empty SHA-256 marks the bytes as kept. From then on,
 * judgements and pieces come from m_kept, with m_nextPiece as the read cursor, instead of from the
 * file. JudgeImageAgain goes before the first ReadNextPiece, since it rewinds the file or resets
 * the cursor to the start.
 */
#include "firmware/firmware_file.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/sha256.h"

using namespace platform;

namespace {

// A kernel image takes KERNEL_IMAGE_SIZE bytes; every other kind byte, known or not, is judged
// against NORMAL_IMAGE_SIZE.
std::uint64_t ImageSize(unsigned char kind) {
    return kind == IMAGE_KIND_KERNEL ? KERNEL_IMAGE_SIZE : NORMAL_IMAGE_SIZE;
}

}  // namespace

FirmwareFile::~FirmwareFile() {
    Close();
}

void FirmwareFile::Close() {
    if (m_hFile != nullptr) {
        CloseHandle(m_hFile);
        m_hFile = nullptr;
    }
}

bool FirmwareFile::Open(const std::string& path) {
    // Everything from an earlier file is dropped, the SHA-256 included, so IsKept turns false and
    // the next judgements read this file.
    Close();
    m_path = path;
    m_header = FirmwareHeader{};
    m_headerBytes = 0;
    m_sha256.clear();
    m_keptBytes = 0;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    // Set before the handle check, so a successful open clears an earlier error to 0.
    m_openError = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    m_hFile = file;
    DWORD bytesRead = 0;
    // The read's result is not checked: a short file leaves m_headerBytes below
    // FIRMWARE_HEADER_SIZE, and the header's remaining bytes stay zero from the reset above.
    ReadFile(m_hFile, m_header.bytes, FIRMWARE_HEADER_SIZE, &bytesRead, nullptr);
    m_headerBytes = bytesRead;
    return true;
}

ImageFault FirmwareFile::JudgeImage(unsigned char kind) {
    if (IsKept()) {
        return Judge(m_kept.get(), m_keptBytes, kind);
    }
    return Judge(m_header.bytes, m_headerBytes, kind);
}

ImageFault FirmwareFile::JudgeImageAgain(unsigned char kind, unsigned char* buffer,
                                         std::size_t size) {
    if (IsKept()) {
        // Only the kind byte comes from this copied head; Judge still measures the size by
        // m_keptBytes.
        const std::size_t head = std::min(size, m_keptBytes);
        std::memcpy(buffer, m_kept.get(), head);
        m_nextPiece = 0;
        return Judge(buffer, head, kind);
    }
    // Rewinds before reading and again after, because Judge's FileSize leaves the pointer at the
    // end and ReadNextPiece must start from byte 0.
    SetFilePointer(m_hFile, 0, nullptr, FILE_BEGIN);
    DWORD bytesRead = 0;
    ReadFile(m_hFile, buffer, static_cast<DWORD>(size), &bytesRead, nullptr);
    const ImageFault fault = Judge(buffer, bytesRead, kind);
    SetFilePointer(m_hFile, 0, nullptr, FILE_BEGIN);
    return fault;
}

bool FirmwareFile::ReadNextPiece(unsigned char* buffer, std::size_t size) {
    if (IsKept()) {
        // Written as a subtraction so it cannot wrap; m_nextPiece only advances after passing this
        // check, so it never exceeds m_keptBytes.
        if (m_keptBytes - m_nextPiece < size) {
            return false;
        }
        std::memcpy(buffer, m_kept.get() + m_nextPiece, size);
        m_nextPiece += size;
        return true;
    }
    DWORD bytesRead = 0;
    // A short read near the end counts as failure, so a piece is never sent half filled.
    return ReadFile(m_hFile, buffer, static_cast<DWORD>(size), &bytesRead, nullptr) &&
           bytesRead == size;
}

bool FirmwareFile::ReadWhole(unsigned char kind) {
    m_sha256.clear();
    m_keptBytes = 0;
    const std::size_t image = ImageSize(kind);
    // Every byte is read before it is used, so the storage is not cleared first; one piece past
    // the image takes what lies beyond it, which is only digested: a file of any size costs the
    // image and one piece of memory.
    if (m_keptImage != image) {
        m_kept = std::make_unique_for_overwrite<unsigned char[]>(image + IMAGE_PIECE_SIZE);
        m_keptImage = image;
    }
    // Starts from byte 0 because Open has already read past the header and FileSize may have left
    // the pointer at the end.
    SetFilePointer(m_hFile, 0, nullptr, FILE_BEGIN);
    platform::Sha256Hash hash;
    std::size_t kept = 0;
    for (;;) {
        const bool inImage = kept < image;
        // Once the image is full, later reads go into the one spare piece past it, overwritten
        // each time. For example, with an image of 1000 and a piece of 256, reads of 256, 256, 256
        // and 232 fill the image, then later bytes land at offset 1000.
        unsigned char* into = m_kept.get() + (inImage ? kept : image);
        const std::size_t room =
            inImage ? std::min(image - kept, IMAGE_PIECE_SIZE) : IMAGE_PIECE_SIZE;
        DWORD bytesRead = 0;
        if (!ReadFile(m_hFile, into, static_cast<DWORD>(room), &bytesRead, nullptr)) {
            return false;
        }
        if (bytesRead == 0) {
            break;
        }
        hash.Add(into, bytesRead);
        // Bytes past the image are hashed but not counted, so m_keptBytes never exceeds the image
        // size.
        kept += inImage ? bytesRead : 0;
    }
    // Reached only at end of file; a failed read returns earlier with m_sha256 still empty, so the
    // file stays unkept.
    m_keptBytes = kept;
    m_nextPiece = 0;
    m_sha256 = hash.Hex();
    return true;
}

std::uint64_t FirmwareFile::FileSize() {
    LONG high = 0;
    // A failed seek gives size 0, which Judge treats as too short.
    const DWORD low = SetFilePointer(m_hFile, 0, &high, FILE_END);
    if (low == INVALID_SET_FILE_POINTER) {
        return 0;
    }
    // high goes through DWORD so a negative LONG does not sign-extend into the upper bits.
    return (static_cast<std::uint64_t>(static_cast<DWORD>(high)) << 32) | low;
}

ImageFault FirmwareFile::Judge(const unsigned char* head, std::size_t headBytes,
                               unsigned char kind) {
    // A head ending at or before the kind byte cannot show the kind, so it is judged TooShort
    // rather than WrongKind.
    const bool holdsKind = headBytes > HEADER_IMAGE_KIND_OFFSET;
    if (holdsKind && head[HEADER_IMAGE_KIND_OFFSET] != kind) {
        return ImageFault::WrongKind;
    }
    // The kept image's length once kept, otherwise the whole file's length.
    const std::uint64_t size = IsKept() ? m_keptBytes : FileSize();
    if (!holdsKind || size < ImageSize(kind)) {
        return ImageFault::TooShort;
    }
    return ImageFault::None;
}
