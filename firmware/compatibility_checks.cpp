#include "firmware/compatibility_checks.h"

#include <cstring>
#include <optional>

#include "firmware/firmware_layout.h"
#include "platform/files.h"
#include "transport/sense_evaluation.h"
#include "ui/transport_objects.h"

namespace {

constexpr int DRIVE_INFO_BUFFER_ID = 0xF1;
constexpr int READ_BUFFER_MODE_DATA = 2;
constexpr unsigned char BLANK = 0x20;

// Reads the drive's information block into TransferBuf() (whatever the command's result), then
// the file's header. False when the file cannot be opened; the drive has been asked all the same.
bool ReadDriveInfoAndHeader(const char* filePath, FirmwareHeader& header) {
    TheDrive().ReadBuffer(DRIVE_INFO_BUFFER_ID, READ_BUFFER_MODE_DATA, 0, DRIVE_INFO_SIZE,
                          TransferBuf());

    const platform::HANDLE file =
        platform::CreateFileA(filePath, platform::GENERIC_READ, 0, nullptr, platform::OPEN_EXISTING,
                              platform::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == platform::INVALID_HANDLE_VALUE) {
        return false;
    }
    // A file shorter than the header reads as zero bytes past its end.
    header = FirmwareHeader{};
    platform::DWORD bytesRead = 0;
    platform::ReadFile(file, header.bytes, FIRMWARE_HEADER_SIZE, &bytesRead, nullptr);
    platform::CloseHandle(file);
    return true;
}

// The block as the last read left it; without a transfer buffer the drive gave nothing, which
// reads as zero bytes, like a drive that returns no data.
const unsigned char* DriveInfo() {
    static const DriveInfoBlock noData{};
    return TransferBuf() != nullptr ? TransferBuf() : noData.bytes;
}

// Compares a vendor field of the file with the drive's. A difference counts only when the drive's
// edition letter (the first byte of its field) names a vendor; the result is then that vendor's
// index, else CHECK_RESULT_FITS.
int CompareVendorField(const unsigned char* fileField, const unsigned char* driveField) {
    for (std::size_t i = 0; i < VENDOR_FIELD_SIZE; ++i) {
        if (fileField[i] == driveField[i]) {
            continue;
        }
        if (const std::optional<int> index = VendorIndexForLetter(driveField[0])) {
            return *index;
        }
    }
    return CHECK_RESULT_FITS;
}

}  // namespace

int CheckHardwareVersion(const char* filePath) {
    FirmwareHeader header;
    if (!ReadDriveInfoAndHeader(filePath, header)) {
        return CHECK_RESULT_OPEN_FAILED;
    }
    const unsigned char* fileField = header.bytes + HEADER_HARDWARE_VERSION_OFFSET;
    const unsigned char* driveField = DriveInfo() + INFO_HARDWARE_VERSION_OFFSET;
    for (std::size_t i = 0; i < HARDWARE_VERSION_SIZE; ++i) {
        if (fileField[i] != driveField[i]) {
            return CHECK_RESULT_HARDWARE_MISMATCH;
        }
    }
    return CHECK_RESULT_FITS;
}

int CheckPrimaryVendor(const char* filePath) {
    FirmwareHeader header;
    if (!ReadDriveInfoAndHeader(filePath, header)) {
        return CHECK_RESULT_OPEN_FAILED;
    }
    return CompareVendorField(header.bytes + HEADER_PRIMARY_VENDOR_OFFSET,
                              DriveInfo() + INFO_PRIMARY_VENDOR_OFFSET);
}

int CheckSecondaryVendor(const char* filePath) {
    FirmwareHeader header;
    if (!ReadDriveInfoAndHeader(filePath, header)) {
        return CHECK_RESULT_OPEN_FAILED;
    }
    // A drive without a second edition marks its field with a leading blank.
    const unsigned char* driveField = DriveInfo() + INFO_SECONDARY_VENDOR_OFFSET;
    if (driveField[0] == BLANK) {
        return CHECK_RESULT_FITS;
    }
    return CompareVendorField(header.bytes + HEADER_SECONDARY_VENDOR_OFFSET, driveField);
}

bool ReadDriveEdition(std::string& edition) {
    if (TransferBuf() == nullptr) {
        return false;
    }
    // A drive tells of its last reset once, to the first command after it (INQUIRY excepted): a
    // second read is then answered.
    int result = CMD_RESULT_GOOD;
    for (int attempt = 0; attempt < 2; ++attempt) {
        result = TheDrive().ReadBuffer(DRIVE_INFO_BUFFER_ID, READ_BUFFER_MODE_DATA, 0,
                                       DRIVE_INFO_SIZE, TransferBuf());
        if (result == CMD_RESULT_GOOD) {
            break;
        }
    }
    if (result != CMD_RESULT_GOOD) {
        return false;
    }
    const char* field = reinterpret_cast<const char*>(TransferBuf() + INFO_PRIMARY_VENDOR_OFFSET);
    edition.assign(field, strnlen(field, VENDOR_FIELD_SIZE));
    return true;
}
