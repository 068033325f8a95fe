#pragma once
// Byte layouts of a firmware file's header and of the drive's information block, the image kinds
// and sizes, and the table of vendor editions. The offsets and sizes are the drive protocol's.

#include <optional>
#include <string>

#include "transport/drive_protocol.h"

using protocol::DRIVE_INFO_SIZE;
using protocol::FIRMWARE_HEADER_SIZE;
using protocol::HARDWARE_VERSION_SIZE;
using protocol::HEADER_HARDWARE_VERSION_OFFSET;
using protocol::HEADER_IMAGE_KIND_OFFSET;
using protocol::HEADER_PRIMARY_VENDOR_OFFSET;
using protocol::HEADER_SECONDARY_VENDOR_OFFSET;
using protocol::HEADER_VERSION_OFFSET;
using protocol::HEADER_VERSION_SIZE;
using protocol::IMAGE_KIND_KERNEL;
using protocol::IMAGE_KIND_NORMAL;
using protocol::IMAGE_PIECE_SIZE;
using protocol::INFO_HARDWARE_VERSION_OFFSET;
using protocol::INFO_PRIMARY_VENDOR_OFFSET;
using protocol::INFO_SECONDARY_VENDOR_OFFSET;
using protocol::KERNEL_IMAGE_SIZE;
using protocol::NORMAL_IMAGE_SIZE;
using protocol::VENDOR_FIELD_SIZE;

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

// A field as a text (of a header, an information block, a drive list entry): its bytes from
// offset up to the first NUL, at most size of them.
std::string FieldText(const unsigned char* bytes, std::size_t offset, std::size_t size);
