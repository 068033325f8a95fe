#include "firmware/firmware_file_selection.h"

#include <cstdint>

#include "firmware/firmware_naming.h"
#include "platform/files.h"
#include "platform/window.h"
#include "resources/resource_ids.h"
#include "ui/updater_dlg.h"

namespace {

// The whole current directory, however long it is.
std::optional<std::string> CurrentDirectory() {
    std::string directory(platform::MAX_PATH, '\0');
    for (;;) {
        const platform::DWORD length =
            platform::GetCurrentDirectoryA(platform::DWORD(directory.size()), directory.data());
        if (length == 0) {
            return std::nullopt;
        }
        if (length < directory.size()) {
            directory.resize(length);
            return directory;
        }
        directory.resize(length);  // too small: length is the size needed, NUL included
    }
}

// A name in directory; a root ("E:\", "/") already ends in the separator.
std::string InDirectory(const std::string& directory, const std::string& name) {
    return directory.ends_with(platform::PATH_SEPARATOR)
               ? directory + name
               : directory + platform::PATH_SEPARATOR + name;
}

}  // namespace

std::optional<FirmwareFileChoice> FindNewestFirmwareFile() {
    const std::optional<std::string> directory = CurrentDirectory();
    if (!directory) {
        return std::nullopt;
    }
    const std::string pattern = InDirectory(*directory, NORMAL_FILE_PATTERN);

    platform::WIN32_FIND_DATAA found{};
    const platform::HANDLE search = platform::FindFirstFileA(pattern.c_str(), &found);
    if (search == platform::INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::string bestName;
    std::uint32_t bestScore = 0;
    do {
        const std::string name = found.cFileName;
        const std::uint32_t score = VersionScoreOfName(name);
        if (score >= bestScore) {
            bestScore = score;
            bestName = name;
        }
    } while (platform::FindNextFileA(search, &found));
    platform::FindClose(search);

    return FirmwareFileChoice{InDirectory(*directory, bestName), VersionFromFoundName(bestName)};
}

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
    platform::CFileDialog dialog(platform::TRUE, "q47??1*.*", "q47??1*.*",
                                 platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT,
                                 "firmware file(q47??1*.*)|q47??1*.*|");
    if (dialog.DoModal() != platform::IDOK) {
        return;
    }
    const std::string path = dialog.GetPathName();

    // Only a test: an unreadable choice is reported but still shown, so Start stays possible.
    const platform::HANDLE file =
        platform::CreateFileA(path.c_str(), platform::GENERIC_READ, 0, nullptr,
                              platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == platform::INVALID_HANDLE_VALUE) {
        ReportFileOpenFailure(path.c_str());
    } else {
        platform::CloseHandle(file);
    }

    m_edtFilePath.SetWindowText(path.c_str());
    m_lblFileVersion.SetWindowText(VersionFromChosenPath(path).c_str());
}
