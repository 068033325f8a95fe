#pragma once
// A firmware file opened once for a whole update: its header is read when it is opened, its size
// and kind are judged from that same open file, and every piece of its image is read through it,
// so the checks and the download see the same bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "firmware/firmware_layout.h"
#include "platform/types.h"

enum class ImageFault { None, WrongKind, TooShort };

class FirmwareFile {
  public:
    FirmwareFile() = default;
    ~FirmwareFile();
    FirmwareFile(const FirmwareFile&) = delete;
    FirmwareFile& operator=(const FirmwareFile&) = delete;

    // Opens path for reading (no sharing, existing file only) and reads its header; a file shorter
    // than the header reads as zero bytes past its end. False when it cannot be opened. A file
    // already open is closed first.
    bool Open(const std::string& path);
    // The system's error code of the last Open that failed (platform::GetLastError's); 0 after
    // one that succeeded, or one refused before the system was asked.
    std::uint32_t OpenError() const { return m_openError; }
    // Closes the file; nothing when none is open.
    void Close();
    bool IsOpen() const { return m_hFile != nullptr; }
    const std::string& Path() const { return m_path; }
    const FirmwareHeader& Header() const { return m_header; }

    // Whether the file can hold an image of kind: the kind byte first, where the file holds it,
    // then the size. A file too short to hold the kind byte is short: a short file sent would
    // write stale buffer bytes to the drive as firmware.
    ImageFault JudgeImage(unsigned char kind);
    // Reads the file again from its start into buffer (up to size bytes) and judges what it holds
    // now, for the download that follows; then goes back to the start for ReadNextPiece.
    ImageFault JudgeImageAgain(unsigned char kind, unsigned char* buffer, std::size_t size);
    // Reads the next size bytes into buffer; false when the file no longer holds all of them.
    bool ReadNextPiece(unsigned char* buffer, std::size_t size);

    // Reads the whole file once from its start, taking its SHA-256, and keeps the bytes an image
    // of kind takes: from then on the judgements and the pieces read those, so what was digested
    // is what is sent, whatever becomes of the file. False when the file cannot be read.
    bool ReadWhole(unsigned char kind);
    // The SHA-256 of the whole file, 64 lower-case hex digits; empty until ReadWhole succeeded.
    const std::string& Sha256() const { return m_sha256; }

  private:
    std::uint64_t FileSize();
    bool IsKept() const { return !m_sha256.empty(); }
    ImageFault Judge(const unsigned char* head, std::size_t headBytes, unsigned char kind);

    std::string m_path;
    platform::HANDLE m_hFile = nullptr;
    FirmwareHeader m_header{};
    std::size_t m_headerBytes = 0;
    std::uint32_t m_openError = 0;
    std::string m_sha256;
    // The image's bytes once ReadWhole has read them (m_keptBytes of them), in storage sized for
    // an image of m_keptImage bytes and one piece more, kept from one file to the next.
    std::unique_ptr<unsigned char[]> m_kept;
    std::size_t m_keptImage = 0;
    std::size_t m_keptBytes = 0;
    std::size_t m_nextPiece = 0;  // where in m_kept the next piece starts
};
