#pragma once
// The window backend's view of Win32, by the rule of platform/win32/windows_api.h.

// clang-format off
#include "platform/window/toolkit_dialog.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_snapshot.h"
#include "platform/window/window_thread_backend.h"
#include "platform/win32/windows_api.h"
// clang-format on

namespace platform::win32window {

using ::DWORD;
using ::HDC;
using ::HICON;
using ::HWND;
using ::LONG;
using ::RECT;

}  // namespace platform::win32window
