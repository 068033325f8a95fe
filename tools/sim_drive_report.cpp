/*
 * Builds the sim-drive report. It loads a profile and creates a drive from it, so that any saved
 * state is read. It then formats identity, revision, kernel state and the last stored images as
 * text, with unprintable bytes escaped by Shown. The reset path only loads the profile and removes
 * its state file; it never creates a drive.
 */
#include "tools/sim_drive_report.h"

#include <cstdio>
#include <filesystem>

#include "simdrive/drive_profile.h"
#include "simdrive/simulated_drive.h"
#include "transport/drive_protocol.h"

namespace tools {
namespace {

// Printable bytes as they are, others as \xNN.
std::string Shown(const std::string& bytes) {
    std::string text;
    // Reading bytes as unsigned char keeps values from 0x80 up positive, so a newline prints as
    // \x0a and 0xff as \xff. Four characters plus the terminator fit in escape.
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            text += escape;
        }
    }
    return text;
}

std::string DescribeImage(const std::optional<simdrive::StoredImage>& image) {
    if (!image) {
        return "none";
    }
    char line[64];
    std::snprintf(line, sizeof line, "%u bytes written, crc32 %08x", image->size, image->crc32);
    std::string text = line;
    // The version is shown only when the stored header reaches past the whole field; a shorter
    // header gets just the size and CRC.
    if (image->header.size() >= protocol::HEADER_VERSION_OFFSET + protocol::HEADER_VERSION_SIZE) {
        text += ", header version '" +
                Shown(image->header.substr(protocol::HEADER_VERSION_OFFSET,
                                           protocol::HEADER_VERSION_SIZE)) +
                "'";
    }
    return text;
}

}  // namespace

std::string DescribeSimulatedDrive(const std::string& profilePath, std::string& error) {
    simdrive::DriveProfile profile;
    if (!simdrive::LoadDriveProfile(profilePath, profile, error)) {
        return {};
    }
    // No command runs here, so the clock can stay at zero.
    auto drive = simdrive::SimulatedDrive::Create(
        profile, [] { return 0; }, error);
    if (!drive) {
        return {};
    }
    std::error_code ignored;
    std::string state = "none";
    if (!profile.statePath.empty()) {
        // exists returns false when it cannot check, so an unreadable path also reads as not
        // written yet.
        state = profile.statePath +
                (std::filesystem::exists(profile.statePath, ignored) ? "" : " (not written yet)");
    }
    char kernelState[8];
    std::snprintf(kernelState, sizeof kernelState, "0x%02x", drive->KernelState());
    return "profile:      " + profilePath + "\n" + "state file:   " + state + "\n" +
           "identity:     " + Shown(profile.vendor + profile.product) + "\n" +
           "revision:     " + Shown(drive->ReportedRevision()) +
           (drive->KernelMode() ? " (running its kernel only)" : "") + "\n" +
           "kernel state: " + kernelState + "\n" +
           "normal image: " + DescribeImage(drive->LastNormalImage()) + "\n" +
           "kernel image: " + DescribeImage(drive->LastKernelImage()) + "\n";
}

bool ResetSimulatedDrive(const std::string& profilePath, std::string& error) {
    simdrive::DriveProfile profile;
    if (!simdrive::LoadDriveProfile(profilePath, profile, error)) {
        return false;
    }
    if (profile.statePath.empty()) {
        error = profilePath + ": no 'state' field, so nothing is kept between runs";
        return false;
    }
    std::error_code failure;
    // remove reports a missing file by returning false without setting failure, so only a real
    // removal fault ends up here.
    std::filesystem::remove(profile.statePath, failure);
    if (failure) {
        error = profile.statePath + ": cannot remove (" + failure.message() + ")";
        return false;
    }
    return true;
}

}  // namespace tools
