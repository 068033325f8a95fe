#include "app/program_toolkits.h"
#include "platform/headless/headless_toolkit.h"
#include "platform/win32window/win32_toolkit.h"

// Windows always has a desktop to open the window on.
ProgramToolkits ThisProgramsToolkits() {
    return {{"win32", "the Win32 window"},
            true,
            {platform::InstallWin32Toolkit, platform::InstallHeadlessToolkit},
            true};
}
