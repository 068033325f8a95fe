#pragma once
// Win32's declarations for every file of the layer that calls the system (win32/, win32window/,
// devices/spti/). One rule: such a file reaches <windows.h> and its companions through this header
// only, after the layer's headers that declare names Win32 also has (types.h, window.h, files.h,
// device.h ...; a header that includes this one includes those first). <windows.h> defines TRUE,
// MAX_PATH, IDOK, IOCTL_SCSI_... as macros: read before the layer's declarations they would
// rewrite them; read after, a plain use expands to the equal value (so below this header such a
// name is never written qualified, as platform::TRUE).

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
