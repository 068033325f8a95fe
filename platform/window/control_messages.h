#pragma once
// The built-in handling of the messages that controls and dialogs take from SendMessageA: the
// combo box list, the progress bar and window icons. User-interface thread.

#include "platform/window/window_object.h"

namespace platform::ui {

// Carries out msg on window and tells the backend; 0 for a message the window does not know.
LRESULT ControlMessage(WindowObject& window, UINT msg, WPARAM wParam, LPARAM lParam);

// Selects item index of a combo box (-1 or out of range: no selection); the new selection.
int SelectComboItem(WindowObject& combo, int index);

}  // namespace platform::ui
