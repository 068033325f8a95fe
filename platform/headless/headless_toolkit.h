#pragma once
// Installs the window toolkit without a display (tests, scripts, terminals).

#include <string>

namespace platform {

// Reads the scripted person from VELM_SCRIPT (a file read and checked whole now; standard input
// when unset or empty) and opens VELM_TRANSCRIPT (none when unset or empty); draws the dialog on
// standard output. On bad configuration returns false with one line in error, installing nothing.
bool InstallHeadlessToolkit(std::string& error);

}  // namespace platform
