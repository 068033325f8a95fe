// Counts every allocation of this test program while the drive answers commands.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim_harness.h"
#include "tests/support/program_run.h"
#include "tools/firmware_generator.h"

namespace {
// Set only around the commands under test, so setup and the test framework's own allocations are
// not counted; atomic because operator new may run on any thread.
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};
}  // namespace

// Replaces the global operator new for the whole test program. A zero-size request asks malloc for
// one byte so a non-null pointer still comes back, and a failed malloc throws bad_alloc.
void* operator new(std::size_t size) {
    if (g_counting) {
        ++g_allocations;
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

// Both replaced, so that new and delete agree under every allocator (sanitizers included).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept {
    // Memory comes from malloc in the replaced new, so it goes back through free.
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
#pragma GCC diagnostic pop

namespace {

// The commands that allocated while counting, named as the test sends them; fixed room, so that
// keeping them allocates nothing.
struct AllocatingCommands {
    // Holds only pointers to string literals in fixed room, so recording a name never allocates;
    // names past the eighth are dropped.
    std::array<const char*, 8> names{};
    std::size_t count = 0;
};

struct AllocationCase {
    const char* name;
    bool stateFile;
    // Names of the commands expected to allocate, in the order they are sent.
    std::vector<std::string> allocating;
};

class CommandAllocation : public testing::TestWithParam<AllocationCase> {};

// A whole kernel update with one failed piece. The state file is written, through JSON and a
// temporary file, at the two restarts that change what the drive keeps: those two allocate.
TEST_P(CommandAllocation, AWholeUpdateAllocatesOnlyToKeepItsState) {
    // The state file, when a case uses one, is written inside this folder.
    const testsupport::TempFolder folder("command_allocation");
    // One fault: a write buffer to buffer 240 (0xF0) at offset 32768 fails once with sense
    // 04/08/01, so the retry loop below must run.
    nlohmann::json profile = nlohmann::json::parse(
        R"({"faults":[{"cmd":"write_buffer","buffer":240,"offset":32768,"count":1,
                       "fail":"04/08/01"}]})");
    if (GetParam().stateFile) {
        profile["state"] = (folder.Path() / "drive.state").string();
    }
    simtest::Harness h(profile.dump());
    auto kernel = tools::MakeFirmwareImage({.kind = 'K'});
    auto normal = tools::MakeFirmwareImage({});
    // Buffer and block are made before counting starts and reused by every send.
    std::vector<std::uint8_t> buffer(0x8000);
    std::uint8_t cdb[12] = {};
    AllocatingCommands allocating;

    auto send = [&](const char* name, std::initializer_list<std::uint8_t> bytes,
                    simdrive::DataDirection direction, const std::uint8_t* data,
                    std::uint32_t length) {
        // Clearing first keeps every byte after the given ones zero in the 12-byte block.
        std::fill(std::begin(cdb), std::end(cdb), 0);
        std::copy(bytes.begin(), bytes.end(), cdb);
        if (data != nullptr) {
            std::copy(data, data + length, buffer.begin());
        }
        // A zero length passes no data pointer.
        simdrive::DriveCommand command{cdb, 12, direction, length ? buffer.data() : nullptr,
                                       length};
        // Only Execute lies between the two readings; copying into the buffer happens before it.
        const int before = g_allocations;
        const simdrive::DriveAnswer answer = h.drive->Execute(command);
        if (g_allocations != before && allocating.count < allocating.names.size()) {
            allocating.names[allocating.count++] = name;
        }
        return answer;
    };
    auto piece = [&](const char* name, std::uint8_t id, const std::vector<std::uint8_t>& image,
                     std::uint32_t offset) {
        // WRITE BUFFER mode 7; bytes 3 and 4 carry offset bits 16-23 and 8-15 with byte 5 left
        // zero, and bytes 6-8 give the length 0x008000.
        return send(name,
                    {0x3B, 7, id, static_cast<std::uint8_t>(offset >> 16),
                     static_cast<std::uint8_t>(offset >> 8), 0, 0, 0x80, 0},
                    simdrive::DataDirection::Out, image.data() + offset, 0x8000);
    };
    // The signature fills the first 16 of the 256 bytes; the rest stay zero.
    const std::uint8_t modeSwitch[256] = {'H', 'A', 'L', 'V', 'E', 'R', 'N', ' ',
                                          'M', 'R', 'X', '-', 'K', '9', '1', '0'};
    // One failure is injected; a piece still failing after a few tries would never succeed.
    constexpr int kTries = 3;
    bool stuck = false;

    g_counting = true;
    send("test unit ready", {0x00}, simdrive::DataDirection::None, nullptr, 0);
    send("test unit ready", {0x00}, simdrive::DataDirection::None, nullptr, 0);
    send("inquiry", {0x12, 0, 0, 0, 96}, simdrive::DataDirection::In, nullptr, 96);
    send("information block", {0x3C, 2, 0xF1, 0, 0, 0, 0, 0, 48}, simdrive::DataDirection::In,
         nullptr, 48);
    send("mode switch", {0x3B, 4, 0xFF, 0, 0, 0, 0, 1, 0}, simdrive::DataDirection::Out, modeSwitch,
         256);
    // The harness clock is moved on before the drive is addressed again after the mode switch.
    h.now += 3000;
    piece("first kernel piece", 0xFE, kernel, 0);
    piece("last kernel piece", 0xFE, kernel, 0x8000);
    h.now += 4000;
    send("inquiry", {0x12, 0, 0, 0, 96}, simdrive::DataDirection::In, nullptr, 96);
    // Each piece gets at most kTries attempts: tries starts at 1 and grows on each failure, so the
    // third failure makes it 4 and sets stuck, which also ends the outer loop.
    for (std::uint32_t offset = 0; offset < normal.size() && !stuck; offset += 0x8000) {
        int tries = 1;
        while (!stuck && piece("normal piece", 0xF0, normal, offset).status != 0) {
            stuck = ++tries > kTries;
        }
    }
    send("final mode switch", {0x3B, 4, 0xFF, 0, 0, 0, 0, 1, 0}, simdrive::DataDirection::Out,
         modeSwitch, 256);
    h.now += 4000;
    send("inquiry", {0x12, 0, 0, 0, 96}, simdrive::DataDirection::In, nullptr, 96);
    g_counting = false;

    // Checked after counting stops, so building the failure message is not counted.
    ASSERT_FALSE(stuck) << "a normal piece failed " << kTries << " times";
    EXPECT_EQ(std::vector<std::string>(allocating.names.begin(),
                                       allocating.names.begin() + allocating.count),
              GetParam().allocating);
    // The update must end with the drive reporting revision 1.30 and no state error left.
    EXPECT_EQ(h.drive->ReportedRevision(), "1.30");
    EXPECT_EQ(h.drive->TakeStateError(), "");
}

// Without a state file no command allocates; with one, exactly the two named commands do.
const AllocationCase kAllocationCases[] = {
    {"NoStateFile", false, {}},
    {"StateFile", true, {"last kernel piece", "final mode switch"}},
};

INSTANTIATE_TEST_SUITE_P(Table, CommandAllocation, testing::ValuesIn(kAllocationCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
