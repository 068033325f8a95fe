/*
 * Tests how velmtool picks and starts its user-interface toolkit. ChooseToolkit turns a VELM_UI
 * request, the platform's window, whether that window was built and whether a display is reachable
 * into a ToolkitChoice, or refuses with an error. DisplayReachable decides reachability from
 * DISPLAY, WAYLAND_DISPLAY and XDG_RUNTIME_DIR against socket files. InstallToolkit then calls the
 * chosen installer and falls back to the terminal only for a window chosen by default. A last test
 * runs a copy of the built program that has no window module beside it.
 */
#include "app/toolkit_choice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/scoped_env.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScopedEnv;
using testsupport::TempFolder;

// The first field is the name VELM_UI accepts and the second is the phrase used in messages, as in
// "built without the Qt window" and "(use win32 or headless)".
constexpr WindowToolkit kQt{"qt", "the Qt window"};
constexpr WindowToolkit kWin32{"win32", "the Win32 window"};

struct ChoiceCase {
    const char* name;
    std::string requested;
    bool windowBuilt;
    bool displayReachable;
    bool accepted;
    Toolkit toolkit;
    std::string error;
    // Rows that leave this out run as the Qt platform; only the Windows rows pass kWin32, under
    // which "qt" is an unknown name.
    WindowToolkit window = kQt;  // the platform's window
};

TEST(ToolkitChoice, FollowsVelmUiThenTheWindowAndTheDisplay) {
    const ChoiceCase cases[] = {
        {"default with window and display: window", "", true, true, true, Toolkit::Window, ""},
        {"default without a display: terminal", "", true, false, true, Toolkit::Headless, ""},
        {"default without the window: terminal", "", false, true, true, Toolkit::Headless, ""},
        {"headless named with a display", "headless", true, true, true, Toolkit::Headless, ""},
        {"qt named without a display is still tried", "qt", true, false, true, Toolkit::Window, ""},
        {"qt named in a build without it", "qt", false, true, false, Toolkit::Headless,
         "VELM_UI: this velmtool was built without the Qt window (use headless)"},
        {"unknown name", "curses", true, true, false, Toolkit::Headless,
         "VELM_UI: unknown toolkit 'curses' (use qt or headless)"},
        {"names are case-sensitive", "Qt", true, true, false, Toolkit::Headless,
         "VELM_UI: unknown toolkit 'Qt' (use qt or headless)"},
        {"Windows: the window by default", "", true, true, true, Toolkit::Window, "", kWin32},
        {"Windows: win32 named", "win32", true, true, true, Toolkit::Window, "", kWin32},
        {"Windows: qt is no toolkit there", "qt", true, true, false, Toolkit::Headless,
         "VELM_UI: unknown toolkit 'qt' (use win32 or headless)", kWin32},
    };
    for (const ChoiceCase& row : cases) {
        SCOPED_TRACE(row.name);
        ToolkitChoice choice;
        std::string error;
        // Rows not accepted expect the exact error text, and accepted rows expect error to stay
        // empty.
        EXPECT_EQ(ChooseToolkit(row.requested, row.window, row.windowBuilt, row.displayReachable,
                                choice, error),
                  row.accepted);
        EXPECT_EQ(error, row.error);
        if (row.accepted) {
            EXPECT_EQ(choice.toolkit, row.toolkit);
            // byDefault holds exactly when nothing was requested: "" with a window and a display
            // gives Window with byDefault true, while a named "qt" gives Window with byDefault
            // false.
            EXPECT_EQ(choice.byDefault, row.requested.empty());
        }
    }
}

struct DisplayCase {
    const char* name;
    std::optional<std::string> display;
    std::optional<std::string> waylandDisplay;
    bool runtimeFolderSet;
    std::vector<std::string> files;  // made in the test's folder: "x11/X0", "run/wayland-0"
    bool reachable;
};

// The X sockets are looked up in the folder passed in. Only the part before a dot counts: ":12.3"
// needs X12, and ":1.2" is unreachable with only X2 present. A host before the colon counts as
// reachable with no socket. A Wayland socket is looked up under XDG_RUNTIME_DIR, so it is
// unreachable when that variable is absent.
TEST(ToolkitChoice, DisplayIsReachableOnlyWhereItsSocketIs) {
    const DisplayCase cases[] = {
        {"nothing set", std::nullopt, std::nullopt, true, {"x11/X0", "run/wayland-0"}, false},
        {"empty DISPLAY", "", std::nullopt, true, {"x11/X0"}, false},
        {"local X display with its socket", ":0", std::nullopt, true, {"x11/X0"}, true},
        {"local X display without its socket", ":1", std::nullopt, true, {"x11/X0"}, false},
        {"screen number after the display", ":12.3", std::nullopt, true, {"x11/X12"}, true},
        {"screen number is not the display", ":1.2", std::nullopt, true, {"x11/X2"}, false},
        {"remote X display is taken as reachable", "far-host:0", std::nullopt, true, {}, true},
        {"Wayland socket present", std::nullopt, "wayland-0", true, {"run/wayland-0"}, true},
        {"Wayland socket missing", std::nullopt, "wayland-1", true, {"run/wayland-0"}, false},
        {"Wayland without a runtime folder",
         std::nullopt,
         "wayland-0",
         false,
         {"run/wayland-0"},
         false},
        {"Wayland missing, X present", ":0", "wayland-1", true, {"x11/X0"}, true},
    };
    for (const DisplayCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh folder for each row keeps one row's sockets from making another row reachable.
        TempFolder folder("toolkit_display");
        fs::create_directories(folder.Path() / "x11");
        fs::create_directories(folder.Path() / "run");
        for (const std::string& file : row.files) {
            folder.Write(file, "");
        }
        // Every row sets all three variables, with nullopt standing for a variable that is absent,
        // so no value carries over from the test's own environment.
        ScopedEnv env;
        env.Set("DISPLAY", row.display);
        env.Set("WAYLAND_DISPLAY", row.waylandDisplay);
        env.Set("XDG_RUNTIME_DIR",
                row.runtimeFolderSet ? std::optional<std::string>((folder.Path() / "run").string())
                                     : std::nullopt);
        EXPECT_EQ(DisplayReachable(folder.Path() / "x11"), row.reachable);
    }
}

// Installers that record what was installed; the window's outcome is set per row.
struct Installed {
    // These are static because ToolkitInstallers holds plain functions that cannot capture a row;
    // each row resets them before installing.
    static inline bool windowWorks = true;
    static inline std::vector<std::string> calls;

    // The error is written only on failure, so a working window leaves the caller's error empty.
    static bool Window(std::string& error) {
        calls.push_back("window");
        if (!windowWorks) {
            error = "VELM_UI: cannot load the Qt window";
        }
        return windowWorks;
    }
    static bool Terminal(std::string&) {
        calls.push_back("terminal");
        return true;
    }
};

struct InstallCase {
    const char* name;
    ToolkitChoice choice;
    bool windowBuilt;
    bool windowWorks;
    bool installed;
    std::vector<std::string> calls;
    std::string error;
    std::string notice;
};

// A window chosen by default that fails is followed by the terminal installer: error stays empty
// and the window's message becomes the notice with "; running in the terminal" added. A named
// window that fails keeps its error, and the terminal is never tried.
TEST(ToolkitChoice, AWindowChosenByDefaultThatCannotStartLeavesTheRunInTheTerminal) {
    const InstallCase cases[] = {
        {"window installs", {Toolkit::Window, true}, true, true, true, {"window"}, "", ""},
        {"default window missing: terminal and a notice",
         {Toolkit::Window, true},
         true,
         false,
         true,
         {"window", "terminal"},
         "",
         "VELM_UI: cannot load the Qt window; running in the terminal"},
        {"named window missing: the run ends",
         {Toolkit::Window, false},
         true,
         false,
         false,
         {"window"},
         "VELM_UI: cannot load the Qt window",
         ""},
        {"terminal chosen: the window is never loaded",
         {Toolkit::Headless, false},
         true,
         true,
         true,
         {"terminal"},
         "",
         ""},
    };
    for (const InstallCase& row : cases) {
        SCOPED_TRACE(row.name);
        Installed::windowWorks = row.windowWorks;
        Installed::calls.clear();
        ToolkitInstallers installers;
        // nullptr is what a build without the window would pass here.
        installers.window = row.windowBuilt ? Installed::Window : nullptr;
        installers.terminal = Installed::Terminal;
        std::string error;
        std::string notice;
        EXPECT_EQ(InstallToolkit(row.choice, installers, error, notice), row.installed);
        EXPECT_EQ(Installed::calls, row.calls);
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(notice, row.notice);
    }
}

// The built program alone in a folder, without its window module, on a display taken as
// reachable: it says why on standard error and runs in the terminal.
TEST(ToolkitChoice, ProgramWithoutItsWindowModuleRunsInTheTerminal) {
    const fs::path built = testsupport::VelmtoolPath();
    // The test needs a build that has the module, so that the copy made below is the only thing
    // that lacks it.
    if (!fs::exists(built.parent_path() / "velmtool-qt.so")) {
        GTEST_SKIP() << "this build has no window module";
    }
    TempFolder folder("toolkit_no_module");
    const fs::path program = folder.Path() / "velmtool";
    fs::copy_file(built, program);
    testsupport::ProgramOptions options;
    options.program = program.string();
    options.workingDirectory = folder.Path();
    options.script = "close\n";
    // An empty VELM_UI means the default choice, and a remote DISPLAY counts as reachable without
    // a socket, so the window is chosen by default and the terminal fallback is what gets tested.
    options.environment = {{"VELM_UI", ""}, {"DISPLAY", "far-host:0"}};
    const testsupport::ProgramRun run = RunProgram(options);
    EXPECT_EQ(run.exitStatus, 0) << run.Ending();
    // The message names the module path beside the copied program, which shows the module is
    // looked for next to the running executable.
    EXPECT_TRUE(run.standardError.starts_with("velmtool: VELM_UI: cannot load the Qt window " +
                                              (folder.Path() / "velmtool-qt.so").string()))
        << run.standardError;
    EXPECT_TRUE(run.standardError.ends_with("; running in the terminal\n")) << run.standardError;
    const std::vector<std::string> lines = testsupport::TranscriptLines(run.transcript);
    ASSERT_FALSE(lines.empty());
    // The script's "close" ends the dialog, so the transcript must both open and close dialog 102
    // in the terminal.
    EXPECT_EQ(lines.front(), "dialog 102");
    EXPECT_EQ(lines.back(), "end 102 2");
}

}  // namespace
