/*
 * Copies a control's or a dialog's state into plain value structs, so another thread can read them
 * without touching the WindowObject. A dialog snapshot holds one control snapshot per child, in
 * the children's order.
 */
#include "platform/window/window_snapshot.h"

namespace platform {

std::span<const unsigned char> IcoBytes(HICON icon) {
    return icon != nullptr ? icon->icoFile : std::span<const unsigned char>();
}

ControlSnapshot SnapshotOf(const WindowObject& control) {
    ControlSnapshot snapshot;
    // Const is cast away only because HWND is a non-const pointer type. Nothing is written through
    // the handle here.
    snapshot.handle = const_cast<HWND>(&control);
    snapshot.id = control.id;
    snapshot.kind = control.kind;
    snapshot.style = control.style;
    snapshot.layout = control.controlTemplate;
    snapshot.text = control.text;
    snapshot.enabled = control.enabled;
    snapshot.items = control.items;
    snapshot.selection = control.selection;
    snapshot.rangeLow = control.rangeLow;
    snapshot.rangeHigh = control.rangeHigh;
    snapshot.position = control.position;
    // The icon is a span over the icon's bytes, not a copy, so it stays readable only as long as
    // those bytes do.
    snapshot.icon = IcoBytes(control.staticIcon);
    return snapshot;
}

DialogSnapshot SnapshotOfDialog(const WindowObject& dialog, HWND owner) {
    DialogSnapshot snapshot;
    snapshot.handle = const_cast<HWND>(&dialog);
    snapshot.id = dialog.id;
    snapshot.layout = dialog.dialogTemplate;
    snapshot.caption = dialog.text;
    snapshot.owner = owner;
    for (const auto& control : dialog.children) {
        snapshot.controls.push_back(SnapshotOf(*control));
    }
    return snapshot;
}

}  // namespace platform
