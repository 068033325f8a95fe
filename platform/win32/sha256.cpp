/*
 * Computes SHA-256 through the system's CNG (bcrypt) calls, either in one call or in pieces. One
 * algorithm provider is opened on first use and shared by every hash for the rest of the run, and
 * each hash gets its own object from it. A Sha256Hash holds its object from construction to
 * destruction, and Add takes any number of chunks before Finish.
 */
#include "platform/native/sha256.h"

#include "platform/sha256.h"
#include "platform/win32/windows_api.h"
// windows.h first: bcrypt.h uses its types.
#include <bcrypt.h>

namespace platform {
namespace {

BCRYPT_ALG_HANDLE Algorithm() {
    // Opened on the first call only, once even with concurrent callers under the rules for
    // function-local statics, and never closed.
    static const BCRYPT_ALG_HANDLE algorithm = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
        return handle;
    }();
    return algorithm;
}

}  // namespace

// The calls every Windows since 7 has; the system keeps the hash object.
void native::Sha256(const std::uint8_t* data, std::size_t size,
                    std::uint8_t (&digest)[kSha256Size]) {
    BCRYPT_HASH_HANDLE hash = nullptr;
    BCryptCreateHash(Algorithm(), &hash, nullptr, 0, nullptr, 0, 0);
    BCryptHashData(hash, const_cast<PUCHAR>(data), static_cast<ULONG>(size), 0);
    BCryptFinishHash(hash, digest, kSha256Size, 0);
    BCryptDestroyHash(hash);
}

Sha256Hash::Sha256Hash() {
    BCRYPT_HASH_HANDLE hash = nullptr;
    BCryptCreateHash(Algorithm(), &hash, nullptr, 0, nullptr, 0, 0);
    m_context = hash;
}

Sha256Hash::~Sha256Hash() {
    BCryptDestroyHash(m_context);
}

void Sha256Hash::Add(const unsigned char* data, std::size_t size) {
    BCryptHashData(m_context, const_cast<PUCHAR>(data), static_cast<ULONG>(size), 0);
}

void Sha256Hash::Finish(unsigned char (&digest)[32]) {
    BCryptFinishHash(m_context, digest, sizeof digest, 0);
}

}  // namespace platform
