#pragma once
// Which window toolkit a run uses: the one VELM_UI names, or by default the platform's window
// where it is built and a display can be reached, the terminal everywhere else. Kept apart from
// main() so the choice can be tried without opening a window.

#include <filesystem>
#include <string>

enum class Toolkit { Window, Headless };

// The window toolkit of the platform the program is built for.
struct WindowToolkit {
    const char* name;   // VELM_UI's name for it
    const char* title;  // how messages call it
};

struct ToolkitChoice {
    Toolkit toolkit = Toolkit::Headless;
    bool byDefault = true;  // not named by VELM_UI
};

// How each toolkit is installed; window is null where this program was built without one. Each
// returns false with one line in error.
struct ToolkitInstallers {
    bool (*window)(std::string& error) = nullptr;
    bool (*terminal)(std::string& error) = nullptr;
};

// Where a local X server keeps the sockets of its displays.
inline const std::filesystem::path kXSocketFolder = "/tmp/.X11-unix";

// Whether a window could open on the display that DISPLAY or WAYLAND_DISPLAY names.
bool DisplayReachable(const std::filesystem::path& xSocketFolder);

// requested is VELM_UI's value (empty when unset). On a name that cannot be honoured returns false
// with one line in error.
bool ChooseToolkit(const std::string& requested, const WindowToolkit& window, bool windowBuilt,
                   bool displayReachable, ToolkitChoice& choice, std::string& error);

// Installs the chosen toolkit. A window chosen by default that cannot be installed leaves the run
// in the terminal, with the reason in notice; otherwise notice stays empty.
bool InstallToolkit(const ToolkitChoice& choice, const ToolkitInstallers& installers,
                    std::string& error, std::string& notice);
