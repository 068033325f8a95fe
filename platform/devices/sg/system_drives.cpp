/*
 * Lists the /dev nodes named sr plus a number, orders them by that number, and gives them drive
 * letters from D upward. The platform-level calls wrap this for Linux, where a drive path is
 * absolute and errors are errno codes.
 */
#include "platform/devices/system_drives.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/devices/sg/drive_nodes.h"

namespace platform::devices {
namespace sg {

std::vector<std::string> ListOpticalDriveNodes(const std::string& folder) {
    std::vector<std::pair<unsigned long, std::string>> found;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    for (auto end = std::filesystem::directory_iterator(); !error && entries != end;
         entries.increment(error)) {
        std::string name = entries->path().filename().string();
        // Keeps only "sr" followed by one to six digits, so the number always fits the unsigned
        // long that stoul returns.
        if (name.size() < 3 || name.size() > 8 || !name.starts_with("sr") ||
            !std::all_of(name.begin() + 2, name.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            continue;
        }
        found.emplace_back(std::stoul(name.substr(2)), entries->path().string());
    }
    // The pairs sort by number first, so sr2 comes before sr10; a plain text sort would put them
    // the other way round.
    std::sort(found.begin(), found.end());
    std::vector<std::string> nodes;
    for (auto& [number, path] : found) {
        nodes.push_back(std::move(path));
    }
    return nodes;
}

std::vector<SystemDrive> OpticalDrivesFromD(const std::string& folder) {
    std::vector<SystemDrive> drives;
    char letter = 'D';
    for (std::string& node : ListOpticalDriveNodes(folder)) {
        // Nodes that would need a letter past kLastDriveLetter get none and are left out.
        if (letter > kLastDriveLetter) {
            break;
        }
        // The first node, sr0 when it exists, becomes D.
        drives.push_back({letter++, std::move(node)});
    }
    return drives;
}

}  // namespace sg

std::vector<SystemDrive> ListSystemDrives() {
    return sg::OpticalDrivesFromD("/dev");
}

bool IsSystemDrivePath(std::string_view target) {
    // Any absolute path counts as a drive path.
    return target.starts_with('/');
}

std::uint32_t DriveGoneError() {
    return ENODEV;
}

std::uint32_t DriveAccessDeniedError() {
    return EACCES;
}

}  // namespace platform::devices
