#include "platform/qt/qt_toolkit.h"

#include <QApplication>
#include <QGuiApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/qt/qt_backend.h"

namespace {

std::string ProgramFileName() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.filename().string();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool VelmInstallQtToolkit(std::string& error) {
    if (QCoreApplication::instance() != nullptr) {
        error = "VELM_UI: the Qt window is already running";
        return false;
    }
    // The program reads no command line; Qt gets its name only, the name of the program's file
    // as the system knows it, kept for the whole run.
    static int argc = 1;
    static std::string name = ProgramFileName();
    static char* argv[] = {name.data(), nullptr};
    auto application = std::make_unique<QApplication>(argc, argv);
    QGuiApplication::setApplicationDisplayName(QString::fromStdString(name));
    platform::SetWindowBackend(
        std::make_unique<platform::qt::QtWindowBackend>(std::move(application)));
    return true;
}
