#include "platform/native/sha256.h"

#include <gcrypt.h>

#include <mutex>

namespace platform::native {

void Sha256(const std::uint8_t* data, std::size_t size, std::uint8_t (&digest)[kSha256Size]) {
    // The library must be told its version once before any other call.
    static std::once_flag ready;
    std::call_once(ready, [] { gcry_check_version(nullptr); });
    gcry_md_hash_buffer(GCRY_MD_SHA256, digest, data, size);
}

}  // namespace platform::native
