/*
 * Makes the Win32 window backend and installs it only when its work window could be created;
 * otherwise it reports the failure in error.
 */
#include "platform/win32window/win32_toolkit.h"

#include "platform/win32window/win32_backend.h"

namespace platform {

bool InstallWin32Toolkit(std::string& error) {
    auto backend = std::make_unique<win32window::Win32WindowBackend>();
    if (!backend->Usable()) {
        error = "VELM_UI: no window can be made on this desktop (use headless)";
        return false;
    }
    SetWindowBackend(std::move(backend));
    return true;
}

}  // namespace platform
