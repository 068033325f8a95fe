#pragma once
// The one table of handles that files, searches, drives and threads share. A handle is a small
// number (1, 2, ...; the lowest free one), which the device trace shows as "h". Thread-safe.

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "platform/types.h"

namespace platform::handles {

enum class HandleKind { File, Search, Device, Thread };

// What a handle names. The table owns it until the handle is closed; a caller that looked it up
// keeps it alive through its shared_ptr while it works on it.
class HandleObject {
  public:
    explicit HandleObject(HandleKind kind) : kind_(kind) {}
    virtual ~HandleObject() = default;
    HandleKind Kind() const { return kind_; }
    // Called by CloseHandle or FindClose just before the handle leaves the table.
    virtual void OnClose(std::uint32_t /*number*/) {}

  private:
    HandleKind kind_;
};

// Enters object into the table; returns its handle, or null when the table is full.
HANDLE AddHandle(std::shared_ptr<HandleObject> object);

// The object a handle names when it is open and of that kind; null otherwise.
std::shared_ptr<HandleObject> FindHandle(HANDLE handle, HandleKind kind);

template <class T>
std::shared_ptr<T> FindHandleAs(HANDLE handle, HandleKind kind) {
    return std::static_pointer_cast<T>(FindHandle(handle, kind));
}

// Removes an open handle of one of these kinds (calling OnClose); false when there is none.
bool RemoveHandle(HANDLE handle, std::initializer_list<HandleKind> kinds);

// Removes every open handle of that kind without calling OnClose (shut-down of the layer).
void RemoveAllHandles(HandleKind kind);

// The number behind a handle (0 for null and INVALID_HANDLE_VALUE).
std::uint32_t HandleNumber(HANDLE handle);

}  // namespace platform::handles
