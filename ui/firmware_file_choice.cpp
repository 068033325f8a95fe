// The firmware file the dialog shows: the newest one found at start-up, or the one the person
// opens.

#include "firmware/firmware_file_selection.h"
#include "firmware/firmware_naming.h"
#include "platform/files.h"
#include "resources/resource_ids.h"
#include "ui/updater_dlg.h"

void CUpdaterDlg::FindFirmwareFile() {
    const std::optional<FirmwareFileChoice> choice = FindNewestFirmwareFile();
    if (!choice) {
        m_edtFilePath.SetWindowText(platform::LoadCatalogText(IDS_SELECT_FIRMWARE_FILE).c_str());
        return;
    }
    m_edtFilePath.SetWindowText(choice->path.c_str());
    m_lblFileVersion.SetWindowText(choice->version.c_str());
}

void CUpdaterDlg::OnOpenFirmwareFile() {
    const char* pattern = protocol::NORMAL_FILE_DIALOG_PATTERN;
    const std::string filter = std::string("firmware file(") + pattern + ")|" + pattern + "|";
    platform::CFileDialog dialog(platform::TRUE, pattern, pattern,
                                 platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT,
                                 filter.c_str());
    if (dialog.DoModal() != platform::IDOK) {
        return;
    }
    const std::string path = dialog.GetPathName();

    // Only a test: an unreadable choice is reported but still shown, so Start stays possible.
    const platform::HANDLE file =
        platform::CreateFileA(path.c_str(), platform::GENERIC_READ, 0, nullptr,
                              platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == platform::INVALID_HANDLE_VALUE) {
        Reporter().ReportFileOpenFailure(path);
    } else {
        platform::CloseHandle(file);
    }

    m_edtFilePath.SetWindowText(path.c_str());
    m_lblFileVersion.SetWindowText(VersionFromChosenPath(path).c_str());
}
