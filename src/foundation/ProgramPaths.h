#pragma once

#include <QString>

// Paths derived from the running program's own file.
namespace vykProgramPaths {

// Absolute path of the program file (the test program's file under tests).
QString ProgramFilePath();
// Folder that holds the program file.
QString ProgramFolder();
// The program file's name, e.g. "vykPesoraDormak64".
QString ProgramFileName();
// The ini file named after the program, beside it: "<folder>/<name>.ini".
QString ProgramIniPath();

}  // namespace vykProgramPaths
