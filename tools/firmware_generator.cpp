/*
 * Builds sample firmware images and writes them to disk. CheckFirmwareFileFields validates the
 * lengths of the header fields. MakeFirmwareImage then fills everything after the header with a
 * pseudo-random byte stream seeded from the kind and version, and copies the header fields over
 * the start. WriteFirmwareFile runs the steps in order: check, choose a name, build, write. The
 * name is the one given, or else one built from the version by filling the wildcards of the
 * normal-file pattern, passed through MakeKernelFilePath for kernel images. Each step's first
 * failure becomes the single error line.
 */
#include "tools/firmware_generator.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "firmware/firmware_naming.h"
#include "transport/drive_protocol.h"

namespace tools {
namespace {

std::string PadWithBlanks(const std::string& text) {
    std::string padded = text;
    // resize keeps shorter text and appends blanks up to VENDOR_FIELD_SIZE, and it cuts longer
    // text. Checked fields are never longer.
    padded.resize(protocol::VENDOR_FIELD_SIZE, ' ');
    return padded;
}

// Returns an empty string when the value fits. An exact field must have exactly `length`
// characters, and a padded field may also have fewer. A version "1.3" against a length of 4 gives
// "version '1.3': expected 4 characters".
std::string CheckLength(const char* field, const std::string& value, std::size_t length,
                        bool padded) {
    if (value.size() == length || (padded && value.size() < length)) {
        return {};
    }
    return std::string(field) + " '" + value + "': expected " + (padded ? "at most " : "") +
           std::to_string(length) + " characters";
}

// The body's starting state is a hash of the kind and version, so that two versions never share
// a body; never 0, which the body's generator would keep at 0.
std::uint32_t BodyHash(const FirmwareFileFields& fields) {
    std::uint32_t hash = 2166136261u;
    // Each byte is XORed into the hash, which is then multiplied by the constant, wrapping modulo
    // 2^32.
    auto mix = [&hash](unsigned char byte) { hash = (hash ^ byte) * 16777619u; };
    mix(static_cast<unsigned char>(fields.kind));
    for (char c : fields.version) {
        mix(static_cast<unsigned char>(c));
    }
    return hash == 0 ? 1 : hash;
}

void PutField(std::vector<std::uint8_t>& image, std::size_t offset, const std::string& value) {
    // Stops at whichever ends first, the value or the image.
    for (std::size_t i = 0; i < value.size() && offset + i < image.size(); ++i) {
        image[offset + i] = static_cast<std::uint8_t>(value[i]);
    }
}

}  // namespace

std::string CheckFirmwareFileFields(const FirmwareFileFields& fields) {
    // All four checks are computed, but only the first fault in the order version, hardware,
    // primary, secondary is reported.
    for (const std::string& fault :
         {CheckLength("version", fields.version, protocol::HEADER_VERSION_SIZE, false),
          CheckLength("hardware", fields.hardwareVersion, protocol::HARDWARE_VERSION_SIZE, false),
          CheckLength("primary", fields.primaryVendor, protocol::VENDOR_FIELD_SIZE, true),
          CheckLength("secondary", fields.secondaryVendor, protocol::VENDOR_FIELD_SIZE, true)}) {
        if (!fault.empty()) {
            return fault;
        }
    }
    return {};
}

std::vector<std::uint8_t> MakeFirmwareImage(const FirmwareFileFields& fields) {
    const std::size_t imageSize =
        static_cast<unsigned char>(fields.kind) == protocol::IMAGE_KIND_KERNEL
            ? protocol::KERNEL_IMAGE_SIZE
            : protocol::NORMAL_IMAGE_SIZE;
    // The image is allocated at the full size of its kind even when `size` asks for fewer bytes,
    // so every header offset is in range while the fields are written. The final resize trims it.
    // For example, size 100 builds a whole image and keeps its first 100 bytes.
    std::vector<std::uint8_t> image(std::max(imageSize, fields.size.value_or(imageSize)), 0);
    std::uint32_t state = BodyHash(fields);
    // The header area stays zero apart from the fields written below. Each step shifts and XORs
    // the 32-bit state by 13, 17 and 5 and stores its low byte. The same kind and version
    // therefore always give the same body.
    for (std::size_t i = protocol::FIRMWARE_HEADER_SIZE; i < image.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        image[i] = static_cast<std::uint8_t>(state);
    }
    PutField(image, protocol::HEADER_VERSION_OFFSET, fields.version);
    PutField(image, protocol::HEADER_HARDWARE_VERSION_OFFSET, fields.hardwareVersion);
    PutField(image, protocol::HEADER_PRIMARY_VENDOR_OFFSET, PadWithBlanks(fields.primaryVendor));
    PutField(image, protocol::HEADER_SECONDARY_VENDOR_OFFSET,
             PadWithBlanks(fields.secondaryVendor));
    image[protocol::HEADER_IMAGE_KIND_OFFSET] = static_cast<std::uint8_t>(fields.kind);
    // When `size` is larger than the kind's size, the vector already has that length. When it is
    // smaller, this cuts off the tail and possibly header fields too.
    image.resize(fields.size.value_or(imageSize));
    return image;
}

std::string NormalFirmwareFileName(const std::string& version) {
    // Accepts exactly digit, '.', digit, digit. "1.30" passes, while "1.3" and "10.3" fail.
    const bool digits = version.size() == 4 && version[1] == '.' &&
                        std::isdigit(static_cast<unsigned char>(version[0])) &&
                        std::isdigit(static_cast<unsigned char>(version[2])) &&
                        std::isdigit(static_cast<unsigned char>(version[3]));
    if (!digits) {
        return {};
    }
    // The pattern's wildcards in turn: "Q47??1*.*" gives "Q47AB1CD.130".
    const std::string fillers[] = {"A", "B", "CD", {version[0], version[2], version[3]}};
    std::size_t next = 0;
    std::string name;
    for (char c : std::string_view(protocol::NORMAL_FILE_PATTERN)) {
        // Once all four fillers are used, any further '?' or '*' is copied into the name
        // unchanged.
        const bool wildcard = (c == '?' || c == '*') && next < std::size(fillers);
        name += wildcard ? fillers[next++] : std::string(1, c);
    }
    return name;
}

std::string DefaultFirmwareFileName(const FirmwareFileFields& fields) {
    const std::string normal = NormalFirmwareFileName(fields.version);
    if (static_cast<unsigned char>(fields.kind) == protocol::IMAGE_KIND_KERNEL) {
        return MakeKernelFilePath(normal);
    }
    return normal;
}

std::string WriteFirmwareFile(const FirmwareFileFields& fields, const std::string& directory,
                              const std::string& name, std::string& error) {
    // The fields are validated before any name or file is touched, so bad fields never create a
    // file.
    if (std::string fault = CheckFirmwareFileFields(fields); !fault.empty()) {
        error = fault;
        return {};
    }
    const std::string fileName = name.empty() ? DefaultFirmwareFileName(fields) : name;
    // Empty only when no name was given and the version is not of the digit-dot-digit-digit form.
    if (fileName.empty()) {
        error = "version '" + fields.version + "' is not of the form 1.30: give a file name";
        return {};
    }
    // A trailing slash is not doubled, and an empty directory leaves the bare file name.
    const std::string path = directory.empty() || directory.back() == '/'
                                 ? directory + fileName
                                 : directory + "/" + fileName;
    const std::vector<std::uint8_t> image = MakeFirmwareImage(fields);
    // trunc replaces an existing file of the same name.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        // errno is still the value set by the failed open.
        error = path + ": cannot create (" + std::strerror(errno) + ")";
        return {};
    }
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    out.close();
    // close flushes the buffered bytes, so a write error may only show after it.
    if (!out) {
        error = path + ": cannot write";
        return {};
    }
    return path;
}

}  // namespace tools
