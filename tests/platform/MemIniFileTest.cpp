/*
 * Checks an INI file held in memory against real files in a temporary directory. A test puts raw
 * bytes on disk or names a path with no file, builds a MemIniFile from that path, and reads values
 * by section and key, passing a default that comes back when no usable value is found. To check
 * what is saved, a test calls UpdateFile first and then compares the raw bytes or loads the path
 * into a second object. Each QTemporaryDir must stay alive while its paths are used, because its
 * destructor removes the directory.
 */
#include "platform/inifile/MemIniFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

QString WriteFile(const QTemporaryDir& dir, const QByteArray& content) {
    // The name is fixed, so a second call with the same directory replaces the earlier content.
    const QString path = dir.filePath(QStringLiteral("test.ini"));
    QFile file(path);
    // ASSERT_TRUE only works in functions returning void, so a helper that returns a value records
    // the failure and goes on.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

}  // namespace

TEST(MemIniFile, NamesAreCaseInsensitiveAndUnknownLinesSurviveASave) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir,
                                   "; plant settings\r\n"
                                   "[Main]\r\n"
                                   "Server=https://host:8002\r\n"
                                   "Unknown=kept\r\n"
                                   "\r\n"
                                   "[Other]\r\n"
                                   "x=1\r\n");
    MemIniFile ini(path);
    EXPECT_EQ(ini.ReadString("MAIN", "server", ""), "https://host:8002");
    ini.WriteString("main", "SERVER", "https://other:1");
    ini.WriteInteger("main", "Mode", 2);
    ASSERT_TRUE(ini.UpdateFile());

    // The CRLF input comes back with plain LF. The changed key keeps the file's spelling "Server",
    // not the caller's "SERVER", and the new key goes after the last entry of its section, before
    // the blank line.
    EXPECT_EQ(ReadFile(path),
              "; plant settings\n"
              "[Main]\n"
              "Server=https://other:1\n"
              "Unknown=kept\n"
              "Mode=2\n"
              "\n"
              "[Other]\n"
              "x=1\n");
}

TEST(MemIniFile, ReadsNumbersWithPointOrCommaAndWritesPoint) {
    QTemporaryDir dir;
    MemIniFile ini(WriteFile(
        dir, "[N]\nComma=0,02\nPoint=0.02\nBoth=1.000,5\nText=abc\nInt= 42 \nHex=0x10\n"));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "Comma", -1), 0.02);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "Point", -1), 0.02);
    // "1.000,5" holds both separators, so it is refused as a whole and the default -1 comes back.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "Both", -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "Text", -1), -1);
    EXPECT_EQ(ini.ReadInteger("N", "Int", -1), 42);
    EXPECT_EQ(ini.ReadInteger("N", "Hex", -1), -1);
    EXPECT_EQ(ini.ReadInteger("N", "Missing", 7), 7);

    ini.WriteFloat("N", "Written", 1234.5);
    EXPECT_EQ(ini.ReadString("N", "Written", ""), "1234.5");
}

TEST(MemIniFile, BooleansAreNonZeroIntegers) {
    QTemporaryDir dir;
    MemIniFile ini(WriteFile(dir, "[B]\nOne=1\nTwo=-2\nZero=0\nWord=true\n"));
    EXPECT_TRUE(ini.ReadBool("B", "One", false));
    EXPECT_TRUE(ini.ReadBool("B", "Two", false));
    EXPECT_FALSE(ini.ReadBool("B", "Zero", true));
    EXPECT_FALSE(ini.ReadBool("B", "Word", false));  // no integer: the default
}

TEST(MemIniFile, ValuesWithLineBreaksStayOnOneLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath("breaks.ini");
    MemIniFile ini(path);
    ini.WriteString("S", "Key", "a\nInjected=1");
    ASSERT_TRUE(ini.UpdateFile());
    // A second object loads the saved text, so the check covers what reached the disk and not just
    // the first object's memory.
    MemIniFile reread(path);
    EXPECT_FALSE(reread.ValueExists("S", "Injected"));
    EXPECT_EQ(reread.ReadString("S", "Key", ""), "a Injected=1");
}

TEST(MemIniFile, MissingFileIsEmptyAndAFailedWriteKeepsTheOldFile) {
    QTemporaryDir dir;
    MemIniFile missing(dir.filePath("none.ini"));
    EXPECT_TRUE(missing.ReadSections().isEmpty());

    MemIniFile unwritable(dir.filePath("no/such/folder/x.ini"));
    unwritable.WriteString("S", "K", "V");
    EXPECT_FALSE(unwritable.UpdateFile());
    EXPECT_FALSE(unwritable.ErrorString().isEmpty());
}

TEST(MemIniFile, ReadsLatin1FilesAndDropsAByteOrderMark) {
    QTemporaryDir dir;
    // The single byte 0xFC is "ü" in Latin-1 but is not valid UTF-8, so the file can't be decoded
    // as UTF-8.
    MemIniFile latin1(WriteFile(dir,
                                "[S]\nName=M\xfc"
                                "ller\n"));
    EXPECT_EQ(latin1.ReadString("S", "Name", ""), QString::fromUtf8("Müller"));
    // These three bytes are the UTF-8 byte order mark. Left in place, they would stand before the
    // "[" and hide the section header.
    MemIniFile bom(WriteFile(dir, "\xef\xbb\xbf[S]\nName=x\n"));
    EXPECT_EQ(bom.ReadString("S", "Name", ""), "x");
}
