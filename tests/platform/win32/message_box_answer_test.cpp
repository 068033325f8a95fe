// The message box's answer as the system reports it: a box the system could not show (0) is an OK
// only where OK was the one choice, so a confirmation that never appeared starts nothing.

#include <gtest/gtest.h>

#include "platform/win32window/standard_dialogs.h"

namespace {

TEST(MessageBoxAnswer, FollowsTheShownBox) {
    struct Case {
        const char* name;
        int shown;
        unsigned type;
        int answer;
    };
    const Case cases[] = {
        {"OK pressed", IDOK, MB_OKCANCEL | MB_ICONQUESTION, IDOK},
        {"Cancel pressed", IDCANCEL, MB_OKCANCEL | MB_ICONQUESTION, IDCANCEL},
        {"OK/Cancel box not shown", 0, MB_OKCANCEL | MB_ICONQUESTION, IDCANCEL},
        {"OK box closed", IDOK, MB_OK | MB_ICONSTOP, IDOK},
        {"OK box not shown", 0, MB_OK | MB_ICONSTOP, IDOK},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform::win32window::AnswerOfShownBox(row.shown, row.type), row.answer);
    }
}

}  // namespace
