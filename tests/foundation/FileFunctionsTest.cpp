/*
 * Exercises TvykFileFunctions against real files, from version lookup and encoded saves to
 * searching, backup names and temporary files. The fixture tests work in a temporary folder,
 * create their input with Write and check the raw bytes with ReadAll, so a wrong encoding or line
 * end shows up on disk. The FileNameTest cases do without the folder, and the one that creates
 * files removes them itself.
 */
#include "foundation/FileFunctions.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// A file that cannot be opened yields a marker instead of an empty array, so a comparison tells a
// missing file from an empty one.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE leaves only this function, so the calling test goes on after a failed open. Existing
// content is truncated, and the file is closed on return, before the code under test reads it.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class FileFunctionsTest : public testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    // GoogleTest builds a new fixture for each test, so equal file names in two tests never meet;
    // the folder goes with the fixture.
    QTemporaryDir dir;
};

TEST_F(FileFunctionsTest, FileVersionComesFromTheBuildForTheProgramOnly) {
    const QString version =
        TvykFileFunctions::GetFileVersion(QCoreApplication::applicationFilePath());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(version).hasMatch())
        << version.toStdString();
    EXPECT_TRUE(version.startsWith(QStringLiteral(VYK_PROGRAM_VERSION)));

    Write(Path("plain.txt"), "x");
    EXPECT_EQ(TvykFileFunctions::GetFileVersion(Path("plain.txt")), "");
    EXPECT_EQ(TvykFileFunctions::GetFileVersion(Path("missing.exe")), "");
}

TEST_F(FileFunctionsTest, SavesInTheChosenEncodingWithoutByteOrderMark) {
    ASSERT_TRUE(TvykFileFunctions::SaveStringToFileEncoding(Path("u8.xml"), "Äpfel",
                                                            QStringConverter::Utf8));
    EXPECT_EQ(ReadAll(Path("u8.xml")), "\xC3\x84pfel");
    ASSERT_TRUE(TvykFileFunctions::SaveStringToFileEncoding(Path("u16.xml"), "Ä",
                                                            QStringConverter::Utf16LE));
    // The length is given because the second byte is zero and a plain C string would end before
    // it.
    EXPECT_EQ(ReadAll(Path("u16.xml")), QByteArray("\xC4\x00", 2));
    ASSERT_TRUE(
        TvykFileFunctions::SaveStringToFileEncoding(Path("l1.xml"), "Ä", QStringConverter::Latin1));
    EXPECT_EQ(ReadAll(Path("l1.xml")), "\xC4");
}

TEST_F(FileFunctionsTest, FailedSaveWritesNothingAndKeepsTheOldFile) {
    EXPECT_FALSE(TvykFileFunctions::SaveStringToFileEncoding(Path("empty.xml"), ""));
    EXPECT_FALSE(QFile::exists(Path("empty.xml")));
    EXPECT_FALSE(TvykFileFunctions::SaveStringToFileEncoding("", "Inhalt"));
    // The parent folders do not exist, and the save fails.
    EXPECT_FALSE(TvykFileFunctions::SaveStringToFileEncoding(Path("kein/Ordner/a.xml"), "Inhalt"));

    Write(Path("old.xml"), "alt");
    // The euro sign has no Latin-1 byte: nothing is written rather than a "?".
    EXPECT_FALSE(TvykFileFunctions::SaveStringToFileEncoding(Path("old.xml"), "5 €",
                                                             QStringConverter::Latin1));
    EXPECT_EQ(ReadAll(Path("old.xml")), "alt");
    // Neither the refused saves nor a temporary leftover may appear beside the old file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"old.xml"}));
}

TEST_F(FileFunctionsTest, CopyAndMoveFiles) {
    Write(Path("a.txt"), "neu");
    Write(Path("b.txt"), "alt");
    EXPECT_TRUE(TvykFileFunctions::CopyFile(Path("a.txt"), Path("b.txt")));
    EXPECT_EQ(ReadAll(Path("b.txt")), "neu");

    QDir(dir.path()).mkdir("ziel");
    // The target is an existing folder, so the file moves into it under its own name.
    EXPECT_TRUE(TvykFileFunctions::MoveFile(Path("a.txt"), Path("ziel")));
    EXPECT_FALSE(QFile::exists(Path("a.txt")));
    EXPECT_EQ(ReadAll(Path("ziel/a.txt")), "neu");
    EXPECT_FALSE(TvykFileFunctions::MoveFile(Path("fehlt.txt"), Path("x.txt")));

    EXPECT_TRUE(TvykFileFunctions::DeleteDirectoryAndFiles(Path("ziel")));
    EXPECT_FALSE(QFileInfo::exists(Path("ziel")));
}

TEST_F(FileFunctionsTest, FindFilesLeavesOutHiddenFilesAndFolders) {
    QDir(dir.path()).mkpath("sub/deeper");
    Write(Path("a.txt"), "");
    Write(Path(".hidden.txt"), "");
    Write(Path("b.log"), "");
    Write(Path("sub/deeper/c.txt"), "");

    QStringList files;
    EXPECT_TRUE(TvykFileFunctions::FindFiles(dir.path(), "*.txt", true, files));
    // Sorting makes the comparison independent of the order in which the files are found.
    files.sort();
    EXPECT_EQ(files, QStringList({Path("a.txt"), Path("sub/deeper/c.txt")}));

    files.clear();
    // An empty mask matches all names; without subfolders that leaves a.txt and b.log.
    EXPECT_TRUE(TvykFileFunctions::FindFiles(dir.path(), "", false, files));
    EXPECT_EQ(files.size(), 2);
    files.clear();
    // The folder holds only another folder, and finding no file returns false.
    EXPECT_FALSE(TvykFileFunctions::FindFiles(Path("sub"), "*.*", false, files));
}

// The backup extension is a tilde plus the first two characters of the old one, so txt becomes
// ~tx.
TEST_F(FileFunctionsTest, BackupNames) {
    EXPECT_EQ(TvykFileFunctions::FileBakName("/d/run.txt"), "/d/run.~tx");
    EXPECT_EQ(TvykFileFunctions::FileBakName("/d/run.db"), "/d/run.~db");
    EXPECT_EQ(TvykFileFunctions::FileBakName("/d/run"), "/d/run.~");

    Write(Path("x.ini"), "neu");
    Write(Path("x.~in"), "alt");
    // An older backup exists already and has to be replaced.
    EXPECT_TRUE(TvykFileFunctions::RenameToBak(Path("x.ini")));
    EXPECT_EQ(ReadAll(Path("x.~in")), "neu");
    EXPECT_FALSE(QFile::exists(Path("x.ini")));
}

TEST_F(FileFunctionsTest, LoadAndSaveText) {
    // The input has a byte order mark, a bare LF and no final line end; the loader drops the mark
    // and ends each line with CRLF.
    Write(Path("lines.txt"), "\xEF\xBB\xBFÄ\nb\r\nc");
    EXPECT_EQ(TvykFileFunctions::LoadStringFromFile2(Path("lines.txt")), "Ä\r\nb\r\nc\r\n");
    EXPECT_EQ(TvykFileFunctions::LoadStringFromFile2(Path("fehlt.txt")), "");

    EXPECT_TRUE(TvykFileFunctions::SaveStringToFile(Path("l1.txt"), "Ä"));
    EXPECT_EQ(ReadAll(Path("l1.txt")), "\xC4");
    EXPECT_EQ(TvykFileFunctions::LoadStringFromFile(Path("l1.txt")), "Ä");
    EXPECT_EQ(TvykFileFunctions::GetFileSize(Path("l1.txt")), 1);
    EXPECT_EQ(TvykFileFunctions::GetFileSize(Path("fehlt.txt")), -1);
    EXPECT_FALSE(TvykFileFunctions::GetFileWriteTime(Path("fehlt.txt")).isValid());
}

TEST(FileNameTest, ValidFileNames) {
    // Both blanks and the ampersand become underscores, which gives three in a row; the dot,
    // passed as second argument, stays.
    EXPECT_EQ(TvykFileFunctions::MakeValidFileName("Müller & Söhne 1.pdf", "."),
              "Müller___Söhne_1.pdf");
    EXPECT_EQ(TvykFileFunctions::MakeValidFileNameStandard("a/b\\c:d*e?f\"g<h>i|j k"),
              "a_b_c_d_e_f_g_h_i_j k");
    EXPECT_EQ(TvykFileFunctions::ExtractJustTheFilename("/x/y/Bericht.2024.pdf"), "Bericht.2024");
}

TEST(FileNameTest, TempFilesAreCreatedWithPrefixAndExtension) {
    const QString plain = TvykFileFunctions::GetTempFile({});
    const QString withExtension = TvykFileFunctions::GetTempFileWithPrefix("vyk", "xml");
    EXPECT_TRUE(QFileInfo(plain).isFile());
    EXPECT_TRUE(QFileInfo(withExtension).fileName().startsWith("vyk"));
    EXPECT_TRUE(withExtension.endsWith(".xml"));
    EXPECT_TRUE(QFileInfo(withExtension).isFile());
    QFile::remove(plain);
    QFile::remove(withExtension);
}

}  // namespace
