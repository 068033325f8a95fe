#include "firmware/firmware_file.h"

#include "platform/files.h"

using namespace platform;

namespace {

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
    Close();
    m_path = path;
    m_header = FirmwareHeader{};
    m_headerBytes = 0;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    m_openError = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    m_hFile = file;
    DWORD bytesRead = 0;
    ReadFile(m_hFile, m_header.bytes, FIRMWARE_HEADER_SIZE, &bytesRead, nullptr);
    m_headerBytes = bytesRead;
    return true;
}

ImageFault FirmwareFile::JudgeImage(unsigned char kind) {
    return Judge(m_header.bytes, m_headerBytes, kind);
}

ImageFault FirmwareFile::JudgeImageAgain(unsigned char kind, unsigned char* buffer,
                                         std::size_t size) {
    SetFilePointer(m_hFile, 0, nullptr, FILE_BEGIN);
    DWORD bytesRead = 0;
    ReadFile(m_hFile, buffer, static_cast<DWORD>(size), &bytesRead, nullptr);
    const ImageFault fault = Judge(buffer, bytesRead, kind);
    SetFilePointer(m_hFile, 0, nullptr, FILE_BEGIN);
    return fault;
}

bool FirmwareFile::ReadNextPiece(unsigned char* buffer, std::size_t size) {
    DWORD bytesRead = 0;
    return ReadFile(m_hFile, buffer, static_cast<DWORD>(size), &bytesRead, nullptr) &&
           bytesRead == size;
}

std::uint64_t FirmwareFile::FileSize() {
    LONG high = 0;
    const DWORD low = SetFilePointer(m_hFile, 0, &high, FILE_END);
    if (low == INVALID_SET_FILE_POINTER) {
        return 0;
    }
    return (static_cast<std::uint64_t>(static_cast<DWORD>(high)) << 32) | low;
}

ImageFault FirmwareFile::Judge(const unsigned char* head, std::size_t headBytes,
                               unsigned char kind) {
    const bool holdsKind = headBytes > HEADER_IMAGE_KIND_OFFSET;
    if (holdsKind && head[HEADER_IMAGE_KIND_OFFSET] != kind) {
        return ImageFault::WrongKind;
    }
    if (!holdsKind || FileSize() < ImageSize(kind)) {
        return ImageFault::TooShort;
    }
    return ImageFault::None;
}
