#pragma once
// Whether a firmware file fits the open drive: hardware version, primary and secondary vendor.
// Each reads the drive's information block into the transfer buffer first, then looks at the
// file's header; a file not yet open is opened there, after that read, so the drive has been asked
// even when the file cannot be opened.

#include <string>

#include "firmware/firmware_file.h"
#include "transport/scsi_drive.h"

constexpr int CHECK_RESULT_FITS = 10;
constexpr int CHECK_RESULT_OPEN_FAILED = 5;
constexpr int CHECK_RESULT_HARDWARE_MISMATCH = 6;

// path names the file to open when file is not open yet; transferBuf is the run's transfer
// buffer. Each returns CHECK_RESULT_FITS, CHECK_RESULT_OPEN_FAILED, CHECK_RESULT_HARDWARE_MISMATCH
// or the index of the vendor whose file the drive needs.
using CompatibilityCheck = int (*)(ScsiDrive& drive, unsigned char* transferBuf, FirmwareFile& file,
                                   const std::string& path);

int CheckHardwareVersion(ScsiDrive& drive, unsigned char* transferBuf, FirmwareFile& file,
                         const std::string& path);
int CheckPrimaryVendor(ScsiDrive& drive, unsigned char* transferBuf, FirmwareFile& file,
                       const std::string& path);
int CheckSecondaryVendor(ScsiDrive& drive, unsigned char* transferBuf, FirmwareFile& file,
                         const std::string& path);

// Reads the open drive's information block (a read: nothing changes on the drive) and returns the
// edition its primary vendor field names, as the field holds it; false when the read fails.
bool ReadDriveEdition(ScsiDrive& drive, unsigned char* transferBuf, std::string& edition);
