// Counts every allocation of this test program while the drive answers commands.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "sim_harness.h"
#include "tools/firmware_generator.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};
}  // namespace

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
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
#pragma GCC diagnostic pop

namespace {

TEST(CommandAllocation, AWholeUpdateAllocatesNothing) {
    simtest::Harness h(
        R"({"faults":[{"cmd":"write_buffer","buffer":240,"offset":32768,"count":1,
                       "fail":"04/08/01"}]})");
    auto kernel = tools::MakeFirmwareImage({.kind = 'K'});
    auto normal = tools::MakeFirmwareImage({});
    std::vector<std::uint8_t> buffer(0x8000);
    std::uint8_t cdb[12] = {};

    auto send = [&](std::initializer_list<std::uint8_t> bytes, simdrive::DataDirection direction,
                    const std::uint8_t* data, std::uint32_t length) {
        std::fill(std::begin(cdb), std::end(cdb), 0);
        std::copy(bytes.begin(), bytes.end(), cdb);
        if (data != nullptr) {
            std::copy(data, data + length, buffer.begin());
        }
        simdrive::DriveCommand command{cdb, 12, direction, length ? buffer.data() : nullptr,
                                       length};
        return h.drive->Execute(command);
    };
    auto piece = [&](std::uint8_t id, const std::vector<std::uint8_t>& image,
                     std::uint32_t offset) {
        return send({0x3B, 7, id, static_cast<std::uint8_t>(offset >> 16),
                     static_cast<std::uint8_t>(offset >> 8), 0, 0, 0x80, 0},
                    simdrive::DataDirection::Out, image.data() + offset, 0x8000);
    };
    const std::uint8_t modeSwitch[256] = {'H', 'A', 'L', 'V', 'E', 'R', 'N', ' ',
                                          'M', 'R', 'X', '-', 'K', '9', '1', '0'};

    g_counting = true;
    send({0x00}, simdrive::DataDirection::None, nullptr, 0);
    send({0x00}, simdrive::DataDirection::None, nullptr, 0);
    send({0x12, 0, 0, 0, 96}, simdrive::DataDirection::In, nullptr, 96);
    send({0x3C, 2, 0xF1, 0, 0, 0, 0, 0, 48}, simdrive::DataDirection::In, nullptr, 48);
    send({0x3B, 4, 0xFF, 0, 0, 0, 0, 1, 0}, simdrive::DataDirection::Out, modeSwitch, 256);
    h.now += 3000;
    piece(0xFE, kernel, 0);
    piece(0xFE, kernel, 0x8000);
    h.now += 4000;
    send({0x12, 0, 0, 0, 96}, simdrive::DataDirection::In, nullptr, 96);
    for (std::uint32_t offset = 0; offset < normal.size(); offset += 0x8000) {
        while (piece(0xF0, normal, offset).status != 0) {
        }
    }
    send({0x3B, 4, 0xFF, 0, 0, 0, 0, 1, 0}, simdrive::DataDirection::Out, modeSwitch, 256);
    h.now += 4000;
    send({0x12, 0, 0, 0, 96}, simdrive::DataDirection::In, nullptr, 96);
    g_counting = false;

    EXPECT_EQ(g_allocations, 0);
    EXPECT_EQ(h.drive->ReportedRevision(), "1.30");
}

}  // namespace
