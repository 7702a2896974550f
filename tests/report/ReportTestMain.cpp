#include "support/GuiTestMain.h"

#include <QApplication>

// The designer is a window: the label tests need a QApplication.
int main(int argc, char** argv) {
    return vykRunGuiTests<QApplication>(argc, argv);
}
