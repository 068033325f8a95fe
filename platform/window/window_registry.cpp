/*
 * Keeps the process-wide set of registered windows and the single installed backend, each in a
 * function-local static built on first use. Registration, removal and the liveness check are plain
 * set operations keyed by the object's address.
 */
#include "platform/window/window_registry.h"

#include <unordered_set>

namespace platform {
namespace {

std::unordered_set<WindowObject*>& LiveWindows() {
    static std::unordered_set<WindowObject*> windows;
    return windows;
}

std::unique_ptr<WindowBackend>& InstalledBackend() {
    static std::unique_ptr<WindowBackend> backend;
    return backend;
}

}  // namespace

// Replacing the backend destroys the one installed before, and passing null uninstalls it, after
// which GetWindowBackend returns null.
void SetWindowBackend(std::unique_ptr<WindowBackend> backend) {
    InstalledBackend() = std::move(backend);
}

WindowBackend* GetWindowBackend() {
    return InstalledBackend().get();
}

namespace ui {

void RegisterWindow(WindowObject* window) {
    LiveWindows().insert(window);
}

void UnregisterWindow(WindowObject* window) {
    LiveWindows().erase(window);
}

// Null is rejected before the lookup. A handle counts as live only between RegisterWindow and
// UnregisterWindow, and registering the same window twice is the same as registering it once.
bool IsLiveWindow(HWND window) {
    return window != nullptr && LiveWindows().count(window) != 0;
}

}  // namespace ui
}  // namespace platform
