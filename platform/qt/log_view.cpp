#include "platform/qt/log_view.h"

#include <QTextCursor>

#include "platform/qt/display_text.h"

namespace platform::qt {

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUndoRedoEnabled(false);
    m_shown = std::make_shared<const std::string>();
}

void LogView::ShowText(std::shared_ptr<const std::string> text) {
    if (!text) {
        text = std::make_shared<const std::string>();
    }
    if (const auto extension = LogExtension(*m_shown, *text)) {
        if (!extension->empty()) {
            // Added through a cursor of its own: the person's view and caret stay where they are.
            QTextCursor end(document());
            end.movePosition(QTextCursor::End);
            end.insertText(DisplayText(*extension));
        }
    } else {
        setPlainText(DisplayText(*text));
    }
    m_shown = std::move(text);
}

}  // namespace platform::qt
