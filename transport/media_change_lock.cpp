#include "transport/media_change_lock.h"

#include "platform/device.h"
#include "transport/drive_path.h"

namespace {

platform::BOOL SendMediaChangeControl(platform::HANDLE notifyDrive,
                                      platform::BOOLEAN preventNotification) {
    platform::PREVENT_MEDIA_REMOVAL control{preventNotification};
    platform::DWORD bytesReturned = 0;
    return platform::DeviceIoControl(notifyDrive, platform::IOCTL_STORAGE_MCN_CONTROL, &control,
                                     sizeof control, nullptr, 0, &bytesReturned, nullptr);
}

}  // namespace

int MediaChangeLock::DisableMediaChangeNotify(char driveLetter) {
    const DrivePath path = MakeDrivePath(driveLetter);
    // A handle from an earlier update stays open: each lock takes a handle of its own. Nothing
    // closes them yet, not even the destructor: the device traces of a run record every close.
    m_hNotifyDrive = platform::CreateFileA(path.c_str(), 0,
                                           platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE,
                                           nullptr, platform::OPEN_EXISTING, 0, nullptr);
    if (m_hNotifyDrive == platform::INVALID_HANDLE_VALUE) {
        return 0;
    }
    // Any non-zero byte switches notification off; the letter's own code is what goes out.
    return SendMediaChangeControl(m_hNotifyDrive, static_cast<platform::BOOLEAN>(driveLetter));
}

int MediaChangeLock::RestoreMediaChangeNotify() {
    return SendMediaChangeControl(m_hNotifyDrive, 0);
}
