// The Windows drive target hands the layer's control codes to the system unchanged, so each must
// be the system's own: a wrong one asks the drive for something else (0x2D4808, once taken for the
// media-change control, is the system's eject request).

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/device.h"

namespace {

// Taken before <windows.h>, whose macros carry the same names.
constexpr std::uint32_t kLayerCodes[] = {
    platform::IOCTL_SCSI_PASS_THROUGH_DIRECT, platform::IOCTL_SCSI_GET_CAPABILITIES,
    platform::IOCTL_SCSI_GET_ADDRESS, platform::IOCTL_STORAGE_MCN_CONTROL};

}  // namespace

// clang-format off
#include <windows.h>
#include <ntddscsi.h>
#include <ntddstor.h>
// clang-format on

namespace {

TEST(DriveControlCodes, AreTheSystemsOwn) {
    const std::uint32_t systemCodes[] = {IOCTL_SCSI_PASS_THROUGH_DIRECT,
                                         IOCTL_SCSI_GET_CAPABILITIES, IOCTL_SCSI_GET_ADDRESS,
                                         IOCTL_STORAGE_MCN_CONTROL};
    const char* const names[] = {"pass-through", "capabilities", "address", "media change"};
    for (std::size_t i = 0; i < std::size(systemCodes); ++i) {
        EXPECT_EQ(kLayerCodes[i], systemCodes[i]) << names[i];
    }
}

}  // namespace
