/*
 * Tests two file-backed helpers on real files in temporary folders: the notes in an ini file and
 * the log with one file per day. The notes tests write through one TMerkInfos and read back
 * through a fresh one on the same path, which shows what reached the disk. The log tests hand
 * TBigBagLogFile a clock that reads the fixture's m_now, so moving m_now chooses both the time
 * stamp and the day's file. The parameterised test runs the log on a medium that is filled and
 * later freed, then compares the whole file with the expected lines.
 */
#include "ModulTestSupport.h"
#include "core/BigBagLogFile.h"
#include "core/MerkInfos.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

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
    // Starting at -1 shows that ReadBigBagInfo sets both outputs to 0 even when it returns false.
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
    // A section the notes do not own must survive both saves.
    EXPECT_EQ(reread.File().ReadString("Lagerort_1", "ArtikelNr", {}), "R1002");

    ASSERT_TRUE(notes.WriteClearBigBagInfos().Success);
    EXPECT_FALSE(TMerkInfos(NotesFile()).ReadBigBagInfo(paIdNr, vorgang));
}

TEST_F(MerkInfosTest, AFailedSaveIsReportedAndMemoryKeepsTheValue) {
    // A folder where the file should be: the file cannot be replaced.
    const QString blocked = m_dir.filePath(QStringLiteral("blocked"));
    // A directory in the file's place stops the save even for root, whom a read-only permission
    // would not hold back.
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
    // The lambda reads m_now at each call, so a log already constructed sees later changes; the
    // log must not outlive the fixture.
    TBigBagLogFile::Clock Clock() {
        return [this] { return m_now; };
    }
    QString File(const char* day) const {
        return Folder() + QLatin1Char('/') + QLatin1String(day) + QStringLiteral(".log");
    }
    QTemporaryDir m_dir;
    // Single-digit hour, minute and second make the expected stamps check the zero padding:
    // 07:05:09.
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
    // Moved after the construction, so the expected 08:06:09 (07:06:09 plus 3600 s) shows that the
    // stamp is taken when the line is written.
    m_now = m_now.addSecs(3600);
    ASSERT_TRUE(second.Write(QStringLiteral("Start Lauf 2 äöü")).Success);
    EXPECT_EQ(FileLines(File("2026-03-14")),
              QStringList({"07:05:09 Start Lauf 1", "07:06:09 DoLagerortClear 2",
                           "08:06:09 Start Lauf 2 äöü"}));
    // Lines() holds this object's own entries only, although the day's file now has three.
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
        // Opening for writing creates an empty regular file under the folder's name, so the folder
        // cannot be made.
        QFile blocker(Folder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    TBigBagLogFile log(Folder(), Clock());
    const TvykFunctionResult failed = log.Write(QStringLiteral("eins"));
    EXPECT_FALSE(failed.Success);
    EXPECT_TRUE(failed.Info.startsWith(QStringLiteral("Die Logdatei")))
        << failed.Info.toStdString();
    // The day changes while "eins" is still pending, so the pending lines belong to two different
    // files.
    m_now = QDateTime(QDate(2026, 3, 15), QTime(6, 0, 0));
    EXPECT_FALSE(log.Write(QStringLiteral("zwei")).Success);
    EXPECT_EQ(log.PendingCount(), 2);

    // Only the blocker is removed; the next write has to create the folder itself before it
    // delivers all three lines.
    ASSERT_TRUE(QFile::remove(Folder()));
    m_now = m_now.addSecs(1);
    ASSERT_TRUE(log.Write(QStringLiteral("drei")).Success);
    EXPECT_EQ(log.PendingCount(), 0);
    // Each pending line went to the file of the day it was written on.
    EXPECT_EQ(FileLines(File("2026-03-14")), QStringList({"07:05:09 eins"}));
    EXPECT_EQ(FileLines(File("2026-03-15")), QStringList({"06:00:00 zwei", "06:00:01 drei"}));
}

// A medium that runs full while the log writes to it: a small tmpfs filled up
// by a second file (needs root), or a limit on the size of the process's files.
class FullMedium {
public:
    // The test deletes the medium through this base, and the derived destructors undo a mount or a
    // process-wide limit.
    virtual ~FullMedium() = default;
    // Empty when the medium is ready; otherwise why it cannot be made here.
    virtual QString Unavailable() const = 0;
    virtual QString Folder() const = 0;
    // Call it after the log's first successful write, as FileSizeLimit measures that file. It
    // returns void because the ASSERT macros need that; a failed one leaves only this function,
    // not the test.
    virtual void Fill() = 0;
    virtual void MakeRoom() = 0;
    // The German reason the log must report while the medium is full.
    virtual QString Reason() const = 0;
};

class FullTmpfs final : public FullMedium {
public:
    FullTmpfs() {
        if (::geteuid() != 0) {
            m_unavailable = QStringLiteral("mounting a tmpfs needs root");
        } else if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                           "size=64k") != 0) {
            m_unavailable = QStringLiteral("tmpfs cannot be mounted here");
        } else {
            m_mounted = true;
        }
    }
    // The body runs before m_dir is destroyed, so the mount is gone when the temporary folder is
    // removed. MNT_DETACH detaches it even if a file on it is still open.
    ~FullTmpfs() override {
        if (m_mounted) {
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
        }
    }
    QString Unavailable() const override { return m_unavailable; }
    QString Folder() const override { return m_dir.filePath(QStringLiteral("log")); }
    void Fill() override {
        QFile filler(Filler());
        // Unbuffered, so that a refused write shows in the result of write() instead of staying in
        // QFile's buffer.
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(512, 'x');
        // A short count or -1 ends the loop. tmpfs hands out whole pages, so the log can still use
        // the rest of a page it already holds.
        while (filler.write(block) == block.size()) {
        }
    }
    void MakeRoom() override { ASSERT_TRUE(QFile::remove(Filler())); }
    QString Reason() const override { return QStringLiteral("Kein Speicherplatz auf dem Gerät"); }

private:
    QString Filler() const { return m_dir.filePath(QStringLiteral("filler")); }
    QTemporaryDir m_dir;
    QString m_unavailable;
    bool m_mounted = false;
};

class FileSizeLimit final : public FullMedium {
public:
    FileSizeLimit() {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default SIGXFSZ ends the process; when it is ignored, a write past the limit fails
        // with EFBIG.
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);  // a refused write, not an end
    }
    // Limit and handler apply to the whole process and would affect later tests. The limit goes
    // back first, so the signal stays ignored while the limit is low.
    ~FileSizeLimit() override {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    QString Unavailable() const override { return QString(); }
    QString Folder() const override { return m_dir.filePath(QStringLiteral("log")); }
    // Room for a few more lines of the one log file in the folder.
    void Fill() override {
        const QStringList logs = QDir(Folder()).entryList(QDir::Files);
        ASSERT_EQ(logs.size(), 1);
        const qint64 size = QFileInfo(QDir(Folder()).filePath(logs.front())).size();
        rlimit limit = m_saved;
        // Only the soft limit drops, so MakeRoom can raise it again without privileges. With the
        // 112-byte first line the limit is 1112: entries 1 to 8 bring the file to 1008 bytes, and
        // entry 9 would need 1120.
        limit.rlim_cur = static_cast<rlim_t>(size + 1000);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    void MakeRoom() override { ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &m_saved), 0); }
    QString Reason() const override { return QStringLiteral("Die Datei ist zu groß"); }

private:
    QTemporaryDir m_dir;
    rlimit m_saved{};
    void (*m_savedHandler)(int) = SIG_DFL;
};

class BigBagLogFullMediumTest : public BigBagLogFileTest,
                                public testing::WithParamInterface<const char*> {
protected:
    // Any parameter other than "tmpfs" gives the file size limit.
    std::unique_ptr<FullMedium> MakeMedium() const {
        if (QLatin1String(GetParam()) == QLatin1String("tmpfs")) {
            return std::make_unique<FullTmpfs>();
        }
        return std::make_unique<FileSizeLimit>();
    }
    // Lines long enough that one of them crosses the point where the medium is full.
    static QString Entry(int number) {
        // Entry(7) is "Eintrag 007 " and 90 dashes, 102 characters; stamp and newline make it 112
        // bytes in the file.
        return QStringLiteral("Eintrag %1 ").arg(number, 3, 10, QLatin1Char('0')) +
               QString(90, QLatin1Char('-'));
    }
};

TEST_P(BigBagLogFullMediumTest, EachLineIsWrittenOnceOrNotAtAll) {
    // Declared before the log, so it is destroyed after it.
    const std::unique_ptr<FullMedium> medium = MakeMedium();
    if (!medium->Unavailable().isEmpty()) {
        GTEST_SKIP() << medium->Unavailable().toStdString();
    }
    TBigBagLogFile log(medium->Folder(), Clock());
    ASSERT_TRUE(log.Write(Entry(0)).Success);
    medium->Fill();

    int number = 1;
    TvykFunctionResult result;
    // The bound ends the loop if the medium never fills; after the break, number is the entry that
    // failed first.
    for (; number < 500; ++number) {
        result = log.Write(Entry(number));
        if (!result.Success) {
            break;
        }
    }
    ASSERT_FALSE(result.Success) << "the medium never ran full";
    EXPECT_TRUE(result.Info.contains(medium->Reason())) << result.Info.toStdString();
    EXPECT_FALSE(log.Write(Entry(++number)).Success);  // a second batch while full
    EXPECT_EQ(log.PendingCount(), 2);

    medium->MakeRoom();
    // This write must also deliver the two pending entries. If entry 9 failed first, 10 is the
    // second failure and 11 the one written here.
    ASSERT_TRUE(log.Write(Entry(++number)).Success);
    QStringList expected;
    // The clock never moves here, so each line has the same stamp. A leftover fragment of a partly
    // written line, a repeat or a gap would break the comparison.
    for (int i = 0; i <= number; ++i) {
        expected << QStringLiteral("07:05:09 ") + Entry(i);
    }
    EXPECT_EQ(FileLines(log.FileNameFor(m_now.date())), expected);
}

INSTANTIATE_TEST_SUITE_P(Media, BigBagLogFullMediumTest,
                         testing::Values("tmpfs", "file-size-limit"));

}  // namespace
