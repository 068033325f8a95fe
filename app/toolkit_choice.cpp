#include "app/toolkit_choice.h"

#include <cstdlib>

#include "base/short_quote.h"

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

// Qt ends the process when it cannot reach a display, so a local X display (":N") needs its
// server's socket and a Wayland display its compositor's socket; a remote X display is taken as
// reachable.
bool DisplayReachable(const std::filesystem::path& xSocketFolder) {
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
    return fs::exists(xSocketFolder / ("X" + number), error);
}

bool ChooseToolkit(const std::string& requested, const WindowToolkit& window, bool windowBuilt,
                   bool displayReachable, ToolkitChoice& choice, std::string& error) {
    choice.byDefault = requested.empty();
    if (requested.empty()) {
        choice.toolkit = windowBuilt && displayReachable ? Toolkit::Window : Toolkit::Headless;
        return true;
    }
    if (requested == "headless") {
        choice.toolkit = Toolkit::Headless;
        return true;
    }
    if (requested == window.name) {
        if (!windowBuilt) {
            error = std::string("VELM_UI: this velmtool was built without ") + window.title +
                    " (use headless)";
            return false;
        }
        choice.toolkit = Toolkit::Window;
        return true;
    }
    error = "VELM_UI: unknown toolkit '" + base::ShortQuote(requested) + "' (use " + window.name +
            " or headless)";
    return false;
}

bool InstallToolkit(const ToolkitChoice& choice, const ToolkitInstallers& installers,
                    std::string& error, std::string& notice) {
    if (choice.toolkit == Toolkit::Window && installers.window != nullptr) {
        if (installers.window(error)) {
            return true;
        }
        // Only a window that was asked for by name is worth ending the run for.
        if (!choice.byDefault) {
            return false;
        }
        notice = error + "; running in the terminal";
        error.clear();
    }
    return installers.terminal(error);
}
