#pragma once
// Switches the operating system's media-change notification for a drive off during an update.

#include "platform/types.h"

extern platform::HANDLE g_hNotifyDrive;

// Opens a new g_hNotifyDrive on the letter (an earlier one stays open) and switches notification
// off; non-zero on success, 0 on failure.
int DisableMediaChangeNotify(char driveLetter);
// Switches notification on again through g_hNotifyDrive, which stays open; non-zero on success.
int RestoreMediaChangeNotify();
