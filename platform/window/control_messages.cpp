/*
 * Carries out the messages that combo boxes, progress bars and dialogs handle themselves. Each
 * handler changes the WindowObject's stored items, selection, range, position or icons and then
 * tells the backend through Notify. ControlMessage picks the handler from the window's kind, and a
 * message the handler does not know returns 0. SelectComboItem is also exported, so a selection
 * made elsewhere updates the text and the backend in the same way.
 */
#include "platform/window/control_messages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/window/window_registry.h"

namespace platform::ui {
namespace {

// Item indexes travel in WPARAM as a signed int; -1 means "at the end" for an insert.
int IndexArgument(WPARAM wParam) {
    // The value passes through the signed pointer-sized type and is then narrowed to int, so a
    // WPARAM of all ones reads as -1.
    return static_cast<int>(static_cast<std::intptr_t>(wParam));
}

LRESULT ComboMessage(WindowObject& combo, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& items = combo.items;
    // The count is taken before any change, and the insert and delete cases use it for both their
    // bounds and their results.
    const int count = static_cast<int>(items.size());
    switch (msg) {
        case CB_RESETCONTENT:
            items.clear();
            combo.selection = -1;
            combo.text.clear();
            Notify([&](WindowBackend& b) { b.ListChanged(combo, ListOp::Reset, -1); });
            return 0;
        case CB_INSERTSTRING: {
            int index = IndexArgument(wParam);
            // For example, with 3 items an index of -1 becomes 3 and appends the string, while 4
            // or -2 returns CB_ERR.
            if (index == -1) {
                index = count;
            }
            if (index < 0 || index > count) {
                return CB_ERR;
            }
            const char* text = reinterpret_cast<const char*>(lParam);
            // A null string pointer inserts an empty item instead of failing.
            items.insert(items.begin() + index, text != nullptr ? text : "");
            // A selection at or after the insert point moves down by one, so it still names the
            // same item; a selection of -1 stays -1.
            if (combo.selection >= index) {
                ++combo.selection;
            }
            Notify([&](WindowBackend& b) { b.ListChanged(combo, ListOp::Insert, index); });
            return index;
        }
        case CB_DELETESTRING: {
            const int index = IndexArgument(wParam);
            if (index < 0 || index >= count) {
                return CB_ERR;
            }
            items.erase(items.begin() + index);
            // Deleting the selected item drops the selection, and later items shift up, so a
            // selection of 4 becomes 3 when item 2 is removed.
            if (combo.selection == index) {
                combo.selection = -1;
            } else if (combo.selection > index) {
                --combo.selection;
            }
            Notify([&](WindowBackend& b) { b.ListChanged(combo, ListOp::Delete, index); });
            // Returns the number of items left, computed from the count taken before the erase.
            return count - 1;
        }
        case CB_SETCURSEL: {
            // An out-of-range index, -1 included, clears the selection and the text, and the call
            // then returns CB_ERR.
            const int selected = SelectComboItem(combo, IndexArgument(wParam));
            return selected >= 0 ? selected : CB_ERR;
        }
        case CB_GETCURSEL:
            return combo.selection >= 0 ? combo.selection : CB_ERR;
        case CB_GETCOUNT:
            return count;
        case CB_GETLBTEXTLEN:
        case CB_GETLBTEXT: {
            const int index = IndexArgument(wParam);
            if (index < 0 || index >= count) {
                return CB_ERR;
            }
            const std::string& text = items[index];
            // As on the original platform the caller's buffer must hold the text and its NUL.
            if (msg == CB_GETLBTEXT && lParam != 0) {
                std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
            }
            // Both messages return the length without the terminating NUL.
            return static_cast<LRESULT>(text.size());
        }
        default:
            return 0;
    }
}

int ClampToRange(const WindowObject& progress, std::int64_t position) {
    // The bounds are put in order first, so a range set backwards, such as 100 to 0, still clamps;
    // std::clamp requires low not above high.
    const std::int64_t low = std::min(progress.rangeLow, progress.rangeHigh);
    const std::int64_t high = std::max(progress.rangeLow, progress.rangeHigh);
    return static_cast<int>(std::clamp(position, low, high));
}

LRESULT ProgressMessage(WindowObject& progress, UINT msg, WPARAM wParam, LPARAM lParam) {
    const int previous = progress.position;
    switch (msg) {
        case PBM_SETRANGE32: {
            // The old range is packed with low in bits 0-15 and high in bits 16-31, each cut to 16
            // bits; a high of 100000 is reported as 100000 & 0xFFFF.
            const LRESULT oldRange = (progress.rangeLow & 0xFFFF) |
                                     (static_cast<LRESULT>(progress.rangeHigh & 0xFFFF) << 16);
            progress.rangeLow = static_cast<int>(static_cast<std::intptr_t>(wParam));
            progress.rangeHigh = static_cast<int>(lParam);
            // The position is clamped again because the new range may exclude it.
            progress.position = ClampToRange(progress, progress.position);
            Notify([&](WindowBackend& b) { b.RangeChanged(progress); });
            return oldRange;
        }
        case PBM_SETPOS:
            progress.position = ClampToRange(progress, static_cast<int>(wParam));
            Notify([&](WindowBackend& b) { b.PositionChanged(progress); });
            // Both set and delta return the position from before the change.
            return previous;
        case PBM_DELTAPOS:
            progress.position =
                ClampToRange(progress, std::int64_t{progress.position} + static_cast<int>(wParam));
            Notify([&](WindowBackend& b) { b.PositionChanged(progress); });
            return previous;
        case PBM_GETPOS:
            return progress.position;
        default:
            return 0;
    }
}

LRESULT IconMessage(WindowObject& window, WPARAM wParam, LPARAM lParam) {
    // Any WPARAM other than ICON_BIG sets the small icon.
    HICON& slot = wParam == ICON_BIG ? window.bigIcon : window.smallIcon;
    HICON previous = slot;
    slot = reinterpret_cast<HICON>(lParam);
    Notify([&](WindowBackend& b) { b.IconChanged(window); });
    return reinterpret_cast<LRESULT>(previous);
}

}  // namespace

int SelectComboItem(WindowObject& combo, int index) {
    const bool valid = index >= 0 && index < static_cast<int>(combo.items.size());
    combo.selection = valid ? index : -1;
    // The combo's text follows the selected item, so clearing the selection also clears the text,
    // and the backend is told -1.
    combo.text = valid ? combo.items[index] : std::string();
    Notify([&](WindowBackend& b) { b.ListChanged(combo, ListOp::Select, combo.selection); });
    return combo.selection;
}

LRESULT ControlMessage(WindowObject& window, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only dialogs handle WM_SETICON. On a combo box or progress bar the message reaches that
    // kind's handler and returns 0 there.
    if (msg == WM_SETICON && window.kind == WindowKind::Dialog) {
        return IconMessage(window, wParam, lParam);
    }
    if (window.kind == WindowKind::ComboBox) {
        return ComboMessage(window, msg, wParam, lParam);
    }
    if (window.kind == WindowKind::Progress) {
        return ProgressMessage(window, msg, wParam, lParam);
    }
    return 0;
}

}  // namespace platform::ui
