#include "firmware/compatibility_checks.h"

#include <optional>

#include "firmware/firmware_layout.h"
#include "transport/sense_evaluation.h"

namespace {

constexpr unsigned char BLANK = 0x20;

// Reads the drive's information block into transferBuf (whatever the command's result), then
// opens the file when it is not open yet. False when it cannot be opened; the drive has been
// asked all the same.
bool ReadDriveInfoAndOpen(ScsiDrive& drive, unsigned char* transferBuf, FirmwareFile& file,
                          const std::string& path) {
    drive.ReadBuffer(protocol::BUFFER_DRIVE_INFO, protocol::MODE_DATA, 0, DRIVE_INFO_SIZE,
                     transferBuf);
    return file.IsOpen() || file.Open(path);
}

// The block as the last read left it; without a transfer buffer the drive gave nothing, which
// reads as zero bytes, like a drive that returns no data.
const unsigned char* DriveInfo(const unsigned char* transferBuf) {
    static const DriveInfoBlock noData{};
    return transferBuf != nullptr ? transferBuf : noData.bytes;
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

int CheckHardwareVersion(ScsiDrive& drive, unsigned char* transferBuf, FirmwareFile& file,
                         const std::string& path) {
    if (!ReadDriveInfoAndOpen(drive, transferBuf, file, path)) {
        return CHECK_RESULT_OPEN_FAILED;
    }
    const unsigned char* fileField = file.Header().bytes + HEADER_HARDWARE_VERSION_OFFSET;
    const unsigned char* driveField = DriveInfo(transferBuf) + INFO_HARDWARE_VERSION_OFFSET;
    for (std::size_t i = 0; i < HARDWARE_VERSION_SIZE; ++i) {
        if (fileField[i] != driveField[i]) {
            return CHECK_RESULT_HARDWARE_MISMATCH;
        }
    }
    return CHECK_RESULT_FITS;
}

int CheckPrimaryVendor(ScsiDrive& drive, unsigned char* transferBuf, FirmwareFile& file,
                       const std::string& path) {
    if (!ReadDriveInfoAndOpen(drive, transferBuf, file, path)) {
        return CHECK_RESULT_OPEN_FAILED;
    }
    return CompareVendorField(file.Header().bytes + HEADER_PRIMARY_VENDOR_OFFSET,
                              DriveInfo(transferBuf) + INFO_PRIMARY_VENDOR_OFFSET);
}

int CheckSecondaryVendor(ScsiDrive& drive, unsigned char* transferBuf, FirmwareFile& file,
                         const std::string& path) {
    if (!ReadDriveInfoAndOpen(drive, transferBuf, file, path)) {
        return CHECK_RESULT_OPEN_FAILED;
    }
    // A drive without a second edition marks its field with a leading blank.
    const unsigned char* driveField = DriveInfo(transferBuf) + INFO_SECONDARY_VENDOR_OFFSET;
    if (driveField[0] == BLANK) {
        return CHECK_RESULT_FITS;
    }
    return CompareVendorField(file.Header().bytes + HEADER_SECONDARY_VENDOR_OFFSET, driveField);
}

bool ReadDriveEdition(ScsiDrive& drive, unsigned char* transferBuf, std::string& edition) {
    if (transferBuf == nullptr) {
        return false;
    }
    // A drive tells of its last reset once, to the first command after it (INQUIRY excepted): a
    // second read is then answered.
    int result = CMD_RESULT_GOOD;
    for (int attempt = 0; attempt < 2; ++attempt) {
        result = drive.ReadBuffer(protocol::BUFFER_DRIVE_INFO, protocol::MODE_DATA, 0,
                                  DRIVE_INFO_SIZE, transferBuf);
        if (result == CMD_RESULT_GOOD) {
            break;
        }
    }
    if (result != CMD_RESULT_GOOD) {
        return false;
    }
    edition = FieldText(transferBuf, INFO_PRIMARY_VENDOR_OFFSET, VENDOR_FIELD_SIZE);
    return true;
}
