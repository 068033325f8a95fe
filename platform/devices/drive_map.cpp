/*
 * Parses the VELM_DRIVES text into a DriveMap, turning each LETTER=TARGET item into a target
 * through the given makers. The installed map is kept as process-wide state behind a mutex. For
 * BuildDriveMap, null text maps every system drive, blank text maps nothing, and one faulty item
 * discards the whole map. InstallDriveMap swaps in a built map. The lookups copy out shared
 * targets or source strings under the lock, so a target stays alive for whoever holds it after the
 * map changes.
 */
#include "platform/devices/drive_map.h"

#include <cctype>
#include <mutex>
#include <string_view>
#include <utility>

#include "base/short_quote.h"
#include "platform/devices/drive_map_testing.h"

namespace platform::devices {
namespace {

std::mutex g_mutex;
DriveMap g_map;

// Trims spaces and tabs at both ends; an all-blank text gives an empty view.
std::string_view Trim(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Sets up one item "LETTER=TARGET"; returns the fault, empty when the item is sound.
std::string AddItem(std::string_view item, DriveMap& map, const TargetMakers& makers) {
    if (item.empty()) {
        return "empty item";
    }
    std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) {
        return "expected LETTER=TARGET";
    }
    std::string_view letter = Trim(item.substr(0, equals));
    std::string target(Trim(item.substr(equals + 1)));
    // Case does not matter: "e" and "E" give the same index.
    if (letter.size() != 1 || LetterIndex(letter[0]) < 0) {
        return std::string("the drive letter must be one letter ") + kFirstDriveLetter + " to " +
               kLastDriveLetter;
    }
    int index = LetterIndex(letter[0]);
    // The system looks for drives on its searched letters only: a drive elsewhere is never listed.
    if (index < kFirstDriveLetter - 'A' || index > kLastDriveLetter - 'A') {
        return std::string("drive letter ") + static_cast<char>('A' + index) +
               " is never searched for drives (use " + kFirstDriveLetter + " to " +
               kLastDriveLetter + ")";
    }
    // A second item for a letter already set is a fault, not an override.
    if (map.targets[index]) {
        return std::string("drive ") + static_cast<char>('A' + index) + " is mapped twice";
    }
    std::string error;
    std::unique_ptr<DeviceTarget> made;
    if (target.starts_with("sim:")) {
        // The prefix is dropped: "sim:a.json" passes "a.json" to the maker.
        std::string profile = target.substr(4);
        if (profile.empty()) {
            return "no profile file after 'sim:'";
        }
        made = makers.simulated(profile, error);
    } else if (target.starts_with("replay:")) {
        std::string recording = target.substr(7);
        if (recording.empty()) {
            return "no recording file after 'replay:'";
        }
        made = makers.replay(recording, error);
    } else if (IsSystemDrivePath(target)) {
        made = makers.systemDrive(target, error);
    } else {
        return "unknown target (use sim:PROFILE.json, replay:FILE or an absolute device path)";
    }
    if (!made) {
        // A maker that fails without a reason still yields a fault.
        return error.empty() ? "the drive cannot be set up" : error;
    }
    map.targets[index] = std::move(made);
    // The whole target text, prefix included, is kept as the source that MappedSource and the
    // trace header show.
    map.sources[index] = target;
    return {};
}

void BuildDefaultMap(DriveMap& map, const TargetMakers& makers) {
    for (const SystemDrive& drive : makers.systemDrives()) {
        const int index = LetterIndex(drive.letter);
        // A letter already taken keeps its first system drive.
        if (index < 0 || map.targets[index]) {
            continue;
        }
        std::string error;
        map.targets[index] = makers.systemDrive(drive.path, error);
        // The path is kept even when the target fails, but a null target makes MappedSource and
        // MappedDriveSources pass over it.
        map.sources[index] = drive.path;
        if (!map.targets[index]) {
            map.warnings.push_back(std::string("drive ") + static_cast<char>('A' + index) + " (" +
                                   drive.path + ") is left out: " + error);
        }
    }
}

}  // namespace

int LetterIndex(char letter) {
    auto upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

bool BuildDriveMap(const char* text, DriveMap& map, std::string& error,
                   const TargetMakers& makers) {
    // Starts from an empty map, so nothing from an earlier build survives.
    map = DriveMap{};
    if (text == nullptr) {
        BuildDefaultMap(map, makers);
        return true;
    }
    std::string_view rest(text);
    // Blank text, unlike null, maps no drives at all.
    if (Trim(rest).empty()) {
        return true;
    }
    // Items are split on commas and numbered from 1, so "E=sim:a.json," fails on item 2 as an
    // empty item.
    for (int number = 1;; ++number) {
        std::size_t comma = rest.find(',');
        std::string_view item = Trim(rest.substr(0, comma));
        std::string fault = AddItem(item, map, makers);
        if (!fault.empty()) {
            error = "VELM_DRIVES, item " + std::to_string(number) + " '" + base::ShortQuote(item) +
                    "': " + fault;
            // On a fault the partly built map is discarded, so the caller gets all items or none.
            map = DriveMap{};
            return false;
        }
        if (comma == std::string_view::npos) {
            return true;
        }
        rest = rest.substr(comma + 1);
    }
}

void InstallDriveMap(DriveMap map) {
    DriveMap previous;
    {
        std::lock_guard lock(g_mutex);
        // The old map is taken out under the lock and destroyed after the lock is released, when
        // previous leaves scope. Targets still held by open handles live on through their shared
        // pointers.
        previous = std::exchange(g_map, std::move(map));
    }
}

void ClearDriveMap() {
    InstallDriveMap(DriveMap{});
}

std::shared_ptr<DeviceTarget> MappedTarget(char letter) {
    int index = LetterIndex(letter);
    if (index < 0) {
        return nullptr;
    }
    std::lock_guard lock(g_mutex);
    return g_map.targets[index];
}

std::string MappedSource(char letter) {
    int index = LetterIndex(letter);
    if (index < 0) {
        return {};
    }
    std::lock_guard lock(g_mutex);
    // A letter with no target reports an empty source.
    return g_map.targets[index] ? g_map.sources[index] : std::string();
}

std::vector<std::pair<char, std::string>> MappedDriveSources() {
    std::lock_guard lock(g_mutex);
    std::vector<std::pair<char, std::string>> sources;
    for (std::size_t index = 0; index < g_map.targets.size(); ++index) {
        if (g_map.targets[index]) {
            sources.emplace_back(static_cast<char>('A' + index), g_map.sources[index]);
        }
    }
    return sources;
}

std::vector<std::string> DriveStartupWarnings() {
    DriveMap copy;
    {
        std::lock_guard lock(g_mutex);
        // Copied under the lock so each target's StartupWarning runs without holding it; the
        // copy's shared pointers keep the targets alive meanwhile.
        copy = g_map;
    }
    std::vector<std::string> lines = copy.warnings;
    for (std::size_t index = 0; index < copy.targets.size(); ++index) {
        if (!copy.targets[index]) {
            continue;
        }
        std::string warning = copy.targets[index]->StartupWarning();
        if (!warning.empty()) {
            lines.push_back(std::string("drive ") + static_cast<char>('A' + index) + ": " +
                            warning);
        }
    }
    return lines;
}

namespace testing {
void SetDriveTarget(char letter, std::shared_ptr<DeviceTarget> target) {
    int index = LetterIndex(letter);
    if (index < 0) {
        return;
    }
    std::lock_guard lock(g_mutex);
    g_map.targets[index] = std::move(target);
    // The source is cleared, so a target set here shows an empty source.
    g_map.sources[index].clear();
}
}  // namespace testing

}  // namespace platform::devices
