#pragma once
// The multi-line, read-only edit control: no wrapping, both scroll bars. A text that extends the
// one shown only has its new part added, so that a long log grows at the cost of its new line.
// Qt thread.

#include <QPlainTextEdit>

#include "platform/window/shared_text.h"

namespace platform::qt {

class LogView : public QPlainTextEdit {
  public:
    explicit LogView(QWidget* parent);

    // Shows text whole (the view keeps the text for the next comparison).
    void ShowText(SharedText text);

  private:
    void AddAtEnd(const QString& added);

    SharedText m_shown;
};

}  // namespace platform::qt
