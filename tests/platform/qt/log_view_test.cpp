// How the Qt window shows narrow texts, and the log control that only adds what is new.

#include "platform/qt/log_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <string>

#include "platform/qt/display_text.h"

namespace {

using platform::SharedText;
using platform::SharedTextWriter;
using platform::qt::DisplayText;
using platform::qt::LogView;

TEST(DisplayTextTest, LineBreaksAndBytesThatAreNotUtf8) {
    struct Case {
        const char* name;
        std::string text;
        QString shown;
    };
    const Case cases[] = {
        {"crlf is one break", "a\r\n\r\nb", QStringLiteral("a\n\nb")},
        {"lone cr shows nothing", "a\rb", QStringLiteral("ab")},
        {"japanese", "\xe5\xae\x8c\xe4\xba\x86", QString::fromUtf8("完了")},
        {"byte that is not utf-8", "ab\xffz", QStringLiteral("ab\uFFFDz")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayText(c.text), c.shown) << c.name;
    }
}

// One row: the text shown first, the text shown next, and whether the control may only add the
// new part (else it replaces its whole text).
struct ShowCase {
    const char* name;
    std::string first;
    std::string next;
    // True: the second text must be shown with nothing removed. False: the test checks only that
    // the document changed, not how.
    bool appended;
};

class LogViewTest : public testing::TestWithParam<ShowCase> {};

// Each row runs twice: with texts copied apart, and with both handed over by one writer as the
// backend does (the second then shares the first one's bytes when it extends it).
TEST_P(LogViewTest, ShowsTheWholeTextAndAddsOnlyWhatIsNew) {
    const ShowCase& c = GetParam();
    for (const bool oneWriter : {false, true}) {
        SCOPED_TRACE(oneWriter ? "one writer" : "copies");
        // A fresh writer and view for each pass, so the two passes share no state.
        SharedTextWriter writer;
        LogView view(nullptr);
        // The first text is shown before the signal is connected, so only the second ShowText is
        // counted.
        view.ShowText(oneWriter ? writer.Next(c.first) : SharedText(c.first));
        int removed = 0;
        int changes = 0;
        // contentsChange reports the characters removed by each edit; their sum tells whether any
        // shown text was taken away.
        QObject::connect(view.document(), &QTextDocument::contentsChange,
                         [&](int, int charsRemoved, int) {
                             removed += charsRemoved;
                             ++changes;
                         });
        view.ShowText(oneWriter ? writer.Next(c.next) : SharedText(c.next));
        EXPECT_EQ(view.toPlainText(), DisplayText(c.next));
        if (c.appended) {
            EXPECT_EQ(removed, 0) << "the shown text was replaced";
        } else {
            EXPECT_GT(changes, 0);
        }
    }
}

// "line\r" shows as "line", because a lone break shows nothing, so the pair is only complete in
// the second text. "\xe5\xae" is an incomplete character; the last row starts on a character
// boundary and so may be appended to.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogViewTest,
    testing::Values(
        ShowCase{"new line added", "heading", "heading\r\nnext line", true},
        ShowCase{"continues the line", "\r\nPreparing -> ", "\r\nPreparing -> done", true},
        ShowCase{"same text again", "a\r\nb", "a\r\nb", true},
        ShowCase{"from nothing", "", "\r\n\r\nfirst", true},
        ShowCase{"shorter text after Start", "old log\r\nline", "\r\nnew", false},
        ShowCase{"same length, other text", "abc", "abd", false},
        ShowCase{"break split between the two", "line\r", "line\r\nnext", false},
        ShowCase{"character split between the two", "\xe5\xae", "\xe5\xae\x8c", false},
        ShowCase{"after a whole character", "\xe5\xae\x8c", "\xe5\xae\x8c\xe4\xba\x86", true}),
    [](const testing::TestParamInfo<ShowCase>& info) {
        // Test names may hold only letters, digits and '_', so every other byte becomes '_'; for
        // example, "same length, other text" becomes "same_length__other_text".
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(LogViewLongTest, TenThousandLinesReadAsTheWholeLog) {
    LogView view(nullptr);
    auto log = std::make_shared<std::string>();
    // Every line starts with "\r\n", so the document gets an empty first block plus one block per
    // line: 10001.
    for (int line = 0; line < 10000; ++line) {
        *log += "\r\nline " + std::to_string(line);
        view.ShowText(SharedText(*log));
    }
    EXPECT_EQ(view.document()->blockCount(), 10001);
    EXPECT_EQ(view.toPlainText(), DisplayText(*log));
}

// Adding lines leaves the person where they were, and the bars still reach the new last line and
// the new widest line.
TEST(LogViewScrollTest, AddedLinesKeepTheViewAndCaretAndWidenTheBars) {
    LogView view(nullptr);
    // A real size and a shown window give the scroll bars ranges, and processEvents lets the
    // layout settle.
    view.resize(300, 150);
    view.show();
    SharedTextWriter writer;
    std::string log;
    // 200 lines after an empty first block make 201 blocks.
    for (int line = 0; line < 200; ++line) {
        log += "\r\nline " + std::to_string(line);
    }
    view.ShowText(writer.Next(log));
    QApplication::processEvents();
    QScrollBar* vertical = view.verticalScrollBar();
    QScrollBar* horizontal = view.horizontalScrollBar();
    QTextCursor caret = view.textCursor();
    // The caret goes two characters into block 70 and the view scrolls to 60; both must survive
    // the additions.
    caret.setPosition(view.document()->findBlockByNumber(70).position() + 2);
    view.setTextCursor(caret);
    vertical->setValue(60);
    QApplication::processEvents();
    const int top = view.cursorForPosition(QPoint(0, 0)).blockNumber();
    const int rangeBefore = vertical->maximum();

    // Thirty more lines, then one wide line: 31 new lines, one scroll step each, hence rangeBefore
    // + 31.
    for (int line = 200; line < 230; ++line) {
        log += "\r\nline " + std::to_string(line);
        view.ShowText(writer.Next(log));
        QApplication::processEvents();
    }
    // 300 characters are wider than the 300-pixel view, so the horizontal bar must get a range.
    log += "\r\n" + std::string(300, 'w');
    view.ShowText(writer.Next(log));
    QApplication::processEvents();

    EXPECT_EQ(vertical->value(), 60);
    EXPECT_EQ(view.cursorForPosition(QPoint(0, 0)).blockNumber(), top);
    EXPECT_EQ(view.textCursor().position(), caret.position());
    EXPECT_EQ(vertical->maximum(), rangeBefore + 31);
    EXPECT_GT(horizontal->maximum(), 0) << "the widest line cannot be scrolled to";
    // At the very bottom, the top visible block must lie within the last ten, so the new end can
    // be reached.
    vertical->setValue(vertical->maximum());
    QApplication::processEvents();
    EXPECT_GE(view.cursorForPosition(QPoint(0, 0)).blockNumber(),
              view.document()->blockCount() - 10);
}

}  // namespace
