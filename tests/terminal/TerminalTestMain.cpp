#include "support/GuiTestMain.h"
#include "terminal/CrashReport.h"

// The terminal's own application object, as the program runs it.
int main(int argc, char** argv) {
    return vykRunGuiTests<TTerminalApplication>(argc, argv);
}
