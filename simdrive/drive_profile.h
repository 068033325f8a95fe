#pragma once
// What a simulated drive is like: the profile file (JSON, every field optional) read into plain
// values. Reading fails with one line naming the file, the field and the fault.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simdrive/sense_data.h"
#include "transport/drive_protocol.h"

namespace simdrive {

enum class DiscState { None, Loaded, BecomingReady };
enum class OpenBehaviour { Ok, Fail, CapsFail, AddressFail };
enum class FaultCommand { Inquiry, TestUnitReady, ReadBuffer, WriteBuffer, Any };
enum class FaultKind { Sense, Status, Ioctl, Short };

// Lets `skip` matching commands pass, then fails the next `count` (all when unset).
struct FaultRule {
    FaultCommand command = FaultCommand::Any;
    std::optional<std::uint8_t> buffer;  // narrow the match to READ/WRITE BUFFER with these fields
    std::optional<std::uint8_t> mode;
    std::optional<std::uint32_t> offset;
    std::uint32_t skip = 0;
    std::optional<std::uint32_t> count;
    FaultKind kind = FaultKind::Status;
    SenseTriple sense;              // FaultKind::Sense
    std::uint32_t shortLength = 0;  // FaultKind::Short: bytes moved
};

struct DriveAddress {
    std::uint8_t port = 1;
    std::uint8_t path = 0;
    std::uint8_t target = 0;
    std::uint8_t lun = 0;
};

// What the drive's host adapter reports it can carry in one command.
struct AdapterLimits {
    std::uint32_t maxTransfer = 0x10000;  // bytes
    std::uint32_t maxPages = 17;          // physical pages of one transfer
    std::uint32_t alignmentMask = 1;      // a buffer's address ANDed with it must be zero
};

// Byte fields hold exactly their length: vendor 8, product 16, revision 4, the information
// block's fields 8.
struct DriveProfile {
    std::string vendor = "HALVERN ";
    std::string product = "DVD-RW  MRX-270 ";
    std::string revision = "1.20";
    std::uint32_t inquiryLength = protocol::INQUIRY_DATA_SIZE;
    std::string hardwareVersion = "MRX270HW";
    std::string primaryVendor = "Halvern ";
    std::string secondaryVendor = "        ";
    std::uint32_t infoLength = protocol::DRIVE_INFO_SIZE;
    std::uint8_t kernelState = 0;
    bool kernelMode = false;
    DiscState disc = DiscState::None;
    SenseTriple noDiscSense = SENSE_NO_MEDIUM;
    bool unitAttention = true;
    std::uint32_t restartMs = 2500;
    std::uint32_t switchMs = 1500;
    std::uint32_t goneMs = 0;  // 0: the drive never leaves the system when it restarts
    OpenBehaviour open = OpenBehaviour::Ok;
    DriveAddress address;
    AdapterLimits adapter;
    bool commitFails = false;
    std::string committedRevision;  // reported after a commit instead of the image's; empty: none
    std::vector<FaultRule> faults;
    std::string statePath;  // empty: nothing persists; relative paths are taken from the profile's
                            // folder
};

constexpr std::uint32_t MAX_INQUIRY_LENGTH = 255;

// fileName names the profile in messages; relative state paths are resolved against folder.
bool ParseDriveProfile(std::string_view json, const std::string& fileName,
                       const std::string& folder, DriveProfile& profile, std::string& error);

bool LoadDriveProfile(const std::string& path, DriveProfile& profile, std::string& error);

}  // namespace simdrive
