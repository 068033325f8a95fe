#pragma once
// A SHA-256 taken over data given in parts (a file read piece by piece), from the system's kept
// library, as platform/native/sha256.h takes one of a single block.

#include <cstddef>
#include <string>

namespace platform {

class Sha256Hash {
  public:
    Sha256Hash();
    ~Sha256Hash();
    Sha256Hash(const Sha256Hash&) = delete;
    Sha256Hash& operator=(const Sha256Hash&) = delete;

    void Add(const unsigned char* data, std::size_t size);
    // The digest of all that was added, as 64 lower-case hex digits; nothing is added after it.
    std::string Hex();

  private:
    // Implemented once per system (posix/, win32/), beside the single-block digest.
    void Finish(unsigned char (&digest)[32]);

    void* m_context = nullptr;  // the library's running hash
};

}  // namespace platform
