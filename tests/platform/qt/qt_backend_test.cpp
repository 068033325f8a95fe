// The Qt backend hands every change of a log's text to the Qt thread: whatever the toolkit's text
// becomes (grown, replaced by a shorter one, grown past any buffer, split inside a "\r\n" or a
// character), the log control then reads as that text.

#include "platform/qt/qt_backend.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <atomic>
#include <string>

#include "platform/qt/display_text.h"
#include "platform/window/ui_thread.h"
#include "tests/platform/qt/qt_session.h"
#include "tests/support/small_dialog.h"

namespace {

using platform::qt::DisplayText;

TEST(QtBackendTest, LogReadsAsTheToolkitsTextAfterEveryChange) {
    qttest::QtSession session;
    std::atomic<testsupport::SmallDialog*> open{nullptr};
    session.Start([&] {
        testsupport::RegisterSmallDialogResources();
        testsupport::SmallDialog dialog;
        open = &dialog;
        dialog.DoModal();
        open = nullptr;
    });
    platform::qt::QtDialog* window = session.WaitForDialog(testsupport::kSmallDialogLayout);
    ASSERT_NE(window, nullptr);
    auto* log = qobject_cast<QPlainTextEdit*>(window->ControlById(testsupport::kSmallLogEdit));
    ASSERT_NE(log, nullptr);

    std::string lines;
    for (int line = 0; line < 300; ++line) {
        lines += "\r\nline " + std::to_string(line);
    }
    struct Step {
        const char* name;
        std::string text;
    };
    const Step steps[] = {
        {"first line", "\r\nfirst"},
        {"line added", "\r\nfirst\r\nsecond"},
        {"shorter text after Start", "\r\nnew"},
        {"grown past any buffer", "\r\nnew" + lines},
        {"same length, other text", "\r\nnex" + lines},
        {"break split between two texts", "line\r"},
        {"rest of the break", "line\r\nnext"},
        {"character split between two texts", "ok \xe5\xae"},
        {"rest of the character", "ok \xe5\xae\x8c"},
        {"emptied", ""},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(platform::ui::Post([&open, text = step.text] {
            platform::SetWindowTextA(open.load()->m_edtLog.GetSafeHwnd(), text.c_str());
        }));
        EXPECT_TRUE(qttest::WaitFor([&] { return log->toPlainText() == DisplayText(step.text); }))
            << step.name << ": " << log->toPlainText().toStdString();
    }
    EXPECT_TRUE(session.CloseEverything());
}

}  // namespace
