#include "transport/drive_discovery.h"

#include <cstring>

#include "platform/window.h"
#include "resources/resource_ids.h"
#include "transport/drive_path.h"
#include "transport/pass_through.h"

platform::HANDLE g_hDrive = nullptr;
platform::SCSI_ADDRESS g_ScsiAddress;
platform::IO_SCSI_CAPABILITIES g_ScsiCapabilities;
const unsigned char g_SupportedDrives[SUPPORTED_DRIVE_SLOTS][SUPPORTED_DRIVE_SLOT_SIZE] = {
    "HALVERN DVD-RW  MRX-270 ",
    {},
};
unsigned char g_DriveList[DRIVE_LIST_ENTRIES][DRIVE_LIST_ENTRY_SIZE];

namespace {

constexpr std::size_t IDENTIFICATION_OFFSET = 8;  // vendor and product in the INQUIRY data
constexpr std::size_t IDENTIFICATION_SIZE = 24;
constexpr std::size_t LISTED_IDENTITY_SIZE = 28;  // vendor, product and revision
constexpr std::size_t ENTRY_IDENTITY_OFFSET = 3;
constexpr std::size_t ENTRY_TEXT_END = 31;

// The main window's control with the given id; null while no main window exists.
platform::HWND MainWindowControl(int id) {
    platform::CWnd* main = platform::AfxGetMainWnd();
    if (main == nullptr || main->GetSafeHwnd() == nullptr) {
        return nullptr;
    }
    return platform::GetDlgItem(main->GetSafeHwnd(), id);
}

void SendToDriveList(platform::HWND driveList, platform::UINT message, platform::WPARAM wParam,
                     platform::LPARAM lParam) {
    if (driveList != nullptr) {
        platform::SendMessageA(driveList, message, wParam, lParam);
    }
}

}  // namespace

int OpenDrive(char driveLetter) {
    const DrivePath path = MakeDrivePath(driveLetter);
    g_hDrive = platform::CreateFileA(path.c_str(), platform::GENERIC_READ | platform::GENERIC_WRITE,
                                     platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE,
                                     nullptr, platform::OPEN_EXISTING, 0, nullptr);
    if (g_hDrive == platform::INVALID_HANDLE_VALUE) {
        return 0;
    }
    std::memset(&g_ScsiCapabilities, 0, sizeof g_ScsiCapabilities);
    platform::DWORD bytesReturned = 0;
    if (!platform::DeviceIoControl(g_hDrive, platform::IOCTL_SCSI_GET_CAPABILITIES, nullptr, 0,
                                   &g_ScsiCapabilities, sizeof g_ScsiCapabilities, &bytesReturned,
                                   nullptr)) {
        CloseDrive();
        return 0;
    }
    std::memset(&g_ScsiAddress, 0, sizeof g_ScsiAddress);
    if (!platform::DeviceIoControl(g_hDrive, platform::IOCTL_SCSI_GET_ADDRESS, nullptr, 0,
                                   &g_ScsiAddress, sizeof g_ScsiAddress, &bytesReturned, nullptr)) {
        CloseDrive();
        return 0;
    }
    return 1;
}

int ReconnectDrive(int listPosition) {
    // A drive that comes back through a USB bridge or hot-plug takes seconds beyond its restart.
    constexpr platform::DWORD RECONNECT_TIMEOUT_MS = 30000;
    platform::DriveIdentity identity{};
    std::memcpy(identity.VendorProduct, g_DriveList[listPosition] + ENTRY_IDENTITY_OFFSET,
                IDENTIFICATION_SIZE);
    identity.Address = g_ScsiAddress;
    return platform::ReconnectDrive(g_hDrive, identity, RECONNECT_TIMEOUT_MS) ? 1 : 0;
}

int CloseDrive() {
    platform::CloseHandle(g_hDrive);
    g_hDrive = nullptr;
    return 0;
}

int IsSupportedDrive() {
    // An answer too short to carry the identification has not told which device this is.
    if (Inquiry() != 0 || !InquiryAnswerReaches(IDENTIFICATION_OFFSET + IDENTIFICATION_SIZE)) {
        return -1;
    }
    // Slot 1 is all zeros and is compared like slot 0: a device reporting a blank identity matches.
    for (const unsigned char* slot : g_SupportedDrives) {
        if (std::memcmp(g_InquiryData + IDENTIFICATION_OFFSET, slot, IDENTIFICATION_SIZE) == 0) {
            return 1;
        }
    }
    return 0;
}

void ListSupportedDrives() {
    const platform::HWND driveList = MainWindowControl(IDC_DRIVE_LIST);
    std::memset(g_DriveList, 0, sizeof g_DriveList);
    SendToDriveList(driveList, platform::CB_RESETCONTENT, 0, 0);

    int count = 0;
    for (char letter = 'C'; letter < 'Z'; ++letter) {
        if (OpenDrive(letter) != 1) {
            continue;
        }
        unsigned char* entry = g_DriveList[count];
        entry[0] = static_cast<unsigned char>(letter);
        entry[1] = ':';
        entry[2] = ' ';
        if (Inquiry() != 0 || IsSupportedDrive() != 1) {
            CloseDrive();
            continue;
        }
        // A revision the answer did not carry stays unknown (empty), never an earlier drive's.
        const std::size_t listed =
            InquiryAnswerReaches(IDENTIFICATION_OFFSET + LISTED_IDENTITY_SIZE)
                ? LISTED_IDENTITY_SIZE
                : IDENTIFICATION_SIZE;
        std::memcpy(entry + ENTRY_IDENTITY_OFFSET, g_InquiryData + IDENTIFICATION_OFFSET, listed);
        // Inserted at an explicit position so that the sorted list keeps item i as entry i.
        SendToDriveList(driveList, platform::CB_INSERTSTRING, static_cast<platform::WPARAM>(count),
                        reinterpret_cast<platform::LPARAM>(entry));
        ++count;
        CloseDrive();
    }

    if (count >= 1) {
        SendToDriveList(driveList, platform::CB_SETCURSEL, 0, 0);
        g_DriveList[0][ENTRY_TEXT_END] = 0;
        const platform::HWND label = MainWindowControl(IDC_DRIVE_VERSION);
        if (label != nullptr) {
            platform::SetWindowTextA(
                label, reinterpret_cast<const char*>(g_DriveList[0] + DRIVE_ENTRY_REVISION_OFFSET));
        }
    }
}
