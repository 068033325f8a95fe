// The Qt tests' main: Qt owns the main thread, as in velmtool; the toolkit's user-interface
// thread is started by each test.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    // Listing the tests happens without the test's environment; never reach for a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
