#pragma once
// Opening drives by letter, recognising the supported model, and the start-up list of drives
// (drive list control 1000 and drive-version label 1008 of the main window).

#include "platform/device.h"

constexpr int DRIVE_LIST_ENTRIES = 256;
constexpr int DRIVE_LIST_ENTRY_SIZE = 256;
constexpr int SUPPORTED_DRIVE_SLOTS = 2;
constexpr int SUPPORTED_DRIVE_SLOT_SIZE = 25;

extern platform::HANDLE g_hDrive;
extern platform::SCSI_ADDRESS g_ScsiAddress;
extern const unsigned char g_SupportedDrives[SUPPORTED_DRIVE_SLOTS][SUPPORTED_DRIVE_SLOT_SIZE];
extern unsigned char g_DriveList[DRIVE_LIST_ENTRIES][DRIVE_LIST_ENTRY_SIZE];

int OpenDrive(char driveLetter);
int CloseDrive();
int IsSupportedDrive();
void ListSupportedDrives();
