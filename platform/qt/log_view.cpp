#include "platform/qt/log_view.h"

#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionSlider>
#include <QTextCursor>

#include "platform/qt/display_text.h"

namespace platform::qt {
namespace {

bool IsTransient(QScrollBar* bar) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    return bar->style()->styleHint(QStyle::SH_ScrollBar_Transient, &option, bar) != 0;
}

}  // namespace

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUndoRedoEnabled(false);
}

void LogView::ShowText(SharedText text) {
    if (const auto extension = LogExtension(m_shown.View(), text.View())) {
        if (!extension->empty()) {
            AddAtEnd(DisplayText(*extension));
        }
    } else {
        setPlainText(DisplayText(text.View()));
    }
    m_shown = std::move(text);
}

void LogView::AddAtEnd(const QString& added) {
    // Both bars are always shown, so a new range cannot move them; unblocked, the scroll area
    // would lay them out again after every range change and repaint both.
    const bool fixedBars = !IsTransient(verticalScrollBar()) && !IsTransient(horizontalScrollBar());
    const QSignalBlocker vertical(fixedBars ? verticalScrollBar() : nullptr);
    const QSignalBlocker horizontal(fixedBars ? horizontalScrollBar() : nullptr);
    // Added through a cursor of its own: the person's view and caret stay where they are. Inside
    // an edit block the cursor does not lay out the last line again to find its x.
    QTextCursor end(document());
    end.beginEditBlock();
    end.movePosition(QTextCursor::End);
    end.insertText(added);
    end.endEditBlock();
}

}  // namespace platform::qt
