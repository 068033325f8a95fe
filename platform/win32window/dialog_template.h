#pragma once
// A toolkit dialog as an in-memory extended dialog template: the layout's styles, positions and
// sizes in dialog units and its font, which Windows turns into pixels itself.

#include <vector>

#include "platform/win32window/win32_api.h"

namespace platform::win32window {

// The template (DWORD-aligned words) for CreateDialogIndirectParamW; controls in layout order.
// The dialog is made hidden (it is shown once initialised) at the origin; an icon static gets
// its picture afterwards. Empty when the dialog has no layout.
std::vector<WORD> BuildDialogTemplate(const DialogSnapshot& dialog);

}  // namespace platform::win32window
