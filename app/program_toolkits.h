#pragma once
// The toolkits this build of the program offers. One file per platform defines them, chosen by
// the build: the Qt window or none on Linux, the Win32 window on Windows.

#include "app/toolkit_choice.h"

struct ProgramToolkits {
    WindowToolkit window;
    bool windowReachable;  // whether a window could open now
    ToolkitInstallers installers;
    // Whether update offers --restart-status: where deployment tools read 3010 (Windows).
    bool restartStatus = false;
};

ProgramToolkits ThisProgramsToolkits();
