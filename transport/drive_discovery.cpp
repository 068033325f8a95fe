#include "transport/drive_discovery.h"

#include <cstring>

#include "transport/drive_path.h"
#include "transport/scsi_drive.h"

const unsigned char g_SupportedDrives[SUPPORTED_DRIVE_SLOTS][SUPPORTED_DRIVE_SLOT_SIZE] = {
    "HALVERN DVD-RW  MRX-270 ",
    {},
};

static_assert(SUPPORTED_DRIVE_SLOT_SIZE > protocol::INQUIRY_IDENTIFICATION_SIZE);

int ScsiDrive::OpenDrive(char driveLetter) {
    // One handle per object: commands after a failed open must not reach an earlier drive.
    CloseDrive();
    const DrivePath path = MakeDrivePath(driveLetter);
    const platform::HANDLE handle =
        platform::CreateFileA(path.c_str(), platform::GENERIC_READ | platform::GENERIC_WRITE,
                              platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE, nullptr,
                              platform::OPEN_EXISTING, 0, nullptr);
    if (handle == platform::INVALID_HANDLE_VALUE) {
        return 0;
    }
    m_hDrive = handle;
    std::memset(&m_ScsiCapabilities, 0, sizeof m_ScsiCapabilities);
    platform::DWORD bytesReturned = 0;
    if (!platform::DeviceIoControl(m_hDrive, platform::IOCTL_SCSI_GET_CAPABILITIES, nullptr, 0,
                                   &m_ScsiCapabilities, sizeof m_ScsiCapabilities, &bytesReturned,
                                   nullptr)) {
        CloseDrive();
        return 0;
    }
    std::memset(&m_ScsiAddress, 0, sizeof m_ScsiAddress);
    if (!platform::DeviceIoControl(m_hDrive, platform::IOCTL_SCSI_GET_ADDRESS, nullptr, 0,
                                   &m_ScsiAddress, sizeof m_ScsiAddress, &bytesReturned, nullptr)) {
        CloseDrive();
        return 0;
    }
    return 1;
}

int ScsiDrive::ReconnectDrive(const unsigned char* identity) {
    // A drive that comes back through a USB bridge or hot-plug takes seconds beyond its restart.
    constexpr platform::DWORD RECONNECT_TIMEOUT_MS = 30000;
    platform::DriveIdentity wanted{};
    static_assert(sizeof wanted.VendorProduct == protocol::INQUIRY_IDENTIFICATION_SIZE);
    std::memcpy(wanted.VendorProduct, identity, protocol::INQUIRY_IDENTIFICATION_SIZE);
    wanted.Address = m_ScsiAddress;
    return platform::ReconnectDrive(m_hDrive, wanted, RECONNECT_TIMEOUT_MS) ? 1 : 0;
}

int ScsiDrive::IsSupportedDrive() {
    // An answer too short to carry the identification has not told which device this is.
    if (Inquiry() != 0 || !InquiryAnswerReaches(protocol::INQUIRY_IDENTIFICATION_OFFSET +
                                                protocol::INQUIRY_IDENTIFICATION_SIZE)) {
        return -1;
    }
    // Slot 1 is all zeros and is compared like slot 0: a device reporting a blank identity matches.
    for (const unsigned char* slot : g_SupportedDrives) {
        if (std::memcmp(m_InquiryData + protocol::INQUIRY_IDENTIFICATION_OFFSET, slot,
                        protocol::INQUIRY_IDENTIFICATION_SIZE) == 0) {
            return 1;
        }
    }
    return 0;
}

int ListSupportedDrives(DriveList& driveList) {
    // Vendor, product and revision: what an entry shows of a drive.
    constexpr std::size_t LISTED_IDENTITY_SIZE =
        protocol::INQUIRY_IDENTIFICATION_SIZE + protocol::INQUIRY_REVISION_SIZE;
    for (DriveListEntry& entry : driveList) {
        entry.fill(0);
    }
    ScsiDrive drive;
    std::size_t count = 0;
    for (char letter = protocol::FIRST_DRIVE_LETTER; letter <= protocol::LAST_DRIVE_LETTER;
         ++letter) {
        if (drive.OpenDrive(letter) != 1) {
            continue;
        }
        // Written before the drive is examined, and cleared again when it is not supported: an
        // entry left holding a letter would read as a drive found.
        DriveListEntry& entry = driveList[count];
        entry[protocol::ENTRY_LETTER_OFFSET] = static_cast<unsigned char>(letter);
        entry[protocol::ENTRY_LETTER_OFFSET + 1] = ':';
        entry[protocol::ENTRY_LETTER_OFFSET + 2] = ' ';
        if (drive.Inquiry() != 0 || drive.IsSupportedDrive() != 1) {
            entry.fill(0);
            drive.CloseDrive();
            continue;
        }
        // A revision the answer did not carry stays unknown (empty), never an earlier drive's.
        const std::size_t listed = drive.InquiryAnswerReaches(protocol::INQUIRY_TEXT_END)
                                       ? LISTED_IDENTITY_SIZE
                                       : protocol::INQUIRY_IDENTIFICATION_SIZE;
        std::memcpy(entry.data() + protocol::ENTRY_IDENTITY_OFFSET,
                    drive.InquiryData() + protocol::INQUIRY_IDENTIFICATION_OFFSET, listed);
        ++count;
        drive.CloseDrive();
    }
    if (count >= 1) {
        driveList[0][protocol::ENTRY_TEXT_END] = 0;
    }
    return static_cast<int>(count);
}
