#include "support/GuiTestMain.h"

#include <QGuiApplication>

// Labels are drawn with fonts into PDF files: a QGuiApplication is enough.
int main(int argc, char** argv) {
    return vykRunGuiTests<QGuiApplication>(argc, argv);
}
