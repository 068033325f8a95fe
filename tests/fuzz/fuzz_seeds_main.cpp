// fuzz-seeds SOURCE OUT: writes each seed of SOURCE into the folder OUT as libFuzzer reads it. A
// seed NAME.hex holds commented hex text and becomes the bytes NAME; any other seed is copied.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/hex_text.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz-seeds SOURCE OUT\n");
        return 2;
    }
    const fs::path source = argv[1];
    const fs::path out = argv[2];
    try {
        fs::create_directories(out);
        for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            const bool hex = entry.path().extension() == ".hex";
            const std::string bytes = hex ? testsupport::HexString(text.str()) : text.str();
            const fs::path target = out / (hex ? entry.path().stem() : entry.path().filename());
            std::ofstream(target, std::ios::binary) << bytes;
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "fuzz-seeds: %s: %s\n", source.c_str(), failure.what());
        return 1;
    }
    return 0;
}
