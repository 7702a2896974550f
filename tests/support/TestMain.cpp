#include <gtest/gtest.h>

#include <QCoreApplication>

// Every test program runs under a Qt application object, as the terminal's
// non-window code does, so that timers, event loops and paths behave as in use.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
