#pragma once
// Sample firmware files for the simulated drive: a normal (1 MiB) or kernel (64 KiB) image whose
// header carries the version, hardware version, vendor fields and kind at the offsets the updater
// reads, and a body that depends only on the kind and the version. The defaults fit the
// simulated drive's defaults, so a generated file updates a default drive.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "transport/drive_protocol.h"

namespace tools {

struct FirmwareFileFields {
    std::string version = "1.30";              // 4 bytes
    char kind = protocol::IMAGE_KIND_NORMAL;   // 'N' normal, 'K' kernel (any byte is written)
    std::string hardwareVersion = "MRX270HW";  // 8 bytes
    std::string primaryVendor = "Halvern ";    // up to 8 bytes, padded with blanks
    std::string secondaryVendor = "        ";  // up to 8 bytes, padded with blanks
    std::optional<std::size_t> size =
        std::nullopt;  // bytes in the file; default: the kind's image size
};

// An empty text when the fields can be written, else what is wrong ("version '1.3': expected 4
// characters").
std::string CheckFirmwareFileFields(const FirmwareFileFields& fields);

// The file's bytes; the fields must have passed CheckFirmwareFileFields.
std::vector<std::uint8_t> MakeFirmwareImage(const FirmwareFileFields& fields);

// "Q47AB1CD.130" for version "1.30"; empty when the version is not of the "1.30" form.
std::string NormalFirmwareFileName(const std::string& version);

// The scheme's name for the fields: the normal name, or the kernel file's name that the updater
// derives from it for kind 'K' ("Q47AB0CD.130").
std::string DefaultFirmwareFileName(const FirmwareFileFields& fields);

// Writes the file `name` (empty: DefaultFirmwareFileName) into `directory` and returns its path;
// on failure returns an empty path and sets error to one line naming the file and the fault.
std::string WriteFirmwareFile(const FirmwareFileFields& fields, const std::string& directory,
                              const std::string& name, std::string& error);

}  // namespace tools
