#pragma once
// What the screen shows of a window, for screenshots. BitBlt from the screen's device context:
// under Wine, PrintWindow gives blank pictures.

#include <windows.h>

#include "tests/win32window/png_file.h"

namespace wintest {

// The window's client area as the screen shows it now; empty when the window is gone.
Picture CaptureClientArea(HWND window);

}  // namespace wintest
