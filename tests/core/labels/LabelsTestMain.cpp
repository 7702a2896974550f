#include <gtest/gtest.h>

#include <QGuiApplication>

// Labels are drawn with fonts into PDF files: the tests need a QGuiApplication, on
// the offscreen platform also when run by hand.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
