/*
 * Checks the global-memory layer and the buffer references it hands out. GlobalAlloc blocks come
 * zero-filled, lock to an address and free once, and FailNthGlobalAlloc makes one chosen
 * allocation fail. BufferReference turns an address inside an allocated or registered fixed buffer
 * into a nonzero DWORD. ResolveBufferReference turns a reference and length back into an address
 * only when the whole range lies inside a live buffer.
 */
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/memory_testing.h"

namespace {

using namespace platform;

TEST(GlobalMemoryTest, ZeroFilledLockedAndFreedOnce) {
    HGLOBAL memory = GlobalAlloc(GMEM_ZEROINIT, 0x50000);
    ASSERT_NE(memory, nullptr);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(memory));
    ASSERT_NE(bytes, nullptr);
    for (std::size_t i = 0; i < 0x50000; ++i) {
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    }
    GlobalUnlock(memory);
    // GlobalFree returns null on success and hands the handle back when it is not a live
    // allocation, so the second free fails.
    EXPECT_EQ(GlobalFree(memory), nullptr);
    EXPECT_EQ(GlobalFree(memory), memory) << "no longer a live allocation";
    EXPECT_EQ(GlobalLock(memory), nullptr);
}

TEST(GlobalMemoryTest, TheNthAllocationFails) {
    // 2 makes the second of the next three allocations fail; the 0 at the end turns failing off so
    // later tests are not hit.
    platform::testing::FailNthGlobalAlloc(2);
    HGLOBAL first = GlobalAlloc(GMEM_ZEROINIT, 16);
    HGLOBAL second = GlobalAlloc(GMEM_ZEROINIT, 16);
    HGLOBAL third = GlobalAlloc(GMEM_ZEROINIT, 16);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr) << "only the n-th fails";
    GlobalFree(first);
    GlobalFree(third);
    platform::testing::FailNthGlobalAlloc(0);
}

TEST(BufferReferenceTest, ResolvesInsideKnownBuffersOnly) {
    HGLOBAL memory = GlobalAlloc(GMEM_ZEROINIT, 0x8000);
    auto* allocated = static_cast<unsigned char*>(GlobalLock(memory));
    static unsigned char fixed[96];
    RegisterFixedBuffer(fixed, sizeof fixed);
    // Neither allocated nor registered, so it has no reference.
    unsigned char stranger[16];

    DWORD allocatedRef = BufferReference(allocated);
    DWORD fixedRef = BufferReference(fixed);
    ASSERT_NE(allocatedRef, 0u);
    ASSERT_NE(fixedRef, 0u);
    // References keep offsets: 0x100 bytes into the buffer is the reference plus 0x100.
    EXPECT_EQ(BufferReference(allocated + 0x100), allocatedRef + 0x100);
    EXPECT_EQ(BufferReference(stranger), 0u);
    EXPECT_EQ(BufferReference(allocated + 0x8000), 0u) << "one past the end is outside";

    struct Case {
        const char* name;
        DWORD reference;
        std::size_t length;
        bool resolves;
        void* address;
    };
    // A range resolves when it ends at the buffer's end or before. 0x7000 + 0x1000 reaches exactly
    // 0x8000 and resolves; one byte more does not. Reference 0 gives null, and only with length 0.
    const Case cases[] = {
        {"whole allocated buffer", allocatedRef, 0x8000, true, allocated},
        {"inside, to the end", allocatedRef + 0x7000, 0x1000, true, allocated + 0x7000},
        {"one byte too long", allocatedRef + 0x7000, 0x1001, false, nullptr},
        {"overlong from the start", allocatedRef, 0x50000, false, nullptr},
        {"registered fixed buffer", fixedRef, 96, true, fixed},
        {"past the fixed buffer", fixedRef, 97, false, nullptr},
        {"zero with no length is null", 0, 0, true, nullptr},
        {"zero with a length", 0, 1, false, nullptr},
        {"unknown reference", 0xDEADBEEF, 1, false, nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // address starts at a non-null marker, so the null row proves the call wrote it.
        void* address = reinterpret_cast<void*>(1);
        EXPECT_EQ(ResolveBufferReference(row.reference, row.length, address), row.resolves);
        if (row.resolves) {
            EXPECT_EQ(address, row.address);
        }
    }

    GlobalUnlock(memory);
    GlobalFree(memory);
    void* address = nullptr;
    // Once freed, the buffer's reference no longer resolves.
    EXPECT_FALSE(ResolveBufferReference(allocatedRef, 1, address)) << "a freed buffer";
}

TEST(BufferReferenceTest, AFreedReferenceIsNotHandedOutAgainAtOnce) {
    HGLOBAL first = GlobalAlloc(GMEM_ZEROINIT, 512);
    // Given the handle itself rather than a locked address.
    DWORD firstRef = BufferReference(first);
    GlobalFree(first);
    HGLOBAL second = GlobalAlloc(GMEM_ZEROINIT, 512);
    // A same-sized block allocated straight after the free gets a different reference, so the
    // stale one cannot reach it.
    EXPECT_NE(BufferReference(second), firstRef);
    void* address = nullptr;
    EXPECT_FALSE(ResolveBufferReference(firstRef, 1, address));
    GlobalFree(second);
}

// A registered buffer is forgotten by its own address only; an allocated one is never touched.
TEST(BufferReferenceTest, UnregisteringForgetsAFixedBufferOnly) {
    static unsigned char fixed[96];
    RegisterFixedBuffer(fixed, sizeof fixed);
    const DWORD fixedRef = BufferReference(fixed);
    ASSERT_NE(fixedRef, 0u);
    HGLOBAL memory = GlobalAlloc(GMEM_ZEROINIT, 64);
    const DWORD allocatedRef = BufferReference(memory);

    UnregisterFixedBuffer(fixed + 1);  // inside, but not the buffer's own address
    EXPECT_EQ(BufferReference(fixed), fixedRef);
    UnregisterFixedBuffer(memory);
    // Passing an allocation to UnregisterFixedBuffer leaves its reference as it was.
    EXPECT_EQ(BufferReference(memory), allocatedRef);

    UnregisterFixedBuffer(fixed);
    void* address = nullptr;
    EXPECT_EQ(BufferReference(fixed), 0u);
    EXPECT_FALSE(ResolveBufferReference(fixedRef, 1, address));
    UnregisterFixedBuffer(fixed);  // twice: nothing left to forget

    // Registering again after removal gives a nonzero reference; whether it equals the old one is
    // not checked.
    RegisterFixedBuffer(fixed, sizeof fixed);
    EXPECT_NE(BufferReference(fixed), 0u) << "registered again";
    UnregisterFixedBuffer(fixed);
    GlobalFree(memory);
}

}  // namespace
