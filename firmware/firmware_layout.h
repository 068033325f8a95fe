#pragma once
// Byte layouts of a firmware file's header and of the drive's information block, the image kinds
// and sizes, and the table of vendor editions.

#include <cstddef>
#include <optional>
#include <string>

constexpr std::size_t FIRMWARE_HEADER_SIZE = 320;
constexpr std::size_t DRIVE_INFO_SIZE = 48;
constexpr unsigned char IMAGE_KIND_KERNEL = 'K';
constexpr unsigned char IMAGE_KIND_NORMAL = 'N';
constexpr std::size_t IMAGE_PIECE_SIZE = 0x8000;
constexpr std::size_t KERNEL_IMAGE_SIZE = 65536;
constexpr std::size_t NORMAL_IMAGE_SIZE = 1048576;

constexpr std::size_t HEADER_VERSION_OFFSET = 144;
constexpr std::size_t HEADER_VERSION_SIZE = 4;
constexpr std::size_t HEADER_HARDWARE_VERSION_OFFSET = 176;
constexpr std::size_t HEADER_PRIMARY_VENDOR_OFFSET = 208;
constexpr std::size_t HEADER_SECONDARY_VENDOR_OFFSET = 240;
constexpr std::size_t HEADER_IMAGE_KIND_OFFSET = 272;

constexpr std::size_t INFO_HARDWARE_VERSION_OFFSET = 16;
constexpr std::size_t INFO_PRIMARY_VENDOR_OFFSET = 24;
constexpr std::size_t INFO_SECONDARY_VENDOR_OFFSET = 32;

constexpr std::size_t VENDOR_FIELD_SIZE = 8;
constexpr std::size_t HARDWARE_VERSION_SIZE = 8;

struct FirmwareHeader {
    unsigned char bytes[FIRMWARE_HEADER_SIZE];
};

struct DriveInfoBlock {
    unsigned char bytes[DRIVE_INFO_SIZE];
};

constexpr int VENDOR_COUNT = 5;
extern const std::string g_strVendorNames[VENDOR_COUNT];

// The two editions whose files may need the drive's kernel part written first.
constexpr int VENDOR_INDEX_TOLVEX = 2;
constexpr int VENDOR_INDEX_ULMOR = 3;

// The index of g_strVendorNames for an edition letter ('G', 'K', 'T', 'U', 'V'); none otherwise.
std::optional<int> VendorIndexForLetter(unsigned char letter);
