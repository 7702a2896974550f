/*
 * Checks the events, stored entries, texts and log files of TvykProtocolBase, and who owns the
 * protocol inside the carrier classes. The fixture puts its member now in place of the clock and
 * turns message and state callbacks into lines in events. A test then makes its log calls and
 * compares that list, Data() or the file with the expected result. Time moves only when a test
 * changes now.
 */
#include "foundation/CustomDataModul.h"
#include "foundation/Exceptions.h"
#include "foundation/Protocol.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A protocol on a fixed clock that records every event in the order it fires.
class ProtocolTest : public testing::Test {
protected:
    void SetUp() override {
        // The lambda reads now at each call, so a later change of the member moves the clock.
        protocol.SetClock([this] { return now; });
        // The kind is recorded as its number: 0 is information, 1 a warning and 2 an error.
        protocol.SetOnMsg([this](TvykProtocolType kind, const QString& s, const QString&) {
            events << QStringLiteral("Msg %1 %2").arg(static_cast<int>(kind)).arg(s);
        });
        protocol.SetOnMsgHandler([this](TvykProtocolType, const QString& s, const QString&) {
            events << QStringLiteral("MsgHandler ") + s;
        });
        protocol.SetOnInfo([this](const QString& s, const QString&) { events << "Info " + s; });
        protocol.SetOnWarnung(
            [this](const QString& s, const QString&) { events << "Warnung " + s; });
        protocol.SetOnFehler([this](const QString& s, const QString&) { events << "Fehler " + s; });
        protocol.SetOnState([this](TvykProtocolState state) {
            events << QStringLiteral("State %1").arg(static_cast<int>(state));
        });
    }

    // Single-digit day, month and second make missing leading zeros visible in the expected texts.
    QDateTime now{QDate(2025, 3, 3), QTime(14, 5, 9)};
    TvykProtocolBase protocol;
    QStringList events;
};

// Built from the enum value, so the expected lists do not depend on its number.
const QString kFailed =
    QStringLiteral("State %1").arg(static_cast<int>(TvykProtocolState::psFailed));

// Neither kind fires a State event, and the entries stay at psNone.
TEST_F(ProtocolTest, InfoAndWarningFireMessageEventsThenTheirKindEvent) {
    protocol.LogInfo("a", "long a");
    protocol.LogWarnung("b");
    EXPECT_EQ(events, QStringList({"Msg 0 a", "MsgHandler a", "Info a", "Msg 1 b", "MsgHandler b",
                                   "Warnung b"}));
    ASSERT_EQ(protocol.Data().size(), 2u);
    EXPECT_EQ(protocol.Data()[0].ProtLongMsg, "long a");
    EXPECT_EQ(protocol.Data()[1].ProtState, TvykProtocolState::psNone);
    EXPECT_TRUE(protocol.WasLogTypeLogged(TvykProtocolType::ptWarnung));
    EXPECT_FALSE(protocol.HasFehler());
}

TEST_F(ProtocolTest, ErrorOnEmptyProtocolMarksOnlyItselfFailed) {
    protocol.LogFehler("x");
    EXPECT_EQ(events, QStringList({"Msg 2 x", "MsgHandler x", "Fehler x", kFailed}));
    ASSERT_EQ(protocol.Data().size(), 1u);
    EXPECT_EQ(protocol.Data()[0].ProtState, TvykProtocolState::psFailed);
}

// With an earlier entry present a State event fires before the message events as well as after
// them, one for each entry marked.
TEST_F(ProtocolTest, ErrorMarksThePreviousEntryAndItselfFailed) {
    protocol.LogInfo("a");
    events.clear();
    protocol.LogFehler("x");
    EXPECT_EQ(events, QStringList({kFailed, "Msg 2 x", "MsgHandler x", "Fehler x", kFailed}));
    EXPECT_EQ(protocol.Data()[0].ProtState, TvykProtocolState::psFailed);
    EXPECT_EQ(protocol.Data()[1].ProtState, TvykProtocolState::psFailed);
}

TEST_F(ProtocolTest, MarkChangesOnlyTheLastEntryAndNothingWhenEmpty) {
    protocol.MarkSuccess();
    EXPECT_TRUE(events.isEmpty());
    protocol.LogInfo("a");
    protocol.LogInfo("b");
    events.clear();
    protocol.MarkProgress();
    EXPECT_EQ(
        events,
        QStringList(
            {QStringLiteral("State %1").arg(static_cast<int>(TvykProtocolState::psProgress))}));
    EXPECT_EQ(protocol.Data()[0].ProtState, TvykProtocolState::psNone);
    EXPECT_EQ(protocol.Data()[1].ProtState, TvykProtocolState::psProgress);
}

TEST_F(ProtocolTest, ErrorFlagIsStickyUntilClearLogOrLogStart) {
    protocol.LogFehler("x");
    // A later entry of another kind does not reset the error flag.
    protocol.LogInfo("a");
    EXPECT_TRUE(protocol.HasFehler());
    protocol.ClearLog();
    EXPECT_FALSE(protocol.HasFehler());
    EXPECT_FALSE(protocol.WasLogTypeLogged(TvykProtocolType::ptInfo));
    EXPECT_EQ(protocol.GetLogDataEndIndex(), -1);

    protocol.LogFehler("y");
    // LogStart empties the protocol before it adds its own entry, which is the one counted below.
    protocol.LogStart("Lauf");
    EXPECT_FALSE(protocol.HasFehler());
    EXPECT_EQ(protocol.Data().size(), 1u);
}

TEST_F(ProtocolTest, TextsOfEntries) {
    EXPECT_EQ(protocol.GetLogDataLast(), "");
    EXPECT_EQ(protocol.GetLogDataAsString(), "");

    protocol.LogInfo("Start");
    now = now.addSecs(1);
    protocol.LogWarnung("Waage", "offline");
    // FullLogText has its colon after the time, the other texts after the kind. The blank behind
    // the short message stays even when the long one is empty.
    EXPECT_EQ(protocol.Data()[0].FullLogText(), "03.03.2025 14:05:09: Info Start ");
    EXPECT_EQ(protocol.GetLogDataAsString(),
              "03.03.2025 14:05:09 Info: Start \r\n03.03.2025 14:05:10 Warning: Waage offline");
    EXPECT_EQ(protocol.GetLogDataLast(), "03.03.2025 14:05:10 Warning: Waage offline");
    // Both indexes are inclusive: 0 to 0 is one entry, an end before the start gives nothing, and
    // an end past the last entry is cut to it.
    EXPECT_EQ(protocol.GetLogData4IndexAsString(0, 0), "03.03.2025 14:05:09 Info: Start ");
    EXPECT_EQ(protocol.GetLogData4IndexAsString(1, 0), "");
    EXPECT_EQ(protocol.GetLogData4IndexAsString(0, 99), protocol.GetLogDataAsString());
}

TEST_F(ProtocolTest, FormatOperationsFillPlaceholdersInOrder) {
    // Two values meet three placeholders, so the last %s stays as text, while %% becomes one
    // percent sign.
    protocol.LogFehlerFormat("Auftrag %s: %d Positionen (100%%) %s", {"A-7", 3}, "lang");
    EXPECT_EQ(protocol.Data()[0].ProtShortMsg, "Auftrag A-7: 3 Positionen (100%) %s");
    EXPECT_EQ(protocol.Data()[0].ProtType, TvykProtocolType::ptFehler);
}

TEST_F(ProtocolTest, TimedRunWritesStartAndEndWithDuration) {
    protocol.LogInfo("vorher");
    protocol.LogStart("Import", "Datei");
    now = now.addDays(2).addSecs(3);
    protocol.LogEnde("Import");
    ASSERT_EQ(protocol.Data().size(), 2u);
    EXPECT_EQ(protocol.Data()[0].ProtShortMsg, "Start Import 03.03.2025 14:05:09");
    EXPECT_EQ(protocol.Data()[0].ProtLongMsg, "Datei");
    EXPECT_EQ(protocol.Data()[1].ProtShortMsg,
              "Ende Import 05.03.2025 14:05:12 Differenz: 2 Tage, 0 Stunden, 0 Minuten, 3 "
              "Sekunden");
}

TEST(ProtocolDurationTest, LeavesOutLeadingZeroPartsAndTruncates) {
    const QDateTime start(QDate(2025, 1, 1), QTime(0, 0));
    // Zero parts are left out only in front of the first part that counts: 3725 seconds are 1
    // hour, 2 minutes and 5 seconds, but a day and 59 seconds keeps its zero hours and minutes.
    // Milliseconds are cut, and an end before the start counts as 0.
    const struct {
        qint64 milliseconds;
        const char* text;
    } cases[] = {
        {0, "0 Sekunden"},
        {42'999, "42 Sekunden"},
        {60'000, "1 Minuten, 0 Sekunden"},
        {3'725'000, "1 Stunden, 2 Minuten, 5 Sekunden"},
        {86'400'000 + 59'000, "1 Tage, 0 Stunden, 0 Minuten, 59 Sekunden"},
        {-5'000, "0 Sekunden"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TvykProtocolBase::DurationText(start, start.addMSecs(c.milliseconds)), c.text)
            << c.milliseconds;
    }
}

TEST_F(ProtocolTest, ProgressOnlyCallsItsEvent) {
    QList<QPair<int, int>> calls;
    protocol.SetOnProgress1([&](int position, int maximum) { calls.append({position, maximum}); });
    protocol.LogProgress1(3, 10, "Schritt");
    // No handler is set for this second progress event, and the call must then pass without
    // effect.
    protocol.LogProgress2(4, 10, "ohne Ereignis");
    // The extra parentheses keep the commas of the template and the list from splitting the
    // macro's arguments.
    EXPECT_EQ(calls, (QList<QPair<int, int>>{{3, 10}}));
    EXPECT_TRUE(protocol.Data().empty());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(ProtocolTest, KeepsABoundedNumberOfEntriesDroppingTheOldest) {
    protocol.SetMaxEntries(3);
    for (int i = 1; i <= 5; ++i) {
        protocol.LogInfo(QString::number(i));
    }
    ASSERT_EQ(protocol.Data().size(), 3u);
    EXPECT_EQ(protocol.Data().front().ProtShortMsg, "3");
    EXPECT_EQ(protocol.Data().back().ProtShortMsg, "5");
    // The index refers to the entries kept, not to the five logged.
    EXPECT_EQ(protocol.GetLogDataEndIndex(), 2);
}

TEST_F(ProtocolTest, DatedLogFileGetsOneCrLfLinePerEntry) {
    QTemporaryDir dir;
    // The folder "Log" does not exist yet and has to be created on the way.
    protocol.SetLogFileName(dir.filePath("Log/run.txt"));
    protocol.SetLogFileNameType(TvykLogFileNameType::lfntDate);
    protocol.LogInfo("Start");
    protocol.LogFehler("Waage", "offline");

    // The protocol is still alive here, so each entry must have reached the disk with its own
    // call. Opening without text mode keeps the CR bytes for the comparison.
    QFile file(dir.filePath("Log/run_20250303.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              "03.03.2025 14:05:09: Info Start \r\n03.03.2025 14:05:09: Error Waage offline\r\n");

    // The new name type shows in the path at once, without another entry.
    protocol.SetLogFileNameType(TvykLogFileNameType::lfntDateTime);
    EXPECT_EQ(protocol.CurrentLogFilePath(), dir.filePath("Log/run_20250303_140509.txt"));
}

TEST_F(ProtocolTest, UnusableLogFileNamesLeaveFileWritingOff) {
    QTemporaryDir dir;
    const QString blocker = dir.filePath("datei");
    // The temporary QFile closes at the end of the statement and leaves an empty file, below which
    // no folder can be created.
    QFile(blocker).open(QIODevice::WriteOnly);

    protocol.SetLogFileName(dir.filePath("ok/run.log"));
    // A name without a folder throws and keeps the earlier name, while the unusable folder further
    // down clears the name and so turns file writing off.
    EXPECT_THROW(protocol.SetLogFileName("run.log"), EvykFehler);
    EXPECT_EQ(protocol.GetLogFileName(), dir.filePath("ok/run.log"));

    protocol.SetLogFileName(blocker + "/unter/run.log");
    EXPECT_EQ(protocol.GetLogFileName(), "");
    EXPECT_EQ(protocol.CurrentLogFilePath(), "");
    protocol.LogInfo("nur im Speicher");
    EXPECT_EQ(protocol.Data().size(), 1u);
}

TEST_F(ProtocolTest, EntryStaysInMemoryWhenTheLogFileCannotBeWritten) {
    QTemporaryDir dir;
    protocol.SetLogFileName(dir.filePath("run.log"));
    // The folder is made after the name was accepted, so the failure comes only when the entry is
    // written.
    QDir().mkpath(dir.filePath("run.log"));  // a folder where the file should be
    protocol.LogInfo("a");
    EXPECT_EQ(protocol.Data().size(), 1u);
    // These are the three events of a normal information entry; the failed write adds none.
    EXPECT_EQ(events.size(), 3);
}

// Runs the same check for each carrier type. The inner blocks end the carrier's life early: a
// protocol passed in must outlive it, and one it made itself must be destroyed with it.
template <typename Carrier>
void ExpectCarrierOwnership() {
    TvykProtocolBase given;
    {
        Carrier carrier(nullptr, &given);
        EXPECT_EQ(&carrier.vykProtocol(), &given);
        EXPECT_FALSE(carrier.HasOwnProtocol());
    }
    given.LogInfo("still alive");
    EXPECT_EQ(given.Data().size(), 1u);

    // Declared outside the block because the handler sets it while the carrier is being destroyed
    // at the block's end.
    bool ownDestroyed = false;
    {
        Carrier carrier;
        EXPECT_TRUE(carrier.HasOwnProtocol());
        // The cast reaches the QObject side of the protocol, whose destroyed signal is needed
        // next.
        auto* own = dynamic_cast<TvykProtocolBase*>(&carrier.vykProtocol());
        ASSERT_NE(own, nullptr);
        QObject::connect(own, &QObject::destroyed, [&] { ownDestroyed = true; });
    }
    EXPECT_TRUE(ownDestroyed);
}

TEST(ProtocolCarrierTest, KeepsAGivenProtocolAndFreesOnlyItsOwn) {
    ExpectCarrierOwnership<TvykComponentWithProtocol>();
    ExpectCarrierOwnership<TvykCustomDataMoudulWithProtocol>();
}

}  // namespace
