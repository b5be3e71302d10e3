// GoogleTest's main for tests that need a Qt application (message boxes, the busy cursor).
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    // These tests show no window; listing them for ctest must work without a display too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
