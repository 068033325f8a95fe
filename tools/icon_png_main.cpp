// icon-png: writes one picture of a .ico file as a PNG file of the given side, for the hicolor
// icon theme.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/icon_png.h"

namespace {

constexpr const char* USAGE = "usage: icon-png ICON.ico SIDE OUTPUT.png   (SIDE 1 to 1024)\n";
constexpr int kLargestOutput = 1024;

int Fail(const std::string& message) {
    std::fprintf(stderr, "icon-png: %s\n", message.c_str());
    // Every failure, including bad usage, exits with status 2.
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    const std::string side = argv[2];
    // At most four digits are allowed before stoi runs, so it cannot overflow. "0000" still fails
    // the lower bound.
    if (side.empty() || side.size() > 4 ||
        side.find_first_not_of("0123456789") != std::string::npos || std::stoi(side) < 1 ||
        std::stoi(side) > kLargestOutput) {
        // At most the first 8 characters of the bad argument are echoed.
        return Fail("side '" + side.substr(0, 8) + "' is not a number from 1 to 1024");
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        return Fail(std::string(argv[1]) + ": cannot be read");
    }
    // Reads the whole file into memory as raw bytes.
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(input)),
                                         std::istreambuf_iterator<char>());
    std::string error;
    const std::vector<iconpng::Picture> images = iconpng::DecodeIco(file, error);
    if (images.empty()) {
        return Fail(std::string(argv[1]) + ": " + error);
    }
    const std::vector<std::uint8_t> png =
        iconpng::EncodePng(iconpng::PictureOfSide(images, std::stoi(side)));
    std::ofstream output(argv[3], std::ios::binary | std::ios::trunc);
    output.write(reinterpret_cast<const char*>(png.data()),
                 static_cast<std::streamsize>(png.size()));
    output.close();
    if (!output) {
        // Removes the partly written output so a failed write leaves no file behind.
        std::remove(argv[3]);
        return Fail(std::string(argv[3]) + ": cannot be written");
    }
    return 0;
}
