#pragma once
// Whether a firmware file fits the open drive: hardware version, primary and secondary vendor.
// Each reads the drive's information block first, then the file's header.

#include <string>

constexpr int CHECK_RESULT_FITS = 10;
constexpr int CHECK_RESULT_OPEN_FAILED = 5;
constexpr int CHECK_RESULT_HARDWARE_MISMATCH = 6;

int CheckHardwareVersion(const char* filePath);
int CheckPrimaryVendor(const char* filePath);
int CheckSecondaryVendor(const char* filePath);

// Reads the open drive's information block (a read: nothing changes on the drive) and returns the
// edition its primary vendor field names, as the field holds it; false when the read fails.
bool ReadDriveEdition(std::string& edition);
