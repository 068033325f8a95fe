#include "platform/native/sha256.h"

#include "platform/win32/windows_api.h"
// windows.h first: bcrypt.h uses its types.
#include <bcrypt.h>

namespace platform::native {

void Sha256(const std::uint8_t* data, std::size_t size, std::uint8_t (&digest)[kSha256Size]) {
    static const BCRYPT_ALG_HANDLE algorithm = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
        return handle;
    }();
    // The calls every Windows since 7 has; the system keeps the hash object.
    BCRYPT_HASH_HANDLE hash = nullptr;
    BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0);
    BCryptHashData(hash, const_cast<PUCHAR>(data), static_cast<ULONG>(size), 0);
    BCryptFinishHash(hash, digest, kSha256Size, 0);
    BCryptDestroyHash(hash);
}

}  // namespace platform::native
