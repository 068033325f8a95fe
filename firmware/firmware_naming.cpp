/*
 * Derives kernel paths, shown versions and ranking scores from firmware file names by fixed
 * character positions, never from file contents.
 */
#include "firmware/firmware_naming.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Clamping count keeps substr's start at 0 for a short text, so "28" asked for 3 gives "28".
std::string LastCharacters(const std::string& text, std::size_t count) {
    return text.substr(text.size() - std::min(count, text.size()));
}

}  // namespace

std::string MakeKernelFilePath(const std::string& normalFilePath) {
    constexpr std::size_t kernelDigitFromEnd = 7;
    // Guards the index below, which would otherwise fall before the path's start.
    if (normalFilePath.size() < kernelDigitFromEnd) {
        return {};
    }
    std::string kernelFilePath = normalFilePath;
    kernelFilePath[kernelFilePath.size() - kernelDigitFromEnd] = '0';
    return kernelFilePath;
}

std::string VersionFromFoundName(const std::string& name) {
    std::string pointed = name;
    pointed.insert(std::min<std::size_t>(10, pointed.size()), 1, '.');
    return LastCharacters(pointed, 4);
}

std::string VersionFromChosenPath(const std::string& path) {
    std::string version = LastCharacters(path, 3);
    version.insert(std::min<std::size_t>(1, version.size()), 1, '.');
    return version;
}

std::uint32_t VersionScoreOfName(const std::string& name) {
    return static_cast<std::uint32_t>(std::atoi(LastCharacters(name, 3).c_str()));
}
