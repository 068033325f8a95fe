#pragma once
// Win32's declarations for every file of the layer that calls the system (win32/, win32window/,
// devices/spti/), and the one rule for such a file beside the layer's own names:
// - It reaches <windows.h> and its companions through this header only, after the layer's headers
//   that declare names Win32 also has (types.h, window.h, files.h, device.h ...; a header that
//   includes this one includes those first). <windows.h> defines TRUE, MAX_PATH, IDOK,
//   IOCTL_SCSI_... as macros: read before the layer's declarations they would rewrite them; read
//   after, a plain use expands to the equal value (so such a name is never written qualified, as
//   platform::TRUE).
// - Inside namespace platform, a plain name that both declare (HANDLE, DWORD, HWND, CloseHandle,
//   EnableWindow ...) is the layer's wherever the layer's declaration is in sight, so the
//   system's is written ::CloseHandle, ::DWORD. A folder that speaks Win32 throughout may instead
//   make the system's types its own, once, by using-declarations in its namespace
//   (win32window/win32_api.h), and then writes the layer's as platform::HWND.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <winioctl.h>
#include <ntddscsi.h>
// clang-format on
