// The TCMU ring of sim-tcmu: the input is the shared map (mailbox, ring, data) followed by the
// head the kernel moves to next. Whatever the kernel's side holds, the server answers inside the
// map or refuses it, and lets every held command go at the end.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "tools/tcmu_ring.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tools::tcmu::Mailbox;
    std::uint32_t nextHead = 0;
    if (size < sizeof nextHead) {
        return 0;
    }
    size -= sizeof nextHead;
    std::memcpy(&nextHead, data + size, sizeof nextHead);
    // The kernel's map is page-aligned; 8 bytes is what the entries need.
    std::vector<std::uint64_t> storage(size / 8 + 1);
    auto* map = reinterpret_cast<std::uint8_t*>(storage.data());
    std::memcpy(map, data, size);

    simdrive::DriveProfile profile;
    std::string error;
    auto drive = simdrive::SimulatedDrive::Create(profile, fuzzsupport::SteppingClock(), error);
    if (!drive) {
        std::abort();
    }
    tools::tcmu::RingServer server(*drive);
    if (server.Serve(map, size, error) < 0) {
        return 0;
    }
    reinterpret_cast<Mailbox*>(map)->cmdHead = nextHead;
    server.Serve(map, size, error);
    server.ReleaseHeld(map, size);
    if (server.HeldCount() != 0) {
        std::abort();
    }
    return 0;
}
