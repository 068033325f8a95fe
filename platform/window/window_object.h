#pragma once
// The toolkit-independent state of every window: one WindowObject per HWND, owned by the toolkit
// and changed only on the user-interface thread. Backends read it (during a notification) and
// draw it; they never change it except through the input functions of window_backend.h.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/types.h"
#include "platform/window.h"

namespace platform {

enum class WindowKind { Dialog, Button, Static, Edit, ComboBox, Progress };

// An item of a system menu; a separator is command 0 with the empty text.
struct MenuItem {
    UINT command = 0;
    std::string text;
};

struct IconObject {
    UINT id = 0;
    std::span<const unsigned char> icoFile;  // a whole .ico file, owned by the resources
};

struct WindowObject {
    WindowKind kind = WindowKind::Static;
    int id = 0;  // control id; for a dialog the id of its layout
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;  // UTF-8: caption, label, edit text, the combo box's field
    bool enabled = true;
    bool minimized = false;
    const DialogTemplate* dialogTemplate = nullptr;       // dialogs: the layout it was built from
    const ControlTemplate* controlTemplate = nullptr;     // controls: their row of the layout
    WindowObject* parent = nullptr;                       // controls: their dialog
    std::vector<std::unique_ptr<WindowObject>> children;  // dialogs: controls in layout order

    // Combo box: items stay at the positions they were inserted at; -1 is no selection.
    std::vector<std::string> items;
    int selection = -1;

    // Progress bar: the position always lies within [rangeLow, rangeHigh].
    int rangeLow = 0;
    int rangeHigh = 100;
    int position = 0;

    // Dialogs: the items appended to the system menu, and the window icons.
    std::vector<MenuItem> systemMenu;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    HICON staticIcon = nullptr;  // an SS_ICON static's picture

    // The class-library object that receives this window's messages (null for none).
    CWnd* attached = nullptr;
    // The object GetDlgItem hands out for a control that no member is bound to.
    std::unique_ptr<CWnd> standIn;
    // Modal state of a dialog.
    bool ended = false;
    INT_PTR result = 0;
};

}  // namespace platform
