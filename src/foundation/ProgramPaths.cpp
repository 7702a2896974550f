/*
 * Finds the running program's file and derives its folder, name and ini path from it, so every
 * other function here goes through ProgramFilePath.
 */
#include "foundation/ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vykProgramPaths {

QString ProgramFilePath() {
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationFilePath();
    }
    // Qt's own lookup needs an application object; before one exists, the /proc link is resolved
    // instead.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString ProgramFolder() {
    return QFileInfo(ProgramFilePath()).absolutePath();
}

QString ProgramFileName() {
    return QFileInfo(ProgramFilePath()).fileName();
}

QString ProgramIniPath() {
    const QFileInfo program(ProgramFilePath());
    return QDir(program.absolutePath())
        .filePath(program.completeBaseName() + QStringLiteral(".ini"));
}

}  // namespace vykProgramPaths
