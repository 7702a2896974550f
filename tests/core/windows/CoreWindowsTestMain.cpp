#include <gtest/gtest.h>

#include <QApplication>

// Widget tests need a QApplication. They run on the offscreen platform: the CTest
// registration sets it, and so does this main for runs without it (the test
// discovery at build time, a run by hand without a display).
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
