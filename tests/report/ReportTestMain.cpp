#include <gtest/gtest.h>

#include <QApplication>

// Labels are drawn with fonts and the designer is a window: the tests need a
// QApplication, on the offscreen platform also when run by hand.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
