/*
 * Runs the window tests with a QApplication, which widgets need.
 */
#include "support/GuiTestMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    return vykRunGuiTests<QApplication>(argc, argv);
}
