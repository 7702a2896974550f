/*
 * Runs the terminal; the application object must exist before the program.
 */
#include "terminal/CrashReport.h"
#include "terminal/TerminalProgram.h"

int main(int argc, char** argv) {
    TTerminalApplication app(argc, argv);
    TTerminalProgram program;
    return program.Run();
}
