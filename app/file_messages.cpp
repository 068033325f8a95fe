/*
 * Builds the English or Japanese lines the command line prints when no firmware file is found or
 * one cannot be opened. UnopenedFileMessage splits the path at its last separator into a folder
 * and a name. A relative folder is placed under the current folder's name, or under a wording for
 * it when FirmwareFolder gives none.
 */
#include "app/file_messages.h"

#include <string_view>

#include "firmware/firmware_file_selection.h"
#include "platform/files.h"
#include "transport/drive_protocol.h"

namespace {

bool IsSeparator(char c) {
    // '/' is accepted on every platform, alongside the platform's own separator.
    return c == '/' || c == platform::PATH_SEPARATOR;
}

// A path from the root; on Windows also one from a drive letter.
bool IsAbsolute(std::string_view path) {
    return (!path.empty() && IsSeparator(path[0])) ||
           (platform::PATH_SEPARATOR == '\\' && path.size() > 1 && path[1] == ':');
}

// "/", "E:\": a folder whose separator is part of its name.
bool IsRoot(std::string_view folder) {
    // Called on a folder that still ends in its separator, so a lone separator or a drive letter,
    // colon and separator is a root.
    return folder.size() == 1 || (folder.size() == 3 && folder[1] == ':');
}

std::string CurrentFolderName(bool japanese, const std::optional<std::string>& folder) {
    if (folder) {
        return *folder;
    }
    return japanese ? "現在のフォルダ" : "the current folder";
}

}  // namespace

std::string NoFirmwareFileMessage(bool japanese, const std::optional<std::string>& folder) {
    const std::string where = CurrentFolderName(japanese, folder);
    if (japanese) {
        return where + "にファームウェアファイル" + protocol::NORMAL_FILE_PATTERN + "がありません";
    }
    return std::string("no firmware file ") + protocol::NORMAL_FILE_PATTERN + " in " + where;
}

std::string UnopenedFileMessage(bool japanese, const std::string& path,
                                const std::string& systemText) {
    std::size_t cut = path.size();
    // Steps back to the last separator, so cut ends just past it. Example: "fw/Q47AB1CD.140" gives
    // cut 3, name "Q47AB1CD.140" and folder "fw/".
    while (cut > 0 && !IsSeparator(path[cut - 1])) {
        --cut;
    }
    const std::string name = path.substr(cut);
    std::string folder = path.substr(0, cut);
    if (!folder.empty() && !IsRoot(folder)) {
        // Drops the trailing separator ("fw/" becomes "fw") but keeps a root's, where the
        // separator is the whole name.
        folder.pop_back();
    }
    if (!IsAbsolute(folder)) {
        const std::optional<std::string> current = FirmwareFolder();
        const std::string base = CurrentFolderName(japanese, current);
        // An empty folder (a bare file name) is not absolute and becomes just the base. Example:
        // "fw" under "/srv" becomes "/srv/fw".
        folder = folder.empty() ? base : base + platform::PATH_SEPARATOR + folder;
    }
    if (japanese) {
        return folder + "のファームウェアファイル" + name + "を開くことができません：" + systemText;
    }
    return "cannot open the firmware file " + name + " in " + folder + ": " + systemText;
}
