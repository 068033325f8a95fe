#pragma once
// Copies of the toolkit's window state, taken on the user-interface thread during a notification
// and handed to a backend's own thread (Qt's, Win32's), which may not read the toolkit's objects.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/window/window_object.h"

namespace platform {

struct ControlSnapshot {
    HWND handle = nullptr;  // a key only: never dereferenced on the backend's thread
    int id = 0;
    WindowKind kind = WindowKind::Static;
    DWORD style = 0;
    const ControlTemplate* layout = nullptr;  // resources live for the whole run
    std::string text;
    bool enabled = true;
    std::vector<std::string> items;
    int selection = -1;
    int rangeLow = 0;
    int rangeHigh = 100;
    int position = 0;
    std::span<const unsigned char> icon;  // an SS_ICON static's .ico
};

struct DialogSnapshot {
    HWND handle = nullptr;
    int id = 0;
    const DialogTemplate* layout = nullptr;
    std::string caption;
    HWND owner = nullptr;  // the dialog open below this one, if any
    std::vector<ControlSnapshot> controls;
};

ControlSnapshot SnapshotOf(const WindowObject& control);
DialogSnapshot SnapshotOfDialog(const WindowObject& dialog, HWND owner);
// The .ico bytes of an icon handle; empty for none.
std::span<const unsigned char> IcoBytes(HICON icon);

}  // namespace platform
