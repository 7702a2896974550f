/*
 * Reads, writes, copies, names and searches files, with no state shared between calls. Failures
 * come back as false, -1 or an empty value; the helpers Encode and WriteAtomically throw, and
 * SaveStringToFileEncoding catches and logs that. The text writers build a complete new file
 * before the old one is replaced. CopyFile and RenameToBak instead remove an existing target
 * first, because Qt's copy and rename do not overwrite, and MoveFile is built on CopyFile.
 */
#include "foundation/FileFunctions.h"

#include "foundation/Exceptions.h"
#include "foundation/ProgramPaths.h"
#include "foundation/Trace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <QVersionNumber>

namespace {

// The build's version, always with four numbers.
QString ProgramVersion() {
    QList<int> parts = QVersionNumber::fromString(QStringLiteral(VYK_PROGRAM_VERSION)).segments();
    parts.resize(4, 0);
    return QVersionNumber(parts).toString();
}

bool IsSameFile(const QFileInfo& left, const QFileInfo& right) {
    // The canonical path of a missing file is empty; without the first test two missing files
    // would count as the same. Links are resolved, so a link equals the file it points to.
    return !left.canonicalFilePath().isEmpty() &&
           left.canonicalFilePath() == right.canonicalFilePath();
}

QByteArray Encode(const QString& content, QStringConverter::Encoding encoding) {
    QStringEncoder encoder(encoding);
    QByteArray bytes = encoder.encode(content);
    // The error is known only after the conversion, which the assignment to a QByteArray carries
    // out, so this order matters.
    if (encoder.hasError()) {
        throw EvykFehler(
            QStringLiteral("Der Text ist in der gewählten Kodierung nicht darstellbar"));
    }
    return bytes;
}

// Writes the bytes to a new version of the file that replaces the old one only
// once it is complete.
void WriteAtomically(const QString& fileName, const QByteArray& bytes) {
    QSaveFile file(fileName);
    // A short write counts as a failure. Without a successful commit the QSaveFile drops its
    // temporary data and the old file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw EvykFehler(file.errorString() + QStringLiteral(": ") + fileName);
    }
}

bool WriteBytes(const QString& fileName, const QByteArray& bytes) {
    QSaveFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool IsLetterForFileName(QChar c) {
    static const QString kUmlauts = QStringLiteral("ÄÖÜäöü");
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
           u == u'-' || u == u'_' || kUmlauts.contains(c);
}

}  // namespace

QString TvykFileFunctions::GetFileVersion(const QString& fileName) {
    const QFileInfo file(fileName);
    if (!file.exists()) {
        return {};
    }
    if (IsSameFile(file, QFileInfo(vykProgramPaths::ProgramFilePath()))) {
        return ProgramVersion();
    }
    return {};
}

bool TvykFileFunctions::SaveStringToFileEncoding(
    const QString& fileName, const QString& content,
    std::optional<QStringConverter::Encoding> encoding) {
    if (fileName.isEmpty() || content.isEmpty()) {
        return false;
    }
    try {
        // Encoding comes before the file is opened, so text that cannot be represented leaves the
        // old file untouched.
        WriteAtomically(fileName, Encode(content, encoding.value_or(QStringConverter::System)));
        return true;
    } catch (const std::exception& error) {
        TvykTrace::Main().LogException(QStringLiteral("SaveStringToFileEncoding"), error);
        return false;
    }
}

bool TvykFileFunctions::CopyFile(const QString& fromFile, const QString& toFile) {
    if (!QFileInfo(fromFile).isFile()) {
        return false;
    }
    if (QFileInfo::exists(toFile) && !QFile::remove(toFile)) {
        return false;
    }
    return QFile::copy(fromFile, toFile);
}

bool TvykFileFunctions::MoveFile(const QString& fromFile, const QString& toFile) {
    QString target = toFile;
    if (QFileInfo(toFile).isDir()) {
        target = QDir(toFile).filePath(QFileInfo(fromFile).fileName());
    }
    if (CopyFile(fromFile, target) && QFileInfo::exists(fromFile) && QFileInfo::exists(target)) {
        QFile::remove(fromFile);
    }
    // The answer comes from the disk: if the source could not be removed after copying, both files
    // remain and the result is false.
    return QFileInfo::exists(target) && !QFileInfo::exists(fromFile);
}

bool TvykFileFunctions::DeleteDirectoryAndFiles(const QString& directoryPath) {
    QDir directory(directoryPath);
    // An empty path would make QDir mean the current directory, so it must be refused before
    // anything is removed.
    return !directoryPath.isEmpty() && directory.exists() && directory.removeRecursively();
}

QString TvykFileFunctions::ExtractJustTheFilename(const QString& fileName) {
    return QFileInfo(fileName).completeBaseName();
}

bool TvykFileFunctions::FindFiles(const QString& path, const QString& findMask, bool withSub,
                                  QStringList& files) {
    if (path.isEmpty()) {
        return false;
    }
    // "*.*" is the mask of every file, also of those without an extension.
    const QString mask =
        findMask.isEmpty() || findMask == QStringLiteral("*.*") ? QStringLiteral("*") : findMask;
    const auto flags = withSub ? QDirIterator::Subdirectories | QDirIterator::FollowSymlinks
                               : QDirIterator::NoIteratorFlags;
    QDirIterator it(path, {mask}, QDir::Files, flags);
    bool found = false;
    while (it.hasNext()) {
        // Matches are added to what the caller's list already holds; the result tells only whether
        // this search added some.
        files.append(it.next());
        found = true;
    }
    return found;
}

std::int64_t TvykFileFunctions::GetFileSize(const QString& fileName) {
    const QFileInfo file(fileName);
    return file.isFile() ? file.size() : -1;
}

QDateTime TvykFileFunctions::GetFileWriteTime(const QString& fileName) {
    const QFileInfo file(fileName);
    return file.exists() ? file.lastModified() : QDateTime();
}

QString TvykFileFunctions::GetSpecialFolderDesktop() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString TvykFileFunctions::GetTempFileWithPrefix(const QString& prefix, const QString& pattern) {
    QString baseName = QStringLiteral("XXXXXX");
    QString extension;
    if (!pattern.isEmpty()) {
        const QString withDot = pattern.contains(u'.') ? pattern : u'.' + pattern;
        const qsizetype dot = withDot.lastIndexOf(u'.');
        // "report.txt" gives "report_XXXXXX" and ".txt"; "txt" or ".txt" has its dot at 0 and
        // gives only the extension. QTemporaryFile replaces the X characters to make the name
        // unique.
        if (dot > 0) {
            baseName = withDot.left(dot) + QStringLiteral("_XXXXXX");
        }
        extension = withDot.mid(dot);
    }
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(prefix + baseName + extension));
    // The file is created by open and stays on disk, so the name is reserved and the caller has to
    // delete it.
    file.setAutoRemove(false);
    return file.open() ? file.fileName() : QString();
}

QString TvykFileFunctions::GetTempFile(const QString& pattern) {
    return GetTempFileWithPrefix(QString(), pattern);
}

// "report.docx" becomes "report.~do" and "README" becomes "README.~". Names that differ only
// behind the second letter of the extension share one backup name.
QString TvykFileFunctions::FileBakName(const QString& path) {
    const QFileInfo file(path);
    const QString suffix = file.suffix();
    const QString bakSuffix = (QStringLiteral("~") + suffix).left(3);
    const QString base = suffix.isEmpty() && !file.fileName().endsWith(u'.')
                             ? file.fileName()
                             : file.fileName().left(file.fileName().size() - suffix.size() - 1);
    return QDir(file.path()).filePath(base + u'.' + bakSuffix);
}

bool TvykFileFunctions::RenameToBak(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    const QString bakName = FileBakName(path);
    // The previous backup is deleted here, so only one generation is kept.
    if (QFileInfo::exists(bakName) && !QFile::remove(bakName)) {
        return false;
    }
    return QFile::rename(path, bakName);
}

QString TvykFileFunctions::LoadStringFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Each byte becomes the character with the same number, so text saved by SaveStringToFile
    // comes back unchanged if it holds Latin-1 characters only.
    return QString::fromLatin1(file.readAll());
}

QString TvykFileFunctions::LoadStringFromFile2(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    // A byte order mark decides the encoding; without one the system's is used.
    const auto encoding =
        QStringConverter::encodingForData(bytes).value_or(QStringConverter::System);
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    // The pair comes first in the pattern so that "\r\n" is one break, not two. Both "a\nb" and
    // "a\nb\n" end up as "a\r\nb\r\n".
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    QString result;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A final line break ends the last line; it does not start another one.
        if (i == lines.size() - 1 && lines[i].isEmpty()) {
            break;
        }
        result += lines[i] + QStringLiteral("\r\n");
    }
    return result;
}

bool TvykFileFunctions::SaveStringToFile(const QString& fileName, const QString& content) {
    return WriteBytes(fileName, content.toLatin1());
}

bool TvykFileFunctions::SaveStringToFileAnsi(const QString& fileName, const QByteArray& content) {
    return WriteBytes(fileName, content);
}

QString TvykFileFunctions::MakeValidFileName(const QString& name, const QString& leaveChars) {
    QString result = name;
    for (QChar& c : result) {
        // "Größe 5/7" gives "Grö_e_5_7". The dot is replaced too unless leaveChars contains it,
        // which matters for names with an extension.
        if (!IsLetterForFileName(c) && !leaveChars.contains(c)) {
            c = u'_';
        }
    }
    return result;
}

// Path separators are replaced as well, so this takes a bare name and not a path: "C:\x" becomes
// "C__x".
QString TvykFileFunctions::MakeValidFileNameStandard(const QString& fileName) {
    static const QString kForbidden = QStringLiteral("\"*/:<>?\\|");
    QString result = fileName;
    for (QChar& c : result) {
        if (kForbidden.contains(c)) {
            c = u'_';
        }
    }
    return result;
}
