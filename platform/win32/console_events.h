#pragma once
// The console's control events, taken by one handler of this folder.

namespace platform::win32 {

// (Re)registers the handler for Ctrl-C, Ctrl-Break and a closed console. Attaching to a console
// drops the handlers registered before, so a newly attached console calls this again.
void RegisterConsoleEventHandler();

}  // namespace platform::win32
