#pragma once
// The Win32 API for the files of this folder. Include it after the layer's own headers:
// <windows.h> defines TRUE, MAX_PATH, GENERIC_READ ... as macros, which would rewrite the
// layer's declarations of the same names; afterwards they only expand to equal values.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
