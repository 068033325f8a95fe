/*
 * Keeps the books for global memory. Every allocated or registered buffer is stored by address in
 * g_buffers and by reference base in g_ranges, and both maps are guarded by one mutex. Each buffer
 * owns a range of references as long as its size, so an address maps to a reference by its offset
 * in the buffer, and a reference maps back with a bounds check. GlobalAlloc and GlobalFree add and
 * forget allocated buffers, RegisterFixedBuffer and UnregisterFixedBuffer do the same for outside
 * memory, and GlobalLock and GlobalUnlock only count.
 */
#include "platform/memory.h"

#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/memory_testing.h"
#include "platform/native/memory_blocks.h"

namespace platform {
namespace {

// References are addresses in a 32-bit space of our own: each known buffer gets a range there,
// starting on a 64 KB boundary; 0 and the first 64 KB are never handed out.
constexpr std::uint64_t kRangeAlign = 0x10000;
constexpr std::uint64_t kSpaceStart = 0x10000;
// One past the largest DWORD, so a range that ends exactly at 2^32 still has every byte nameable.
constexpr std::uint64_t kSpaceEnd = 0x100000000;

struct Buffer {
    std::size_t size;
    DWORD reference;
    bool allocated;  // by GlobalAlloc (else registered)
    // GlobalLock calls minus GlobalUnlock calls; GlobalFree does not look at it.
    int locks;
};

std::mutex g_mutex;
std::map<std::uintptr_t, Buffer> g_buffers;        // by address
std::map<std::uint64_t, std::uintptr_t> g_ranges;  // reference base -> address
// Where the next search starts: just past the range handed out last.
std::uint64_t g_nextBase = kSpaceStart;
// 0 means no failure is injected; otherwise the GlobalAlloc that brings it down to 0 fails.
int g_failCountdown = 0;

std::uint64_t AlignUp(std::uint64_t value) {
    // Rounds up to a multiple of 0x10000: 0x10001 becomes 0x20000, and 0x20000 stays as it is.
    return (value + kRangeAlign - 1) & ~(kRangeAlign - 1);
}

std::uint64_t RangeEnd(std::uint64_t base, std::uintptr_t address) {
    return base + g_buffers.at(address).size;
}

// First free range of size bytes at or after from, before limit; 0 when there is none.
std::uint64_t FindRange(std::uint64_t from, std::uint64_t limit, std::size_t size) {
    std::uint64_t candidate = AlignUp(from);
    auto next = g_ranges.lower_bound(candidate);
    // A range that starts before the candidate may still reach past it. For example, a range at
    // 0x10000 of 0x18000 bytes ends at 0x28000, so candidate 0x20000 moves to 0x30000.
    if (next != g_ranges.begin()) {
        auto previous = std::prev(next);
        std::uint64_t end = RangeEnd(previous->first, previous->second);
        if (end > candidate) {
            candidate = AlignUp(end);
        }
    }
    for (;;) {
        next = g_ranges.lower_bound(candidate);
        std::uint64_t gapEnd = next == g_ranges.end() ? kSpaceEnd : next->first;
        // The limit is checked before the gap, so the search stops once no candidate can fit
        // before limit.
        if (candidate + size > limit) {
            return 0;
        }
        if (candidate + size <= gapEnd) {
            return candidate;
        }
        // The candidate runs into the next range: jump past that range's end, aligned, and try the
        // gap after it.
        candidate = AlignUp(RangeEnd(next->first, next->second));
    }
}

// Gives a new buffer its range, going round the space so that a freed reference is not reused
// at once; returns false when the space is full.
bool AssignRange(std::uintptr_t address, std::size_t size) {
    // Searching from g_nextBase first and only then from the start goes round the space, so
    // recently freed ranges are taken last.
    std::uint64_t base = FindRange(g_nextBase, kSpaceEnd, size);
    if (base == 0) {
        base = FindRange(kSpaceStart, kSpaceEnd, size);
    }
    if (base == 0) {
        return false;
    }
    g_buffers.at(address).reference = static_cast<DWORD>(base);
    g_ranges.emplace(base, address);
    g_nextBase = base + size;
    return true;
}

void Forget(std::map<std::uintptr_t, Buffer>::iterator buffer) {
    g_ranges.erase(buffer->second.reference);
    g_buffers.erase(buffer);
}

// The buffer holding address, or end.
std::map<std::uintptr_t, Buffer>::iterator BufferHolding(std::uintptr_t address) {
    auto after = g_buffers.upper_bound(address);
    if (after == g_buffers.begin()) {
        return g_buffers.end();
    }
    auto candidate = std::prev(after);
    if (address - candidate->first < candidate->second.size) {
        return candidate;
    }
    return g_buffers.end();
}

bool AddBuffer(std::uintptr_t address, std::size_t size, bool allocated) {
    // The entry must exist before AssignRange, which writes its reference through g_buffers.at;
    // reference 0 only holds the place until then.
    g_buffers[address] = Buffer{size, 0, allocated, 0};
    if (!AssignRange(address, size)) {
        g_buffers.erase(address);
        return false;
    }
    return true;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, std::size_t dwBytes) {
    std::lock_guard lock(g_mutex);
    // With n = 2, the first call counts down to 1 and allocates, and the second counts to 0 and
    // fails. The count then stays 0, so later calls succeed.
    if (g_failCountdown > 0 && --g_failCountdown == 0) {
        return nullptr;
    }
    // A buffer that no reference could name would be useless to a request.
    std::size_t size = dwBytes == 0 ? 1 : dwBytes;
    // A buffer larger than the whole reference space could never get a range.
    if (size > kSpaceEnd - kSpaceStart) {
        return nullptr;
    }
    void* memory = native::AllocateBlock(size, (uFlags & GMEM_ZEROINIT) != 0);
    if (memory == nullptr) {
        return nullptr;
    }
    // When no range is free the block goes back to the system, so nothing is kept that no
    // reference could name.
    if (!AddBuffer(reinterpret_cast<std::uintptr_t>(memory), size, true)) {
        native::FreeBlock(memory);
        return nullptr;
    }
    return memory;
}

void* GlobalLock(HGLOBAL hMem) {
    std::lock_guard lock(g_mutex);
    auto buffer = g_buffers.find(reinterpret_cast<std::uintptr_t>(hMem));
    if (buffer == g_buffers.end() || !buffer->second.allocated) {
        return nullptr;
    }
    ++buffer->second.locks;
    return hMem;
}

BOOL GlobalUnlock(HGLOBAL hMem) {
    std::lock_guard lock(g_mutex);
    auto buffer = g_buffers.find(reinterpret_cast<std::uintptr_t>(hMem));
    if (buffer == g_buffers.end() || !buffer->second.allocated || buffer->second.locks == 0) {
        return FALSE;
    }
    // Returns TRUE while locks remain and FALSE once the count reaches 0, which is the same result
    // as for an unknown handle.
    return --buffer->second.locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
    std::lock_guard lock(g_mutex);
    auto buffer = g_buffers.find(reinterpret_cast<std::uintptr_t>(hMem));
    // Registered buffers and unknown addresses are not freed; handing hMem back tells the caller
    // so.
    if (buffer == g_buffers.end() || !buffer->second.allocated) {
        return hMem;
    }
    Forget(buffer);
    native::FreeBlock(hMem);
    return nullptr;
}

void RegisterFixedBuffer(void* address, std::size_t size) {
    if (address == nullptr || size == 0) {
        return;
    }
    std::lock_guard lock(g_mutex);
    auto key = reinterpret_cast<std::uintptr_t>(address);
    auto existing = g_buffers.find(key);
    // Registering again at the same address replaces the entry with the new size and a new range.
    // An allocated buffer at that address is left as it is.
    if (existing != g_buffers.end()) {
        if (existing->second.allocated) {
            return;
        }
        Forget(existing);
    }
    // If no range is free, the buffer stays unknown and BufferReference gives 0 for it.
    AddBuffer(key, size, false);
}

void UnregisterFixedBuffer(void* address) {
    std::lock_guard lock(g_mutex);
    auto buffer = g_buffers.find(reinterpret_cast<std::uintptr_t>(address));
    if (buffer != g_buffers.end() && !buffer->second.allocated) {
        Forget(buffer);
    }
}

DWORD BufferReference(const void* address) {
    std::lock_guard lock(g_mutex);
    auto key = reinterpret_cast<std::uintptr_t>(address);
    // Works for any address inside a buffer, not only its start: the buffer's address + 10 gives
    // its reference + 10.
    auto buffer = BufferHolding(key);
    if (buffer == g_buffers.end()) {
        return 0;
    }
    return static_cast<DWORD>(buffer->second.reference + (key - buffer->first));
}

bool ResolveBufferReference(DWORD reference, std::size_t length, void*& address) {
    if (reference == 0) {
        address = nullptr;
        return length == 0;
    }
    std::lock_guard lock(g_mutex);
    // The range with the greatest base not above reference is the only one that can hold it.
    auto after = g_ranges.upper_bound(reference);
    if (after == g_ranges.begin()) {
        return false;
    }
    auto range = std::prev(after);
    const Buffer& buffer = g_buffers.at(range->second);
    std::uint64_t offset = reference - range->first;
    // For a 100-byte buffer, base+90 with length 10 passes and length 11 fails. Comparing against
    // size - offset keeps offset + length from overflowing.
    if (offset >= buffer.size || length > buffer.size - offset) {
        return false;
    }
    address = reinterpret_cast<void*>(range->second + offset);
    return true;
}

namespace testing {
void FailNthGlobalAlloc(int n) {
    std::lock_guard lock(g_mutex);
    // A negative n switches failures off, the same as 0.
    g_failCountdown = n > 0 ? n : 0;
}
}  // namespace testing

}  // namespace platform
