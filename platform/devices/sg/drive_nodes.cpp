/*
 * Maps a drive named by an srN or sgN node to its partner node and its SCSI device folder in
 * sysfs. ResolveDriveNodes resolves symlinks and sorts the node by its name. It reads the
 * partner's name from the sysfs folder for that kind of node, then keeps the partner's path only
 * when a node of that name sits in the same folder as the resolved node. The helpers read no state
 * but the file system.
 */
#include "platform/devices/sg/drive_nodes.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace platform::devices::sg {
namespace {

namespace fs = std::filesystem;

bool IsNodeName(const std::string& name, const std::string& prefix) {
    // The name must be longer than the prefix, so "sg" alone fails, and everything after the
    // prefix must be a digit, so "sg3a" fails.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    return std::all_of(name.begin() + prefix.size(), name.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The partner's path beside node, or empty when it has no node there.
std::string PartnerPath(const fs::path& node, const std::string& partnerName) {
    if (partnerName.empty()) {
        return {};
    }
    std::error_code ec;
    // The partner is looked for beside the resolved node, not in a fixed device folder.
    fs::path partner = node.parent_path() / partnerName;
    return fs::exists(partner, ec) ? partner.string() : std::string();
}

// The name in folder that is prefix followed by digits ("sg3"), the lowest such; empty if none.
std::string FindNodeName(const std::string& folder, const std::string& prefix) {
    std::error_code ec;
    std::vector<std::string> names;
    // A folder that cannot be opened, such as scsi_generic/ when there is no sg node, ends the
    // loop at once and gives an empty name.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (IsNodeName(name, prefix)) {
            names.push_back(name);
        }
    }
    if (names.empty()) {
        return {};
    }
    // By number: sg9 before sg10.
    return *std::min_element(names.begin(), names.end(), [](const auto& a, const auto& b) {
        // All names share the prefix, so a shorter name has fewer digits: "sg9" (3 characters)
        // comes before "sg10" (4). Names of equal length compare by text, which matches their
        // numbers.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
}

}  // namespace

bool ResolveDriveNodes(const std::string& devicePath, const std::string& sysRoot, DriveNodes& nodes,
                       std::string& error) {
    std::error_code ec;
    // canonical fails when any part of the path is missing, which is how a nonexistent device is
    // caught.
    fs::path node = fs::canonical(devicePath, ec);
    if (ec) {
        error = ec == std::errc::no_such_file_or_directory ? "no such device" : ec.message();
        return false;
    }
    // Resetting first keeps partner fields from an earlier call out of this result.
    nodes = DriveNodes{};
    nodes.named = devicePath;
    nodes.node = node.string();
    std::string name = node.filename().string();
    if (IsNodeName(name, "sr")) {
        nodes.blockName = name;
        nodes.blockPath = nodes.node;
        nodes.deviceDir = sysRoot + "/block/" + name + "/device";
        nodes.genericPath =
            PartnerPath(node, FindNodeName(nodes.deviceDir + "/scsi_generic", "sg"));
    } else if (IsNodeName(name, "sg")) {
        nodes.genericPath = nodes.node;
        nodes.deviceDir = sysRoot + "/class/scsi_generic/" + name + "/device";
        // blockName can be set while blockPath stays empty, when sysfs knows the srN device but no
        // /dev node of that name exists.
        nodes.blockName = FindNodeName(nodes.deviceDir + "/block", "sr");
        nodes.blockPath = PartnerPath(node, nodes.blockName);
    } else {
        // Any other name, such as "sda" or "sr", is refused.
        error = "not a CD/DVD drive node (/dev/srN) or SCSI generic node (/dev/sgN)";
        return false;
    }
    return true;
}

}  // namespace platform::devices::sg
