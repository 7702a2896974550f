#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

// Runs the GoogleTest cases of a folder whose tests draw or show windows under the
// application object App (QGuiApplication, QApplication or a subclass). They run
// on the offscreen platform: the CTest registration sets it, and so does this for
// runs without it (the test discovery at build time, a run by hand).
template <class App>
int vykRunGuiTests(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    App app(argc, argv);
    return RUN_ALL_TESTS();
}
