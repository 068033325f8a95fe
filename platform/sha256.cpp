/*
 * Renders the finished 32-byte digest as 64 lower-case hex digits, each byte's high nibble before
 * its low one.
 */
#include "platform/sha256.h"

namespace platform {

std::string Sha256Hash::Hex() {
    static constexpr char kDigits[] = "0123456789abcdef";
    unsigned char digest[32];
    Finish(digest);
    std::string hex;
    for (const unsigned char byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

}  // namespace platform
