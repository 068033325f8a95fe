#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "platform/qt/qt_toolkit.h"

namespace platform {
namespace {

// The window module lies beside the program in a build folder, and in the package's own library
// folder once installed (VELM_QT_MODULE_FROM_PROGRAM, relative to the program's folder).
std::filesystem::path FindQtModule(const std::filesystem::path& programFolder) {
    const std::filesystem::path besideProgram = programFolder / kQtModuleFile;
    const std::filesystem::path installed =
        (programFolder / VELM_QT_MODULE_FROM_PROGRAM / kQtModuleFile).lexically_normal();
    std::error_code failure;
    if (!std::filesystem::exists(besideProgram, failure) &&
        std::filesystem::exists(installed, failure)) {
        return installed;
    }
    return besideProgram;
}

}  // namespace

bool InstallQtToolkit(std::string& error) {
    std::error_code failure;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failure);
    if (failure) {
        error = "VELM_UI: cannot find the program's folder: " + failure.message();
        return false;
    }
    const std::string module = FindQtModule(program.parent_path()).string();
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
