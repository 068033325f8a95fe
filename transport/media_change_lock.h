#pragma once
// Switches the operating system's media-change notification for a drive off during an update.

#include "platform/types.h"

class MediaChangeLock {
  public:
    // Opens a new notification handle on the letter (an earlier one stays open) and switches
    // notification off; non-zero on success, 0 on failure.
    int DisableMediaChangeNotify(char driveLetter);
    // Switches notification on again through the last handle, which stays open; non-zero on
    // success.
    int RestoreMediaChangeNotify();
    platform::HANDLE hNotifyDrive() const { return m_hNotifyDrive; }

  private:
    platform::HANDLE m_hNotifyDrive = nullptr;
};
