#pragma once
// What a simulated drive keeps across runs in its state file (JSON): the running firmware's
// revision, whether only the kernel runs, the kernel state, and a summary of the last images
// written (size, CRC-32, header bytes).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "transport/drive_protocol.h"

namespace simdrive {

struct StoredImage {
    std::uint32_t size = 0;
    std::uint32_t crc32 = 0;
    std::string header;  // the image's first bytes: at most the firmware header
};

struct DriveState {
    std::string revision;  // 4 bytes
    bool kernelMode = false;
    std::uint8_t kernelState = 0;
    std::optional<StoredImage> normalImage;
    std::optional<StoredImage> kernelImage;
};

// A missing file is a drive that was never written: returns true and leaves state empty. A file
// that cannot be read or holds something else fails with one line naming the file and the fault.
bool LoadDriveState(const std::string& path, std::optional<DriveState>& state, std::string& error);

// Writes PATH.tmp.PID.N (a name of this process's own) and renames it over PATH, so that a killed
// program leaves the old or the new state, never a torn one.
bool SaveDriveState(const std::string& path, const DriveState& state, std::string& error);

}  // namespace simdrive
