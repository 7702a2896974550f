#include <gtest/gtest.h>

#include "terminal/CrashReport.h"

#include <QApplication>

// The terminal's windows are tested on the offscreen platform under a QApplication;
// the CTest registration sets the platform, this main does it for runs by hand.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TTerminalApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
