#pragma once
// SHA-256 from the system's kept library (libgcrypt on Linux, BCrypt on Windows), never one of
// our own. Implemented once per system (posix/, win32/).

#include <cstddef>
#include <cstdint>

namespace platform::native {

constexpr std::size_t kSha256Size = 32;

// The digest of size bytes at data; allocates nothing once the first call has set the library up.
void Sha256(const std::uint8_t* data, std::size_t size, std::uint8_t (&digest)[kSha256Size]);

}  // namespace platform::native
