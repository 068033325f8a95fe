#include "firmware/firmware_layout.h"

const std::string g_strVendorNames[VENDOR_COUNT] = {
    "Halvern ", "KERA    ", "TOLVEX  ", "ULMOR   ", "VESKA   ",
};

std::optional<int> VendorIndexForLetter(unsigned char letter) {
    // The maker's own edition is 'G'; every other edition is known by its vendor's initial.
    switch (letter) {
        case 'G':
            return 0;
        case 'K':
            return 1;
        case 'T':
            return 2;
        case 'U':
            return 3;
        case 'V':
            return 4;
        default:
            return std::nullopt;
    }
}
