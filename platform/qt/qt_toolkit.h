#pragma once
// The Qt window toolkit, built as a module of its own (velmtool-qt.so beside the program) so that
// a run without a display never loads Qt. The module uses the program's own window layer.

#include <string>

namespace platform {

// The module's file name and the entry it exports.
constexpr const char* kQtModuleFile = "velmtool-qt.so";
constexpr const char* kQtModuleEntry = "VelmInstallQtToolkit";
// The entry: makes the QApplication on the calling (main) thread and installs the Qt backend, whose
// Run keeps Qt on this thread and the user-interface thread on another. On failure returns false
// with one line in error.
using QtModuleEntry = bool (*)(std::string& error);

// In the program: loads the module from the program's folder and calls its entry. On failure
// returns false with one line in error, installing nothing.
bool InstallQtToolkit(std::string& error);

}  // namespace platform

extern "C" bool VelmInstallQtToolkit(std::string& error);
