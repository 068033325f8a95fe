#pragma once
// Win32's declarations for this folder, read after the toolkit's: <windows.h> turns Win32 names
// (WS_POPUP, IDOK, TRUE ...) into macros that would break the toolkit's constants of the same
// names. Files here include this header, never <windows.h> directly.

// clang-format off
#include "platform/window/toolkit_dialog.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_snapshot.h"
#include "platform/window/window_thread_backend.h"
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
// clang-format on

namespace platform::win32 {

// Here HWND, HICON ... are Win32's; the toolkit's are written platform::HWND.
using ::DWORD;
using ::HDC;
using ::HICON;
using ::HWND;
using ::LONG;
using ::RECT;

}  // namespace platform::win32
