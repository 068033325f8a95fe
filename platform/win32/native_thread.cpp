#include "platform/native/native_thread.h"

#include <memory>
#include <new>
#include <utility>

#include "platform/win32/windows_api.h"

namespace platform::native {
namespace {

DWORD WINAPI RunBody(void* parameter) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(parameter));
    (*body)();
    return 0;
}

}  // namespace

bool StartDetachedThread(std::function<void()> body) {
    auto* owned = new (std::nothrow) std::function<void()>(std::move(body));
    if (owned == nullptr) {
        return false;
    }
    HANDLE thread = ::CreateThread(nullptr, 0, RunBody, owned, 0, nullptr);
    if (thread == nullptr) {
        delete owned;
        return false;
    }
    // Detached: the thread runs on after its handle is closed, and nobody waits for it.
    ::CloseHandle(thread);
    return true;
}

}  // namespace platform::native
