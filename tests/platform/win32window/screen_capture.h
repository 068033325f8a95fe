#pragma once
// What the screen shows of a window, for screenshots. BitBlt from the screen's device context:
// under Wine, PrintWindow gives blank pictures.

#include <windows.h>

#include "tools/icon_png.h"

namespace wintest {

// The window's client area as the screen shows it now, opaque; empty when the window is gone.
iconpng::Picture CaptureClientArea(HWND window);

}  // namespace wintest
