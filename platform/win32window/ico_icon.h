#pragma once
// Win32 icons from a whole .ico file held in the resources.

#include <span>

#include "platform/win32window/win32_api.h"

namespace platform::win32window {

// The file's image closest to side x side pixels as an icon of that size (the caller destroys
// it); null when the bytes are no readable .ico.
HICON IconFromIco(std::span<const unsigned char> icoFile, int side);

}  // namespace platform::win32window
