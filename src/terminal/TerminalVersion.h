#pragma once

#include <QString>

// The name under which the terminal runs; its ini file carries the same name.
inline QString TerminalProgramName() {
    return QStringLiteral(VYK_PROGRAM_NAME);
}
