/*
 * Keeps every open handle's object in one vector under one mutex, slot i for handle number i + 1,
 * so a handle is a small integer cast to HANDLE. AddHandle fills the lowest empty slot and
 * FindHandle checks both the slot and the kind. The removals empty slots for reuse and let the
 * objects go outside the lock.
 */
#include "platform/handle_table.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::handles {
namespace {

// Far more than one run needs, and small enough that a number never looks like a pointer.
constexpr std::uint32_t kMaxHandles = 0xFFFF;

std::mutex g_mutex;
std::vector<std::shared_ptr<HandleObject>> g_slots;  // slot i holds handle i + 1

std::uint32_t NumberOf(HANDLE handle) {
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    // Rejects 0 and anything above the table's range, which also turns INVALID_HANDLE_VALUE, all
    // bits set, into 0.
    if (value == 0 || value > kMaxHandles) {
        return 0;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<HandleObject> object) {
    std::lock_guard lock(g_mutex);
    std::size_t slot = 0;
    // A linear search for the lowest empty slot: with slots [A, empty, B], the new object takes
    // slot 1 and handle 2.
    while (slot < g_slots.size() && g_slots[slot]) {
        ++slot;
    }
    // Slots 0 to 0xFFFE give handles 1 to 0xFFFF, the most NumberOf accepts.
    if (slot >= kMaxHandles) {
        return nullptr;
    }
    if (slot == g_slots.size()) {
        g_slots.push_back(std::move(object));
    } else {
        g_slots[slot] = std::move(object);
    }
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(slot + 1));
}

std::shared_ptr<HandleObject> FindHandle(HANDLE handle, HandleKind kind) {
    std::uint32_t number = NumberOf(handle);
    std::lock_guard lock(g_mutex);
    if (number == 0 || number > g_slots.size()) {
        return nullptr;
    }
    const auto& object = g_slots[number - 1];
    // A handle of another kind reads as absent, so a search handle is never returned as a file.
    if (!object || object->Kind() != kind) {
        return nullptr;
    }
    return object;
}

bool RemoveHandle(HANDLE handle, std::initializer_list<HandleKind> kinds) {
    std::uint32_t number = NumberOf(handle);
    std::shared_ptr<HandleObject> object;
    {
        std::lock_guard lock(g_mutex);
        if (number == 0 || number > g_slots.size() || !g_slots[number - 1]) {
            return false;
        }
        HandleKind kind = g_slots[number - 1]->Kind();
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
            return false;
        }
        // Taken out under the lock, so a second close of the same handle finds the slot empty and
        // fails.
        object = std::move(g_slots[number - 1]);
        g_slots[number - 1].reset();
    }
    // Outside the lock: closing may write the trace or wait for a drive.
    object->OnClose(number);
    return true;
}

void RemoveAllHandles(HandleKind kind) {
    std::vector<std::shared_ptr<HandleObject>> removed;
    {
        std::lock_guard lock(g_mutex);
        for (auto& object : g_slots) {
            if (object && object->Kind() == kind) {
                // Moved into removed, whose objects are destroyed only when the function returns,
                // after the lock is released.
                removed.push_back(std::move(object));
                object.reset();
            }
        }
    }
}

std::uint32_t HandleNumber(HANDLE handle) {
    return NumberOf(handle);
}

}  // namespace platform::handles
