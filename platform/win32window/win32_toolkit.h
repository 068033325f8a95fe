#pragma once
// Installs the window toolkit over real Win32 dialogs (the Windows edition's window).

#include <string>

namespace platform {

// Call on the main thread, which then owns the windows; RunApplication pumps its messages. On
// failure returns false with one line in error, installing nothing.
bool InstallWin32Toolkit(std::string& error);

}  // namespace platform
