#include "ModulTestSupport.h"
#include "core/BigBagLogFile.h"
#include "core/MerkInfos.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class MerkInfosTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString NotesFile() const { return m_dir.filePath(QStringLiteral("Infos.ini")); }
    QTemporaryDir m_dir;
};

TEST_F(MerkInfosTest, WritesEachNoteAndKeepsTheOtherSections) {
    {
        QFile file(NotesFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Lagerort_1]\nArtikelNr=R1002\nLzrIdnr=1000002\n");
    }
    TMerkInfos notes(NotesFile());
    EXPECT_EQ(notes.LastPakIdNr(), 0);
    int paIdNr = -1;
    int vorgang = -1;
    EXPECT_FALSE(notes.ReadBigBagInfo(paIdNr, vorgang));
    EXPECT_EQ(paIdNr, 0);
    EXPECT_EQ(vorgang, 0);

    ASSERT_TRUE(notes.WriteLastEtikett(5001, 42).Success);
    ASSERT_TRUE(notes.WriteStartBigBagInfos(0, 3).Success);
    const TMerkInfos reread(NotesFile());
    EXPECT_EQ(reread.LastPakIdNr(), 5001);
    EXPECT_EQ(reread.LastPapdIdNr(), 42);
    EXPECT_TRUE(reread.ReadBigBagInfo(paIdNr, vorgang));  // no order, but a run was started
    EXPECT_EQ(paIdNr, 0);
    EXPECT_EQ(vorgang, 3);
    EXPECT_EQ(reread.File().ReadString("Lagerort_1", "ArtikelNr", {}), "R1002");

    ASSERT_TRUE(notes.WriteClearBigBagInfos().Success);
    EXPECT_FALSE(TMerkInfos(NotesFile()).ReadBigBagInfo(paIdNr, vorgang));
}

TEST_F(MerkInfosTest, AFailedSaveIsReportedAndMemoryKeepsTheValue) {
    // A folder where the file should be: the file cannot be replaced.
    const QString blocked = m_dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/Infos.ini")));
    TMerkInfos notes(blocked + QStringLiteral("/Infos.ini"));
    const TvykFunctionResult result = notes.WriteLastEtikett(5001, 42);
    EXPECT_FALSE(result.Success);
    EXPECT_TRUE(result.Info.startsWith(QStringLiteral("Die Arbeitsnotizen")))
        << result.Info.toStdString();
    EXPECT_EQ(notes.LastPapdIdNr(), 42);  // memory keeps the value for the running program
}

class BigBagLogFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Folder() const { return m_dir.filePath(QStringLiteral("log")); }
    TBigBagLogFile::Clock Clock() {
        return [this] { return m_now; };
    }
    QString File(const char* day) const {
        return Folder() + QLatin1Char('/') + QLatin1String(day) + QStringLiteral(".log");
    }
    QTemporaryDir m_dir;
    QDateTime m_now{QDate(2026, 3, 14), QTime(7, 5, 9)};
};

TEST_F(BigBagLogFileTest, TwoRunsOfOneDayKeepBothRunsLines) {
    {
        TBigBagLogFile first(Folder(), Clock());
        ASSERT_TRUE(first.Write(QStringLiteral("Start Lauf 1")).Success);
        m_now = m_now.addSecs(60);
        ASSERT_TRUE(first.Write(QStringLiteral("DoLagerortClear 2")).Success);
    }
    TBigBagLogFile second(Folder(), Clock());
    m_now = m_now.addSecs(3600);
    ASSERT_TRUE(second.Write(QStringLiteral("Start Lauf 2 äöü")).Success);
    EXPECT_EQ(FileLines(File("2026-03-14")),
              QStringList({"07:05:09 Start Lauf 1", "07:06:09 DoLagerortClear 2",
                           "08:06:09 Start Lauf 2 äöü"}));
    EXPECT_EQ(second.Lines(), QStringList({"08:06:09 Start Lauf 2 äöü"}));
}

TEST_F(BigBagLogFileTest, ARunPastMidnightStartsTheNewDaysFile) {
    TBigBagLogFile log(Folder(), Clock());
    m_now = QDateTime(QDate(2026, 3, 14), QTime(23, 59, 58));
    ASSERT_TRUE(log.Write(QStringLiteral("vor Mitternacht")).Success);
    m_now = QDateTime(QDate(2026, 3, 15), QTime(0, 0, 1));
    ASSERT_TRUE(log.Write(QStringLiteral("nach Mitternacht")).Success);
    EXPECT_EQ(FileLines(File("2026-03-14")), QStringList({"23:59:58 vor Mitternacht"}));
    EXPECT_EQ(FileLines(File("2026-03-15")), QStringList({"00:00:01 nach Mitternacht"}));
    EXPECT_EQ(log.Lines().size(), 2);
}

TEST_F(BigBagLogFileTest, LinesThatCouldNotBeWrittenFollowWithTheNextEntry) {
    // A file where the log folder should be.
    {
        QFile blocker(Folder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    TBigBagLogFile log(Folder(), Clock());
    const TvykFunctionResult failed = log.Write(QStringLiteral("eins"));
    EXPECT_FALSE(failed.Success);
    EXPECT_TRUE(failed.Info.startsWith(QStringLiteral("Die Logdatei")))
        << failed.Info.toStdString();
    m_now = QDateTime(QDate(2026, 3, 15), QTime(6, 0, 0));
    EXPECT_FALSE(log.Write(QStringLiteral("zwei")).Success);
    EXPECT_EQ(log.PendingCount(), 2);

    ASSERT_TRUE(QFile::remove(Folder()));
    m_now = m_now.addSecs(1);
    ASSERT_TRUE(log.Write(QStringLiteral("drei")).Success);
    EXPECT_EQ(log.PendingCount(), 0);
    // Each pending line went to the file of the day it was written on.
    EXPECT_EQ(FileLines(File("2026-03-14")), QStringList({"07:05:09 eins"}));
    EXPECT_EQ(FileLines(File("2026-03-15")), QStringList({"06:00:00 zwei", "06:00:01 drei"}));
}

}  // namespace
