/*
 * Draws dialogs as lines of text on one output stream. When a dialog is shown, it is listed with
 * its controls, labels, list items, progress bars and buttons. Later changes print one line each,
 * and only for controls whose parent dialog is shown. A multiline edit is treated as a log, whose
 * new tail is written as it grows. Line and Log share the flags that track a log line left open
 * without a break, so other lines never run into a half-written log line. The per-control memory
 * of log text and progress percent is dropped when the dialog ends.
 */
#include "platform/headless/terminal_view.h"

#include <cstdlib>

#include "platform/headless/terminal_text.h"

namespace platform::headless {
namespace {

constexpr int kBarWidth = 40;
// Added to the distance of a label above a control, so that any label on its row wins.
constexpr int kAboveBehindRow = 1000;

bool IsLog(const WindowObject& window) {
    return window.kind == WindowKind::Edit && (window.style & ES_MULTILINE) != 0;
}

bool IsLabel(const WindowObject& window) {
    return window.kind == WindowKind::Static && window.id == IDC_STATIC &&
           (window.style & 0xF) != SS_ICON && !window.text.empty();
}

// The static text that names a control: the nearest one left of it on its row, else the one
// just above it.
const WindowObject* LabelOf(const WindowObject& control) {
    if (control.parent == nullptr || control.controlTemplate == nullptr) {
        return nullptr;
    }
    const ControlTemplate& at = *control.controlTemplate;
    const WindowObject* best = nullptr;
    int bestDistance = 0;
    for (const auto& candidate : control.parent->children) {
        if (!IsLabel(*candidate) || candidate->controlTemplate == nullptr) {
            continue;
        }
        const ControlTemplate& label = *candidate->controlTemplate;
        int distance = 0;
        // Same row means top edges within 2 units and the label ending at or before the control's
        // left edge. The distance is measured from the label's left edge, so a label at x 10
        // beside a control at x 60 scores 50.
        if (std::abs(label.y - at.y) <= 2 && label.x + label.cx <= at.x) {
            distance = at.x - label.x;
        } else if (label.y < at.y && at.y - label.y <= 12 && label.x < at.x + at.cx &&
                   at.x < label.x + label.cx) {
            distance = kAboveBehindRow + at.y - label.y;
        } else {
            continue;
        }
        // Only a strictly smaller distance replaces the best, so on a tie the earlier child wins.
        if (best == nullptr || distance < bestDistance) {
            best = candidate.get();
            bestDistance = distance;
        }
    }
    return best;
}

std::string NameOf(const WindowObject& control) {
    // A button shows its own text in brackets and is never named by a label.
    if (control.kind == WindowKind::Button) {
        return "[" + TerminalText(control.text) + "]";
    }
    if (const WindowObject* label = LabelOf(control)) {
        return TerminalText(label->text);
    }
    switch (control.kind) {
        case WindowKind::Progress:
            return "progress";
        case WindowKind::ComboBox:
            return "list";
        default:
            return "control " + std::to_string(control.id);
    }
}

}  // namespace

bool TerminalView::IsShown(const WindowObject& control) const {
    return control.parent != nullptr && m_shownDialogs.count(control.parent) != 0;
}

void TerminalView::Line(const std::string& text) {
    // A log piece left without a line end is closed first; the flag then tells Log to drop the
    // leading break that its next piece brings.
    if (m_inLogLine) {
        m_out << '\n';
        m_inLogLine = false;
        m_brokeLogLine = true;
    }
    m_out << text << '\n' << std::flush;
}

void TerminalView::Log(const WindowObject& edit) {
    std::string& shown = m_logShown[&edit];
    // When the new text extends the one already shown, only the added tail is printed: "ab" then
    // "abc" prints "c". Otherwise the whole text is printed again.
    std::string piece = edit.text.starts_with(shown) ? edit.text.substr(shown.size()) : edit.text;
    shown = edit.text;
    piece = TerminalText(piece);
    if (piece.empty()) {
        return;
    }
    // Log texts carry their own leading line break; one that another line already broke is spent.
    if (m_brokeLogLine && piece.front() == '\n') {
        piece.erase(0, 1);
    }
    m_brokeLogLine = false;
    m_out << piece << std::flush;
    // An unfinished line is remembered so that the next Line call breaks it before printing.
    m_inLogLine = !piece.empty() && piece.back() != '\n';
}

std::string TerminalView::Bar(const WindowObject& progress) {
    // The sum is done in long long, so a range spanning the whole int range does not overflow; an
    // empty or reversed range shows 0%. For a range of 0 to 200 at position 50, the bar shows 25%
    // and fills 10 of 40 cells.
    const long long span = static_cast<long long>(progress.rangeHigh) - progress.rangeLow;
    const int percent =
        span > 0 ? static_cast<int>((progress.position - progress.rangeLow) * 100LL / span) : 0;
    // The percent is stored so that PositionChanged prints only when the whole-number percent
    // moves.
    m_percentShown[&progress] = percent;
    const int filled = percent * kBarWidth / 100;
    return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] " +
           std::to_string(percent) + "%";
}

void TerminalView::DialogShown(const WindowObject& dialog) {
    m_shownDialogs.insert(&dialog);
    Line("== " + TerminalText(dialog.text) + " ==");
    std::string buttons;
    const WindowObject* log = nullptr;
    for (const auto& control : dialog.children) {
        switch (control->kind) {
            case WindowKind::Button:
                // Buttons are gathered onto one line printed after the other controls; "(off)"
                // marks a disabled one.
                buttons += " " + NameOf(*control) + (control->enabled ? "" : "(off)");
                break;
            case WindowKind::Static:
                // Label statics are skipped here and printed below only if they name no control;
                // any other static is drawn like an edit.
                if (control->id == IDC_STATIC) {
                    break;
                }
                [[fallthrough]];
            case WindowKind::Edit:
                if (IsLog(*control)) {
                    // Only the last log found is kept, and its text is written after the buttons.
                    log = control.get();
                } else {
                    Line("  " + NameOf(*control) + ": " + TerminalText(control->text));
                }
                break;
            case WindowKind::ComboBox:
                Line("  " + NameOf(*control) + ": " + TerminalText(control->text));
                for (std::size_t i = 0; i < control->items.size(); ++i) {
                    const bool selected = static_cast<int>(i) == control->selection;
                    Line("    " + std::to_string(i) + (selected ? "* " : "  ") +
                         TerminalText(control->items[i]));
                }
                break;
            case WindowKind::Progress:
                Line("  " + NameOf(*control) + ": " + Bar(*control));
                break;
            case WindowKind::Dialog:
                break;
        }
    }
    // Labels that name no control are the dialog's own texts.
    for (const auto& control : dialog.children) {
        bool namesSomething = false;
        for (const auto& other : dialog.children) {
            // Every child's label is worked out again to see whether this label names any control
            // in the dialog.
            namesSomething = namesSomething || LabelOf(*other) == control.get();
        }
        if (IsLabel(*control) && !namesSomething) {
            Line("  " + TerminalText(control->text));
        }
    }
    if (!buttons.empty()) {
        Line(" " + buttons);
    }
    if (log != nullptr) {
        Log(*log);
    }
}

void TerminalView::DialogEnded(const WindowObject& dialog) {
    for (const auto& control : dialog.children) {
        // Forgetting these means that a dialog shown again prints its log and bars in full once
        // more.
        m_logShown.erase(control.get());
        m_percentShown.erase(control.get());
    }
    m_shownDialogs.erase(&dialog);
    Line("== " + TerminalText(dialog.text) + " closed (" + std::to_string(dialog.result) + ") ==");
}

void TerminalView::TextChanged(const WindowObject& window) {
    if (!IsShown(window)) {
        return;
    }
    if (IsLog(window)) {
        Log(window);
    } else {
        Line("  " + NameOf(window) + ": " + TerminalText(window.text));
    }
}

void TerminalView::EnabledChanged(const WindowObject& window) {
    if (IsShown(window)) {
        Line("  " + NameOf(window) + (window.enabled ? " on" : " off"));
    }
}

void TerminalView::ListChanged(const WindowObject& combo, ListOp op, int position) {
    if (!IsShown(combo)) {
        return;
    }
    const std::string name = "  " + NameOf(combo);
    switch (op) {
        case ListOp::Reset:
            Line(name + ": emptied");
            break;
        case ListOp::Insert:
            Line(name + ": + " + std::to_string(position) + "  " +
                 TerminalText(combo.items[position]));
            break;
        case ListOp::Delete:
            Line(name + ": - " + std::to_string(position));
            break;
        case ListOp::Select:
            Line(name + ": " + (position >= 0 ? std::to_string(position) + "* " : "") +
                 TerminalText(combo.text));
            break;
    }
}

void TerminalView::PositionChanged(const WindowObject& progress) {
    if (!IsShown(progress)) {
        return;
    }
    auto shown = m_percentShown.find(&progress);
    // A bar never drawn counts as -1, so its first position change always prints.
    const int before = shown != m_percentShown.end() ? shown->second : -1;
    const std::string bar = Bar(progress);
    if (m_percentShown[&progress] != before) {
        Line("  " + NameOf(progress) + ": " + bar);
    }
}

void TerminalView::Box(const MessageBoxRequest& request, int answer) {
    Line("+-- " + TerminalText(request.caption));
    std::string text = TerminalText(request.text);
    std::size_t start = 0;
    // The condition uses <= so that a text ending in '\n' prints a final empty "| " line, and an
    // empty text prints exactly one.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        Line("| " + text.substr(start, end - start));
        start = end + 1;
    }
    // Only the OK/Cancel type in the low four bits is drawn with both buttons; every other type
    // shows OK alone.
    const bool offersCancel = (request.type & 0xF) == MB_OKCANCEL;
    Line(std::string("+-- ") + (offersCancel ? "[OK] [Cancel]" : "[OK]") + " -> " +
         (answer == IDOK ? "OK" : "Cancel"));
}

void TerminalView::FileDialog(const std::optional<std::string>& path) {
    Line("  file dialog: " + (path.has_value() ? TerminalText(*path) : std::string("cancelled")));
}

void TerminalView::Note(const std::string& text) {
    Line("> " + TerminalText(text));
}

}  // namespace platform::headless
