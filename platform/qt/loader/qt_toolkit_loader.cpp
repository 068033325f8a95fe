#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "platform/qt/qt_toolkit.h"

namespace platform {

bool InstallQtToolkit(std::string& error) {
    std::error_code failure;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failure);
    if (failure) {
        error = "VELM_UI: cannot find the program's folder: " + failure.message();
        return false;
    }
    const std::string module = (program.parent_path() / kQtModuleFile).string();
    // Kept loaded for the rest of the run: the backend's code lives in it.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = "VELM_UI: cannot load the Qt window " + module + ": " + (why != nullptr ? why : "");
        return false;
    }
    auto entry = reinterpret_cast<QtModuleEntry>(dlsym(handle, kQtModuleEntry));
    if (entry == nullptr) {
        error = "VELM_UI: " + module + " has no entry " + kQtModuleEntry;
        dlclose(handle);
        return false;
    }
    return entry(error);
}

}  // namespace platform
