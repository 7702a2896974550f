#pragma once

#include <QDateTime>
#include <QStringConverter>
#include <QStringList>

#include <cstdint>
#include <optional>

// File and folder helpers; a namespace of operations without state.
class TvykFileFunctions {
public:
    TvykFileFunctions() = delete;

    // Version of a program file as four numbers joined by "." ("1.0.0.0"). Linux
    // files carry no version resource: only the running program's own file has a
    // version, the one the build stamped into it. Empty for a missing file and for
    // any other file.
    static QString GetFileVersion(const QString& fileName);

    // Writes the text in the given encoding (the system's encoding when none is
    // given), without a byte-order mark. The file is replaced atomically, so a
    // failed save leaves the previous file as it was. False, and nothing written,
    // for an empty file name or content; failures are traced on "Main".
    static bool SaveStringToFileEncoding(
        const QString& fileName, const QString& content,
        std::optional<QStringConverter::Encoding> encoding = std::nullopt);

    // Copies, overwriting an existing target.
    static bool CopyFile(const QString& fromFile, const QString& toFile);
    // Moves a file; a target that is an existing folder receives the file under
    // its own name. True when the target exists and the source no longer does.
    static bool MoveFile(const QString& fromFile, const QString& toFile);
    // Deletes the folder with all its content.
    static bool DeleteDirectoryAndFiles(const QString& directoryPath);
    // File name without folder and extension.
    static QString ExtractJustTheFilename(const QString& fileName);
    // Adds every regular, visible file matching the mask ("*.*" when empty) to
    // files, with withSub also from all subfolders. True when one was added.
    static bool FindFiles(const QString& path, const QString& findMask, bool withSub,
                          QStringList& files);
    // Size in bytes, -1 when it cannot be read.
    static std::int64_t GetFileSize(const QString& fileName);
    // Last-write time (local), an invalid value when the file is missing.
    static QDateTime GetFileWriteTime(const QString& fileName);
    static QString GetSpecialFolderDesktop();
    // Creates a new unique temporary file and returns its name; the pattern gives
    // its extension ("txt" or ".txt") or, with a base name, the name's pattern.
    static QString GetTempFileWithPrefix(const QString& prefix, const QString& pattern);
    static QString GetTempFile(const QString& pattern);
    // Backup name in the same folder: ".txt" becomes ".~tx", no extension ".~".
    static QString FileBakName(const QString& path);
    // Renames an existing file to its backup name, replacing an older backup.
    static bool RenameToBak(const QString& path);
    // The file's bytes as single-byte (Latin-1) text; empty for a missing file.
    static QString LoadStringFromFile(const QString& fileName);
    // The file's lines (encoding from a byte-order mark, else the system's), each
    // ended by CR LF; empty for a missing file.
    static QString LoadStringFromFile2(const QString& fileName);
    // Writes the text as single-byte (Latin-1) text.
    static bool SaveStringToFile(const QString& fileName, const QString& content);
    // Writes the bytes unchanged.
    static bool SaveStringToFileAnsi(const QString& fileName, const QByteArray& content);
    // Every character other than "-", digits, ASCII letters, "_", German umlauts
    // and the characters of leaveChars becomes "_".
    static QString MakeValidFileName(const QString& name, const QString& leaveChars = {});
    // The characters that no file name may hold ("*/:<>?\| and the double quote)
    // become "_".
    static QString MakeValidFileNameStandard(const QString& fileName);
};
