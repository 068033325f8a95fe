/*
 * Builds the Linux toolkits: the Qt window "qt", reachable when DisplayReachable finds a display,
 * with an installer only when built with VELM_HAVE_QT, and the headless terminal always.
 * restartStatus stays false.
 */
#include "app/program_toolkits.h"
#include "platform/headless/headless_toolkit.h"

#ifdef VELM_HAVE_QT
#include "platform/qt/qt_toolkit.h"
#define VELM_QT_WINDOW 1
#else
#define VELM_QT_WINDOW 0
#endif

ProgramToolkits ThisProgramsToolkits() {
    ProgramToolkits toolkits{{"qt", "the Qt window"}, DisplayReachable(kXSocketFolder), {}};
#if VELM_QT_WINDOW
    toolkits.installers.window = platform::InstallQtToolkit;
#endif
    toolkits.installers.terminal = platform::InstallHeadlessToolkit;
    return toolkits;
}
