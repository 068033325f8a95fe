/*
 * Answers the command line and either ends there or runs a subcommand without starting the
 * platform. Otherwise it registers resources, starts the platform, registers the script words,
 * chooses and installs a toolkit from VELM_UI, and runs the application. Once the platform has
 * started, every later return goes through StopPlatform.
 */
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "app/command_line.h"
#include "app/command_run.h"
#include "app/program_toolkits.h"
#include "app/script_words.h"
#include "platform/console.h"
#include "platform/resources.h"
#include "platform/startup.h"
#include "platform/window.h"
#include "resources/resource_table.h"
#include "ui/updater_app.h"

namespace {

// Same value as EXIT_USAGE, which covers a bad setting.
constexpr int EXIT_BAD_CONFIGURATION = 2;

int Fail(const std::string& line) {
    // Connects the streams before printing, as a window run may not have connected them yet.
    platform::ConnectStandardStreams();
    std::fprintf(stderr, "velmtool: %s\n", line.c_str());
    return EXIT_BAD_CONFIGURATION;
}

}  // namespace

int main(int argc, char* argv[]) {
    const ProgramToolkits toolkits = ThisProgramsToolkits();
    // Skips the program's name; with argc at most 1 the span is empty.
    const CommandLineAnswer answer =
        AnswerCommandLine(std::span<const char* const>(argv + 1, argc > 1 ? argc - 1 : 0),
                          toolkits.window, toolkits.restartStatus);
    // An answer that needs no run ends here with the status EndCommandLine gives.
    if (!answer.run) {
        platform::ConnectStandardStreams();
        return EndCommandLine(answer);
    }
    // Subcommands run with no resources, platform or toolkit.
    if (answer.request.command != Subcommand::None) {
        platform::ConnectStandardStreams();
        return RunSubcommand(answer.request);
    }

    // Resources first: the device trace's first line gives the program's version.
    platform::RegisterResources(ProgramResources());
    std::string error;
    if (!platform::StartPlatform(error)) {
        return Fail(error);
    }
    platform::headless::RegisterScriptWords(ProgramScriptWords());

    // An unset VELM_UI is passed as an empty string, which ChooseToolkit takes as the default
    // choice.
    const char* requested = std::getenv("VELM_UI");
    ToolkitChoice choice;
    if (!ChooseToolkit(requested != nullptr ? requested : "", toolkits.window,
                       toolkits.installers.window != nullptr, toolkits.windowReachable, choice,
                       error)) {
        platform::StopPlatform();
        return Fail(error);
    }
    // The window's run leaves its starter's console alone: closing that console would end it.
    if (choice.toolkit == Toolkit::Headless) {
        platform::ConnectStandardStreams();
    }
    for (const std::string& warning : platform::PlatformStartupWarnings()) {
        std::fprintf(stderr, "velmtool: %s\n", warning.c_str());
    }
    std::string notice;
    if (!InstallToolkit(choice, toolkits.installers, error, notice)) {
        platform::StopPlatform();
        return Fail(error);
    }
    // A notice means a default window could not be installed and the run fell back to the
    // terminal. The streams are connected here because the choice did not connect them.
    if (!notice.empty()) {
        platform::ConnectStandardStreams();
        std::fprintf(stderr, "velmtool: %s\n", notice.c_str());
    }

    // The application object registered itself during static initialisation.
    if (platform::AfxGetApp() != &theApp) {
        platform::StopPlatform();
        return Fail("the application object is missing");
    }
    // The application's status becomes the exit status, returned only after the platform stops.
    const int status = platform::RunApplication();
    platform::StopPlatform();
    return status;
}
