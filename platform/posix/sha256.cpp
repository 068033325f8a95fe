/*
 * Computes SHA-256 through libgcrypt, in one call or piece by piece. Sha256Hash keeps a gcrypt
 * digest handle in m_context. The constructor opens it, Add feeds it, Finish reads the digest and
 * the destructor closes it.
 */
#include "platform/native/sha256.h"

#include <gcrypt.h>

#include <algorithm>
#include <mutex>

#include "platform/sha256.h"

namespace platform {
namespace {

void SetUpLibrary() {
    // The library must be told its version once before any other call.
    static std::once_flag ready;
    // call_once lets concurrent first callers run the version check exactly once, all waiting
    // until it has finished.
    std::call_once(ready, [] { gcry_check_version(nullptr); });
}

}  // namespace

void native::Sha256(const std::uint8_t* data, std::size_t size,
                    std::uint8_t (&digest)[kSha256Size]) {
    SetUpLibrary();
    gcry_md_hash_buffer(GCRY_MD_SHA256, digest, data, size);
}

Sha256Hash::Sha256Hash() {
    SetUpLibrary();
    gcry_md_hd_t context = nullptr;
    gcry_md_open(&context, GCRY_MD_SHA256, 0);
    m_context = context;
}

Sha256Hash::~Sha256Hash() {
    gcry_md_close(static_cast<gcry_md_hd_t>(m_context));
}

void Sha256Hash::Add(const unsigned char* data, std::size_t size) {
    gcry_md_write(static_cast<gcry_md_hd_t>(m_context), data, size);
}

// Algorithm 0 reads the handle's only algorithm, SHA-256, whose 32-byte result fills digest
// exactly.
void Sha256Hash::Finish(unsigned char (&digest)[32]) {
    const unsigned char* result = gcry_md_read(static_cast<gcry_md_hd_t>(m_context), 0);
    std::copy(result, result + sizeof digest, digest);
}

}  // namespace platform
