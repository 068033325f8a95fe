#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/headless/headless_toolkit.h"
#include "platform/resources.h"
#include "platform/startup.h"
#include "platform/window.h"
#include "resources/resource_table.h"
#include "ui/updater_app.h"

#if defined(VELM_HAVE_QT) && __has_include("platform/qt/qt_toolkit.h")
#include "platform/qt/qt_toolkit.h"
#define VELM_QT_WINDOW 1
#else
#define VELM_QT_WINDOW 0
#endif

namespace {

enum class Toolkit { Qt, Headless };

struct ToolkitChoice {
    Toolkit toolkit = Toolkit::Headless;
    bool byDefault = true;  // not named by VELM_UI
};

constexpr int EXIT_BAD_CONFIGURATION = 2;

int Fail(const std::string& line) {
    std::fprintf(stderr, "velmtool: %s\n", line.c_str());
    return EXIT_BAD_CONFIGURATION;
}

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// A display a window can open on: Qt ends the process when it cannot reach one, so a local X
// display (":N") needs its server's socket and a Wayland display its compositor's socket; a
// remote X display is taken as reachable.
bool DisplayReachable() {
    namespace fs = std::filesystem;
    std::error_code error;
    if (IsSet("WAYLAND_DISPLAY") && IsSet("XDG_RUNTIME_DIR") &&
        fs::exists(fs::path(std::getenv("XDG_RUNTIME_DIR")) / std::getenv("WAYLAND_DISPLAY"),
                   error)) {
        return true;
    }
    if (!IsSet("DISPLAY")) {
        return false;
    }
    const std::string display = std::getenv("DISPLAY");
    if (display[0] != ':') {
        return true;
    }
    const std::string number = display.substr(1, display.find('.') - 1);
    return fs::exists("/tmp/.X11-unix/X" + number, error);
}

// VELM_UI names the toolkit; unset or empty, the Qt window runs where it is built and a display
// can be reached, the headless toolkit everywhere else.
bool ChooseToolkit(ToolkitChoice& choice, std::string& error) {
    const char* value = std::getenv("VELM_UI");
    const std::string name = value != nullptr ? value : "";
    choice.byDefault = name.empty();
    if (name.empty()) {
        choice.toolkit = VELM_QT_WINDOW && DisplayReachable() ? Toolkit::Qt : Toolkit::Headless;
        return true;
    }
    if (name == "headless") {
        choice.toolkit = Toolkit::Headless;
        return true;
    }
    if (name == "qt") {
        if (!VELM_QT_WINDOW) {
            error = "VELM_UI: this velmtool was built without the Qt window (use headless)";
            return false;
        }
        choice.toolkit = Toolkit::Qt;
        return true;
    }
    error = "VELM_UI: unknown toolkit '" + name + "' (use qt or headless)";
    return false;
}

bool InstallToolkit(const ToolkitChoice& choice, std::string& error) {
#if VELM_QT_WINDOW
    if (choice.toolkit == Toolkit::Qt) {
        if (platform::InstallQtToolkit(error)) {
            return true;
        }
        // Only a window that was asked for by name is worth ending the run for.
        if (!choice.byDefault) {
            return false;
        }
        std::fprintf(stderr, "velmtool: %s; running in the terminal\n", error.c_str());
    }
#else
    (void)choice;
#endif
    return platform::InstallHeadlessToolkit(error);
}

}  // namespace

// The command line is ignored: the tool is configured by nothing but its folder and the locale.
int main() {
    std::string error;
    if (!platform::StartPlatform(error)) {
        return Fail(error);
    }
    platform::RegisterResources(ProgramResources());
    for (const std::string& warning : platform::PlatformStartupWarnings()) {
        std::fprintf(stderr, "velmtool: %s\n", warning.c_str());
    }

    ToolkitChoice choice;
    if (!ChooseToolkit(choice, error) || !InstallToolkit(choice, error)) {
        platform::StopPlatform();
        return Fail(error);
    }

    // The application object registered itself during static initialisation.
    if (platform::AfxGetApp() != &theApp) {
        platform::StopPlatform();
        return Fail("the application object is missing");
    }
    const int status = platform::RunApplication();
    platform::StopPlatform();
    return status;
}
