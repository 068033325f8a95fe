// make-firmware: writes a sample firmware file for the simulated drive and prints its path.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/firmware_generator.h"

namespace {

constexpr const char* USAGE =
    "usage: make-firmware --version 1.30 [--kind N|K] [--hardware HW] [--primary VENDOR]\n"
    "                     [--secondary VENDOR] [--name FILE] [--size BYTES] [--dir DIR]\n";

int Fail(const std::string& message) {
    // Prints the message, then the usage, to stderr.
    std::fprintf(stderr, "make-firmware: %s\n%s", message.c_str(), USAGE);
    return 2;
}

bool ParseSize(const std::string& text, std::size_t& size) {
    // At most ten digits are allowed, so strtoull cannot overflow. The parsed value must then be
    // at most 64 MiB, 67108864 bytes.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 10) {
        return false;
    }
    size = static_cast<std::size_t>(std::strtoull(text.c_str(), nullptr, 10));
    return size <= 64u * 1024 * 1024;
}

}  // namespace

int main(int argc, char** argv) {
    tools::FirmwareFileFields fields;
    std::string name;
    // The default "." makes the printed path "./" plus the file name.
    std::string directory = ".";
    bool versionGiven = false;
    // Every option except help consumes the next argument as its value. A repeated option keeps
    // its last value.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Help prints usage to stdout and exits 0, but only if no earlier option has already
        // failed.
        if (option == "--help" || option == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            return Fail("option '" + option + "' needs a value");
        }
        // The value is taken even when it looks like an option: "--name --dir" sets the name to
        // "--dir".
        const std::string value = argv[++i];
        if (option == "--version") {
            fields.version = value;
            versionGiven = true;
        } else if (option == "--kind") {
            if (value != "N" && value != "K") {
                return Fail("--kind '" + value + "': use N or K");
            }
            fields.kind = value[0];
        } else if (option == "--hardware") {
            fields.hardwareVersion = value;
        } else if (option == "--primary") {
            fields.primaryVendor = value;
        } else if (option == "--secondary") {
            fields.secondaryVendor = value;
        } else if (option == "--name") {
            name = value;
        } else if (option == "--dir") {
            directory = value;
        } else if (option == "--size") {
            std::size_t size = 0;
            if (!ParseSize(value, size)) {
                return Fail("--size '" + value + "': expected a byte count up to 67108864");
            }
            fields.size = size;
        } else {
            return Fail("unknown option '" + option + "'");
        }
    }
    // The version has a default, but the tool still requires it to be given explicitly.
    if (!versionGiven) {
        return Fail("--version is required");
    }
    std::string error;
    const std::string path = tools::WriteFirmwareFile(fields, directory, name, error);
    if (path.empty()) {
        return Fail(error);
    }
    // Only the path goes to stdout, so a caller can capture it.
    std::printf("%s\n", path.c_str());
    return 0;
}
