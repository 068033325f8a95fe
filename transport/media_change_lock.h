#pragma once
// Switches the operating system's media-change notification for a drive off during an update.

#include "platform/types.h"

extern platform::HANDLE g_hNotifyDrive;

int DisableMediaChangeNotify(char driveLetter);
int RestoreMediaChangeNotify();
