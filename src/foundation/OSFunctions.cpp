/*
 * Small queries about file names, the host and the current user, each independent of the others.
 */
#include "foundation/OSFunctions.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString TvykOSFunctions::vykGetFileNameWithoutBitness(const QString& fileName) {
    const QFileInfo file(fileName);
    const QString baseName = file.completeBaseName();
    if (!baseName.endsWith(QStringLiteral("64")) && !baseName.endsWith(QStringLiteral("32"))) {
        return fileName;
    }
    const QString suffix = file.suffix().isEmpty() ? QString() : u'.' + file.suffix();
    const QString name = baseName.chopped(2) + suffix;
    // A bare name is returned without a folder, because path() gives "." for it and the result
    // would otherwise start with "./".
    return fileName.contains(u'/') ? QDir(file.path()).filePath(name) : name;
}

QString TvykOSFunctions::GetPCName() {
    return QSysInfo::machineHostName();
}

QString TvykOSFunctions::GetPCUserName() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system sets no limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is reported as success with a null result, so both are tested. The
    // name points into buffer and must be converted before returning.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr) {
        return {};
    }
    return QString::fromLocal8Bit(found->pw_name);
}
