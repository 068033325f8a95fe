#include "platform/qt/qt_toolkit.h"

#include <QApplication>
#include <QGuiApplication>
#include <memory>

#include "platform/qt/qt_backend.h"

extern "C" __attribute__((visibility("default"))) bool VelmInstallQtToolkit(std::string& error) {
    if (QCoreApplication::instance() != nullptr) {
        error = "VELM_UI: the Qt window is already running";
        return false;
    }
    // The program reads no command line; Qt gets its name only, kept for the whole run.
    static int argc = 1;
    static char name[] = "velmtool";
    static char* argv[] = {name, nullptr};
    auto application = std::make_unique<QApplication>(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("velmtool"));
    platform::SetWindowBackend(
        std::make_unique<platform::qt::QtWindowBackend>(std::move(application)));
    return true;
}
