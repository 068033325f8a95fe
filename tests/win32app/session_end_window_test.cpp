// A run without the dialog (the command line, the terminal) answers Windows's question before a
// logoff or shutdown through a hidden window of its own, as the dialog does: no while a drive is
// being rewritten.

#include <gtest/gtest.h>

#include "platform/termination.h"
#include "tests/win32app/session_end_window_finder.h"

namespace {

TEST(SessionEndWindowTest, RefusesTheSessionsEndWhileADriveIsBeingRewritten) {
    platform::StartTerminationRequests();
    const HWND window = wintest::SessionEndWindowOf(GetCurrentProcessId());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_NE(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 0) << "before";
    platform::HoldTermination("velmtool: the drive is being rewritten");
    EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 0) << "during";
    EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, 0), 0) << "a shutdown, during";
    platform::ReleaseTermination();
    EXPECT_NE(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 0) << "after";
}

}  // namespace
