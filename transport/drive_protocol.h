#pragma once
// What the supported drive and its firmware files agree on, in one place: the buffers and modes of
// READ BUFFER and WRITE BUFFER, the mode-switch block, the drive's information block and kernel
// state, the firmware header, the INQUIRY identification, the drive list's entries, the letters a
// drive may have and the firmware-file name pattern. Every other file takes these facts from here.
// Only the standard library: the simulated drive and the tools include it too.

#include <cstddef>
#include <cstdint>

namespace protocol {

// READ BUFFER and WRITE BUFFER buffer IDs.
constexpr std::uint8_t BUFFER_NORMAL_IMAGE = 0xF0;
constexpr std::uint8_t BUFFER_KERNEL_IMAGE = 0xFE;
constexpr std::uint8_t BUFFER_DRIVE_INFO = 0xF1;
constexpr std::uint8_t BUFFER_KERNEL_STATE = 0xB0;
constexpr std::uint8_t BUFFER_MODE_SWITCH = 0xFF;

// READ BUFFER and WRITE BUFFER modes.
constexpr std::uint8_t MODE_DATA = 2;               // READ BUFFER: the buffer's data
constexpr std::uint8_t MODE_MICROCODE = 4;          // WRITE BUFFER: the mode switch
constexpr std::uint8_t MODE_MICROCODE_OFFSETS = 7;  // WRITE BUFFER: an image piece, saved

// The mode-switch block: 256 bytes that begin with the 16-character signature (no terminator).
constexpr std::uint32_t MODE_SWITCH_SIZE = 256;
constexpr char MODE_SWITCH_SIGNATURE[] = "HALVERN MRX-K910";
constexpr std::size_t MODE_SWITCH_SIGNATURE_SIZE = sizeof MODE_SWITCH_SIGNATURE - 1;

// The kernel-state block: 16 bytes of buffer 0xB0 at 0xFFF8; a first byte of 0xBC calls for the
// kernel part to be written.
constexpr std::uint32_t KERNEL_STATE_OFFSET = 0xFFF8;
constexpr std::uint32_t KERNEL_STATE_SIZE = 16;
constexpr std::uint8_t KERNEL_STATE_NEEDS_KERNEL = 0xBC;

// The drive's information block (buffer 0xF1, offset 0).
constexpr std::size_t DRIVE_INFO_SIZE = 48;
constexpr std::size_t INFO_HARDWARE_VERSION_OFFSET = 16;
constexpr std::size_t INFO_PRIMARY_VENDOR_OFFSET = 24;
constexpr std::size_t INFO_SECONDARY_VENDOR_OFFSET = 32;

// A firmware file's header: its first 320 bytes.
constexpr std::size_t FIRMWARE_HEADER_SIZE = 320;
constexpr std::size_t HEADER_VERSION_OFFSET = 144;
constexpr std::size_t HEADER_VERSION_SIZE = 4;
constexpr std::size_t HEADER_HARDWARE_VERSION_OFFSET = 176;
constexpr std::size_t HEADER_PRIMARY_VENDOR_OFFSET = 208;
constexpr std::size_t HEADER_SECONDARY_VENDOR_OFFSET = 240;
constexpr std::size_t HEADER_IMAGE_KIND_OFFSET = 272;

// Fields shared by the header and the information block.
constexpr std::size_t VENDOR_FIELD_SIZE = 8;
constexpr std::size_t HARDWARE_VERSION_SIZE = 8;

// Images: their kind byte, their sizes and the pieces they are written in.
constexpr unsigned char IMAGE_KIND_KERNEL = 'K';
constexpr unsigned char IMAGE_KIND_NORMAL = 'N';
constexpr std::size_t IMAGE_PIECE_SIZE = 0x8000;
constexpr std::size_t KERNEL_IMAGE_SIZE = 65536;
constexpr std::size_t NORMAL_IMAGE_SIZE = 1048576;

// INQUIRY: 96 bytes asked for; vendor at 8..15, product at 16..31, revision at 32..35.
constexpr std::size_t INQUIRY_DATA_SIZE = 96;
constexpr std::size_t INQUIRY_VENDOR_OFFSET = 8;
constexpr std::size_t INQUIRY_VENDOR_SIZE = 8;
constexpr std::size_t INQUIRY_PRODUCT_OFFSET = 16;
constexpr std::size_t INQUIRY_PRODUCT_SIZE = 16;
constexpr std::size_t INQUIRY_REVISION_OFFSET = 32;
constexpr std::size_t INQUIRY_REVISION_SIZE = 4;
// Vendor and product together: what identifies the model.
constexpr std::size_t INQUIRY_IDENTIFICATION_OFFSET = INQUIRY_VENDOR_OFFSET;
constexpr std::size_t INQUIRY_IDENTIFICATION_SIZE = INQUIRY_VENDOR_SIZE + INQUIRY_PRODUCT_SIZE;
// Where the identification and revision end, as a text.
constexpr std::size_t INQUIRY_TEXT_END = INQUIRY_REVISION_OFFSET + INQUIRY_REVISION_SIZE;

// The revisions that decide the kernel part: files of the two kernel editions may not carry 1.28,
// and a drive at 1.28 needs its kernel written; a drive running its kernel only reports 0000.
constexpr char REVISION_CALLING_FOR_KERNEL[] = "1.28";
constexpr char REVISION_KERNEL_ONLY[] = "0000";

// A drive list entry: the letter, ':', ' ', then INQUIRY bytes 8..35 (vendor, product, revision).
constexpr std::size_t DRIVE_LIST_ENTRIES = 256;
constexpr std::size_t DRIVE_LIST_ENTRY_SIZE = 256;
constexpr std::size_t ENTRY_LETTER_OFFSET = 0;
constexpr std::size_t ENTRY_IDENTITY_OFFSET = 3;
constexpr std::size_t ENTRY_VENDOR_OFFSET = ENTRY_IDENTITY_OFFSET;
constexpr std::size_t ENTRY_PRODUCT_OFFSET = ENTRY_VENDOR_OFFSET + INQUIRY_VENDOR_SIZE;
constexpr std::size_t ENTRY_REVISION_OFFSET = ENTRY_PRODUCT_OFFSET + INQUIRY_PRODUCT_SIZE;
constexpr std::size_t ENTRY_TEXT_END = ENTRY_REVISION_OFFSET + INQUIRY_REVISION_SIZE;

// The letters a supported drive may have, C to Y.
constexpr char FIRST_DRIVE_LETTER = 'C';
constexpr char LAST_DRIVE_LETTER = 'Y';

// Normal firmware files: the pattern of their names, searched for in the current directory.
constexpr const char* NORMAL_FILE_PATTERN = "Q47??1*.*";
// The same pattern as the Open firmware file dialog shows and filters with.
constexpr const char* NORMAL_FILE_DIALOG_PATTERN = "q47??1*.*";

}  // namespace protocol
