#include <cstdio>
#include <cstdlib>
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

constexpr int EXIT_BAD_CONFIGURATION = 2;

int Fail(const std::string& line) {
    std::fprintf(stderr, "velmtool: %s\n", line.c_str());
    return EXIT_BAD_CONFIGURATION;
}

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// VELM_UI names the toolkit; unset or empty, the Qt window runs where it is built and a display
// is there, the headless toolkit everywhere else.
bool ChooseToolkit(Toolkit& toolkit, std::string& error) {
    const char* value = std::getenv("VELM_UI");
    const std::string name = value != nullptr ? value : "";
    if (name.empty()) {
        const bool display = IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
        toolkit = VELM_QT_WINDOW && display ? Toolkit::Qt : Toolkit::Headless;
        return true;
    }
    if (name == "headless") {
        toolkit = Toolkit::Headless;
        return true;
    }
    if (name == "qt") {
        if (!VELM_QT_WINDOW) {
            error = "VELM_UI: this velmtool was built without the Qt window (use headless)";
            return false;
        }
        toolkit = Toolkit::Qt;
        return true;
    }
    error = "VELM_UI: unknown toolkit '" + name + "' (use qt or headless)";
    return false;
}

bool InstallToolkit(Toolkit toolkit, std::string& error) {
#if VELM_QT_WINDOW
    if (toolkit == Toolkit::Qt) {
        return platform::InstallQtToolkit(error);
    }
#else
    (void)toolkit;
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

    Toolkit toolkit = Toolkit::Headless;
    if (!ChooseToolkit(toolkit, error) || !InstallToolkit(toolkit, error)) {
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
