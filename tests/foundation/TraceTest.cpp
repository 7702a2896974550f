/*
 * Tests tracing in two stages. The fixture logs through spdlog into a queue with a byte budget and
 * drains it into a string, so the surviving entries and their order can be read as letters. The
 * other tests run the complete trace: Setup on a temporary folder, writing through channels,
 * Shutdown, then a look at the files, their content and their permissions. Because the trace is
 * reached through static calls, each of those tests has to end with Shutdown before the next one
 * sets it up.
 */
#include "foundation/SiProtocol.h"
#include "foundation/Trace.h"

#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sstream>

namespace {

// Masks out the group and other bits and expects none of them to be left; the owner's own bits are
// not looked at. Callers pass files they have just listed or opened.
bool OwnerOnly(const QString& path) {
    return (QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                        QFileDevice::WriteGroup | QFileDevice::WriteOther)) ==
           QFileDevice::Permissions();
}

// A file that cannot be opened gives an empty array, so the caller's content checks fail instead
// of this helper.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A logger whose only sink is a fresh buffering protocol; entry texts are chosen
// so that every entry counts 100 bytes (text + logger name "t" + overhead).
class BufferTest : public testing::Test {
protected:
    static constexpr std::int64_t kEntry = 100;

    void SetUp() override {
        m_buffer = std::make_shared<TvykSiProtocol>();
        m_buffer->set_pattern("%v");
        m_logger = std::make_shared<spdlog::logger>("t", m_buffer);
    }

    // The text length is the wanted size minus the logger name's one character and the fixed
    // overhead, so countedSize must be larger than those two together. The fill letter identifies
    // the entry later.
    void Log(char fill, std::int64_t countedSize = kEntry) {
        m_logger->info(std::string(
            static_cast<std::size_t>(countedSize - 1 - TvykSiProtocol::kEntryOverhead), fill));
    }

    // Moves the queue into a string stream and returns the first letter of each line, oldest entry
    // first. It empties the queue, so a test can read the entries once.
    std::string Drain() {
        std::ostringstream out;
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(out);
        // Without the bare pattern each line would start with a timestamp instead of the fill
        // letter.
        sink->set_pattern("%v");
        m_buffer->Dispatch(sink.get());
        std::string firstLetters;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) {
            firstLetters += line.at(0);
        }
        return firstLetters;
    }

    std::shared_ptr<TvykSiProtocol> m_buffer;
    std::shared_ptr<spdlog::logger> m_logger;
};

TEST_F(BufferTest, DefaultLimitAndOptions) {
    // The limit is held in bytes but written in KB: 2048 * 1024 = 2097152. A plain number in the
    // options therefore also means KB, so "3" becomes 3072.
    EXPECT_EQ(m_buffer->MaxSize(), 2097152);
    EXPECT_EQ(m_buffer->BuildOptions(), "maxsize=2048");
    EXPECT_TRUE(m_buffer->LoadOptions("maxsize=1MB"));
    EXPECT_EQ(m_buffer->MaxSize(), 1048576);
    EXPECT_TRUE(m_buffer->LoadOptions("maxsize=3"));
    EXPECT_EQ(m_buffer->MaxSize(), 3072);
    EXPECT_EQ(m_buffer->BuildOptions(), "maxsize=3");
    EXPECT_TRUE(TvykSiProtocol::IsValidOption("maxsize"));
    EXPECT_FALSE(TvykSiProtocol::IsValidOption("colour"));
    // An unknown name or an unreadable size is refused, and the limit set before stays in force.
    EXPECT_FALSE(m_buffer->LoadOptions("colour=red"));
    EXPECT_FALSE(m_buffer->LoadOptions("maxsize=lots"));
    EXPECT_EQ(m_buffer->MaxSize(), 3072);
}

TEST_F(BufferTest, DropsTheOldestEntriesFirst) {
    // The budget is inclusive: three entries of 100 bytes fill the 300 exactly and all stay. The
    // fourth pushes out "a" alone.
    m_buffer->SetMaxSize(3 * kEntry);
    Log('a');
    Log('b');
    Log('c');
    EXPECT_EQ(m_buffer->Count(), 3u);
    Log('d');
    EXPECT_EQ(m_buffer->QueuedBytes(), 3 * kEntry);
    EXPECT_EQ(Drain(), "bcd");
    EXPECT_EQ(m_buffer->Count(), 0u);
}

TEST_F(BufferTest, AnEntryLargerThanTheBudgetCostsNoOtherEntry) {
    m_buffer->SetMaxSize(3 * kEntry);
    Log('a');
    Log('b');
    // At 400 bytes this entry cannot fit even into an empty queue, so it is dropped itself rather
    // than evicting "a" and "b"; "c" then fills the budget to 300.
    Log('x', 4 * kEntry);
    Log('c');
    EXPECT_EQ(Drain(), "abc");
}

TEST_F(BufferTest, ShrinkingTheBudgetTrimsAtOnce) {
    Log('a');
    Log('b');
    Log('c');
    // The trimming happens in this call, with no further entry needed to trigger it.
    m_buffer->SetMaxSize(kEntry);
    EXPECT_EQ(Drain(), "c");
}

TEST_F(BufferTest, DispatchWithoutTargetKeepsTheQueue) {
    Log('a');
    m_buffer->Dispatch(nullptr);
    EXPECT_EQ(m_buffer->Count(), 1u);
    m_buffer->Clear();
    EXPECT_EQ(m_buffer->Count(), 0u);
    // Clear has to reset the byte count as well, or later entries would be measured against space
    // that is no longer used.
    EXPECT_EQ(m_buffer->QueuedBytes(), 0);
}

TEST(Trace, TheTraceFileIsRotatedAtItsSizeAndEveryFileIsTheOwners) {
    QTemporaryDir dir;
    TvykTraceSettings settings{QStringLiteral("vykRotation"), dir.path(), QString()};
    settings.MaxFileBytes = 4096;
    settings.MaxOldFiles = 2;
    ASSERT_TRUE(TvykTrace::Setup(settings).Success);
    const QString line(200, QLatin1Char('r'));
    // 200 entries of over 200 bytes make more than 40000 bytes, several times what three files of
    // 4096 can hold, so old files must have been discarded.
    for (int i = 0; i < 200; ++i) {
        TvykTrace::Main().LogMessage(line);
    }
    TvykTrace::Shutdown();
    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("vykRotation*")});
    // entryList sorts by name, which puts the numbered old files before the current one.
    EXPECT_EQ(files, QStringList({"vykRotation.1.log", "vykRotation.2.log", "vykRotation.log"}));
    for (const QString& name : files) {
        // The extra 512 bytes leave room for an entry that crosses the limit, with its prefix.
        EXPECT_LE(QFileInfo(dir.filePath(name)).size(), 4096 + 512) << name.toStdString();
        EXPECT_TRUE(OwnerOnly(dir.filePath(name))) << name.toStdString();
    }
}

// Each entry is in the file as soon as it is written (a killed run keeps it),
// and a line that a killed run left cut is ended before the next run writes.
TEST(Trace, EntriesReachTheFileAtOnceAndACutLastLineIsEnded) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vykCut.log"));
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        // The first line is complete, the second breaks off inside the channel name without a line
        // end.
        earlier.write("2026-12-18 06:00:00.000 [Main] info: whole\n2026-12-18 06:00:01.000 [Ma");
    }
    ASSERT_TRUE(TvykTrace::Setup({QStringLiteral("vykCut"), dir.path(), QString()}).Success);
    TvykTrace::Main().LogMessage(QStringLiteral("erster Eintrag"));
    // Read before Shutdown on purpose: closing the trace could write out entries that had been
    // held back.
    const QByteArray text = FileBytes(path);
    TvykTrace::Shutdown();
    EXPECT_TRUE(text.contains("06:00:01.000 [Ma\n")) << text.toStdString();
    const QList<QByteArray> lines = text.split('\n');
    // The whole line, the ended cut line, the new entry and the empty piece after the last line
    // feed make four.
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines.at(2).endsWith("[Main] info: erster Eintrag")) << text.toStdString();
    EXPECT_TRUE(lines.last().isEmpty()) << "the file ends with a whole line";
}

TEST(Trace, AFolderThatCannotBeUsedIsReportedWithItsReason) {
    QTemporaryDir dir;
    // A plain file stands where the parent folder would have to be, so the trace folder cannot be
    // created.
    const QString blocker = dir.filePath(QStringLiteral("datei"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const TvykFunctionResult result = TvykTrace::Setup(
        {QStringLiteral("vykKeinOrdner"), blocker + QStringLiteral("/trace"), QString()});
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Info, QStringLiteral("Ist kein Verzeichnis"));
    // Logging after a failed Setup must still be possible, so callers need not check the result
    // before they write.
    TvykTrace::Main().LogMessage(QStringLiteral("geht weiter"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    TvykTrace::Shutdown();
}

TEST(Trace, ChannelsWriteToTheBufferAndAFilePrivateToTheOwner) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("trace"));
    ASSERT_TRUE(TvykTrace::Setup({QStringLiteral("vykTraceTest"), folder, QString()}).Success);
    EXPECT_EQ(TvykTrace::ApplicationName(), "vykTraceTest");
    {
        // The scope writes "Enter" when it is created and "Leave" when it is destroyed. The inner
        // block makes that happen before Shutdown, so both lines reach the file.
        TvykTraceScope scope(TvykTrace::Main(), QStringLiteral("DoWork"));
        TvykTrace::Channel(QStringLiteral("Pesora")).LogValue(QStringLiteral("Menge"), 1.5);
        TvykTrace::AppServerUtils().LogError(QStringLiteral("failed"));
    }
    TvykTrace::Shutdown();

    // The file is named after the application name given to Setup, in a folder that did not exist
    // before.
    QFile file(QFileInfo(folder + QStringLiteral("/vykTraceTest.log")).absoluteFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[Main] trace: Enter: DoWork")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Pesora] debug: Menge = 1.5")));
    EXPECT_TRUE(text.contains(QStringLiteral("[AppServerUtils] error: failed")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Main] trace: Leave: DoWork")));
    EXPECT_TRUE(OwnerOnly(file.fileName()));
    EXPECT_EQ(TvykTrace::AppServerUtils().Colour(), TvykTrace::kLime);
    EXPECT_EQ(TvykTrace::DevExpress().Colour(), TvykTrace::kLightYellow);
}

}  // namespace
