#pragma once
// Opening drives by letter, recognising the supported model, and the start-up list of drives
// (drive list control 1000 and drive-version label 1008 of the main window).

#include "platform/device.h"

constexpr int DRIVE_LIST_ENTRIES = 256;
constexpr int DRIVE_LIST_ENTRY_SIZE = 256;
// Where the four-character revision begins in an entry, and so in its list item's text.
constexpr int DRIVE_ENTRY_REVISION_OFFSET = 27;
constexpr int SUPPORTED_DRIVE_SLOTS = 2;
constexpr int SUPPORTED_DRIVE_SLOT_SIZE = 25;

extern platform::HANDLE g_hDrive;
extern platform::SCSI_ADDRESS g_ScsiAddress;
// The open drive's adapter limits, as OpenDrive read them; all zero before a successful open.
extern platform::IO_SCSI_CAPABILITIES g_ScsiCapabilities;
extern const unsigned char g_SupportedDrives[SUPPORTED_DRIVE_SLOTS][SUPPORTED_DRIVE_SLOT_SIZE];
extern unsigned char g_DriveList[DRIVE_LIST_ENTRIES][DRIVE_LIST_ENTRY_SIZE];

// Opens "\\.\X:" into g_hDrive and reads its capabilities and address; 1 on success, 0 on failure.
// When a query after the open fails, the new handle is closed again and g_hDrive is null.
int OpenDrive(char driveLetter);
// Closes g_hDrive (unchecked) and sets it to null; returns 0.
int CloseDrive();
// After a restart: when the system reports the open drive gone, finds it again by the vendor and
// product of its g_DriveList entry at listPosition and by g_ScsiAddress, for up to 30 s, behind
// g_hDrive. 1 when the drive is there, 0 when it was not found (its commands then fail).
int ReconnectDrive(int listPosition);
// INQUIRY on the open drive: 1 for a supported identity, 0 for another device, -1 when it fails.
int IsSupportedDrive();
// Fills g_DriveList, the drive list and the drive-version label from letters C to Y; leaves no
// handle open. Runs on the user-interface thread; without a main window only the table is filled.
void ListSupportedDrives();
