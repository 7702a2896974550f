/*
 * Drives the weighing component one cycle at a time against a PLC held in memory, with a clock the
 * test turns by hand. A test plants what the PLC shows in plc, calls Tick, and then compares the
 * writes the PLC received, the component's two images and the notices kept by the Listener. The
 * SND image holds what is read from the PLC, the RCV image what the terminal sends to it. A normal
 * run needs a confirmed place, then step 1, the acknowledgement Dosierdaten_OK, command 1, a
 * finished status and step 3. Notices and reports are queued and arrive with Deliver, which Tick
 * calls after its cycle.
 */
#include "bigbag/PlcNodeIds.h"
#include "bigbag/WaageBigBag.h"
#include "platform/inifile/MemIniFile.h"
#include "support/FakeUaClient.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

using T = TvykUaBuiltinType;

QString Rcv(const QString& field) {
    return vykPlcNodeId(kBlockRcv, field);
}
// Places count from 0 in the node ids; the Silonummer sent for a place is one higher, 3 for place
// 2.
QString SndPlace(int place, const QString& field) {
    return vykPlcPlaceNodeId(kBlockSnd, place, field);
}

// Records the component's notices.
class Listener : public QObject {
public:
    // The sender tells what changed: the SND image for a value read from the PLC, null for
    // DoTestDataChange.
    void OnData(QObject* sender) {
        ++data;
        senders.push_back(sender);
    }
    // The notice carries no state, so the listener asks for it at delivery. The waage pointer
    // therefore has to be set before a notice arrives.
    void OnOnline(QObject*) { online.push_back(waage->Online()); }
    void OnFinished(QObject*, const TvykBigBagDosingResult& result) {
        finished.push_back(result);
        // Reads the file from disk inside the handler, which shows whether the after-run had been
        // saved before the notice came, not merely some time later.
        notesAtFinish = MemIniFile(notesFile).ReadString(
            QStringLiteral("Lagerort_%1").arg(result.Lagerort), QStringLiteral("Nachlauf"), {});
    }
    void OnAborted(QObject*, const QString& reason, const TvykBigBagDosingResult& stand) {
        aborted << reason;
        abortedStand.push_back(stand);
    }
    void OnNotConfirmed(QObject*, int lagerort, const QString& reason) {
        notConfirmed.emplace_back(lagerort, reason);
    }

    TvykWaageBigBag* waage = nullptr;
    QString notesFile;
    int data = 0;
    std::vector<QObject*> senders;
    std::vector<bool> online;
    std::vector<TvykBigBagDosingResult> finished;
    QString notesAtFinish;
    QStringList aborted;
    std::vector<TvykBigBagDosingResult> abortedStand;
    std::vector<std::pair<int, QString>> notConfirmed;
};

struct Report {
    TvykLogType kind;
    QString text;
};

// waage is declared last and so destroyed first, while the listener, the notes, the PLC and the
// lists its callbacks write to still exist. dir stands before notes, which takes its path from it.
class WaageBigBagTest : public testing::Test {
protected:
    // Tests that loop over cases call this once per case. It replaces the component and the
    // listener, while plc, notes, reports and logFile keep what earlier cases left, so a loop has
    // to reset those it depends on.
    void Create(bool testModus = false, std::uint32_t startTick = 5000) {
        now = startTick;
        TvykWaageBigBagEnvironment environment;
        environment.CreateClient = [this](const QString&) {
            // Each client made here gets the same plc, so planted values and recorded writes
            // outlive a reconnect.
            return std::make_unique<FakeUaClient>(plc);
        };
        // The component reads its time from now, which moves on in Tick, so ten seconds of
        // supervision take no real time.
        environment.TickCount = [this] { return now; };
        waage = std::make_unique<TvykWaageBigBag>(notes, TvykBigBagOpcUaSettings{}, nullptr,
                                                  environment);
        waage->SetTestModus(testModus);
        waage->OnLoggin = [this](TvykLogType kind, const QString& text) {
            reports.push_back({kind, text});
        };
        waage->OnLogfileInfo = [this](const QString& text) { logFile << text; };
        listener = std::make_unique<Listener>();
        listener->waage = waage.get();
        listener->notesFile = notes.FileName();
        waage->RegisterOnChangeData(listener.get(), &Listener::OnData);
        waage->RegisterOnChangeOnline(listener.get(), &Listener::OnOnline);
        waage->RegisterOnFinished(listener.get(), &Listener::OnFinished);
        waage->RegisterOnRunAborted(listener.get(), &Listener::OnAborted);
        waage->RegisterOnNotConfirmed(listener.get(), &Listener::OnNotConfirmed);
    }

    // A failed ASSERT in a helper returns from the helper alone; the test that called it goes on.
    void SwitchOn(bool testModus = false, std::uint32_t startTick = 5000) {
        Create(testModus, startTick);
        waage->SetActive(true);
        ASSERT_TRUE(waage->Active());
    }

    // One cycle each, with its notices delivered.
    void Tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            // The clock moves before the cycle runs, so the first Tick after switching on already
            // sees one second gone.
            now += 1000;
            waage->TimerReadTimer();
            Deliver();
        }
    }

    // Notices and OnLoggin reach the main thread after the step that raised them.
    static void Deliver() { QCoreApplication::processEvents(); }

    // Delivers the queued reports before copying the list. Reading the member directly without a
    // Deliver before it would miss the pending ones.
    std::vector<Report> Reports() {
        Deliver();
        return reports;
    }

    // A place that the PLC has confirmed: mirrors and place status 2.
    void ConfirmedPlace(int place, const QString& artikel = QStringLiteral("A-100"),
                        const QString& charge = QStringLiteral("815")) {
        // Changes just the PLC's side. The component's image learns of it with the next Tick, so
        // step 1 is normally called after one.
        plc.PlcPlace(place, QStringLiteral("Mirror_Artikelbezeichnung"), artikel);
        plc.PlcPlace(place, QStringLiteral("Mirror_Chargencode"), charge);
        plc.PlcPlace(place, QStringLiteral("Status"), 2);
    }

    // Step 1 from a confirmed place, then the PLC acknowledges: command 1 sent.
    void DosingStarted(int place) {
        ConfirmedPlace(place);
        Tick();
        ASSERT_TRUE(waage->DoDosierung_Step1(place, 25.0, 20.0, 0.4, 80, 20).Success);
        // The acknowledgement comes after step 1, and the Tick reads it and sends command 1. It is
        // then withdrawn, so a later run in the same test cannot start on it, and the writes are
        // cleared so that a test sees what follows the start.
        plc.Plc(QStringLiteral("Dosierdaten_OK"), true);
        Tick();
        ASSERT_TRUE(waage->FbDosierung2());
        plc.Plc(QStringLiteral("Dosierdaten_OK"), false);
        plc.writes.clear();
    }

    QTemporaryDir dir;
    MemIniFile notes{dir.filePath(QStringLiteral("Infos.ini"))};
    FakePlc plc;
    std::uint32_t now = 0;
    std::unique_ptr<Listener> listener;
    std::vector<Report> reports;
    QStringList logFile;
    std::unique_ptr<TvykWaageBigBag> waage;
};

// The writes that take a run's set-points back, in the order the component sends them, with
// Command=0 last. Tests compare whole lists, so a changed order fails as well as a missing write.
const QStringList kResetWrites{
    QStringLiteral("Silonummer=0"), QStringLiteral("Artikelbezeichnung="),
    QStringLiteral("Sollwert=0"),   QStringLiteral("GF_Umschaltung=0"),
    QStringLiteral("Grobstrom=0"),  QStringLiteral("Feinstrom=0"),
    QStringLiteral("Nachlauf=0"),   QStringLiteral("Command=0")};

// ---------------------------------------------------------------------------
// Switching on, cycle, life bit and online supervision

TEST_F(WaageBigBagTest, SwitchingOnWithoutUrlLeavesTheComponentOff) {
    Create();
    // SwitchOn works without a url being set, so the component brings one along; emptying it
    // creates the case.
    waage->SetUrl(QString());
    waage->SetActive(true);
    EXPECT_FALSE(waage->Active());
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(reports[0].kind, TvykLogType::ltFehler);
    EXPECT_EQ(reports[0].text, QStringLiteral("Keine Url angegeben"));
    EXPECT_EQ(plc.connects, 0);
    Tick();
    EXPECT_EQ(plc.blockReads, 0) << "an off component does not cycle";
}

TEST_F(WaageBigBagTest, APlcDownAtStartIsTakenLaterWithoutARestart) {
    plc.connectFails = true;
    SwitchOn();
    ASSERT_EQ(Reports().size(), 1u);
    // The failed connection is reported but does not switch the component off; its own cycles have
    // to try again.
    EXPECT_TRUE(reports[0].text.startsWith(QStringLiteral("TvykWaageBigBag.SetActive: ")));
    Tick(3);
    EXPECT_TRUE(waage->Active()) << "the component stays on";
    EXPECT_FALSE(waage->Online()) << "a PLC never reached is shown offline";
    EXPECT_TRUE(plc.LifebitWrites().isEmpty());

    plc.connectFails = false;  // the PLC is up
    plc.Plc(QStringLiteral("Bruttogewicht"), 42.5);
    // Two cycles give two life-bit writes, so the first of them already reconnects and writes. The
    // list of online notices has no leading false: a component that was not online yet does not
    // report going offline.
    Tick(2);
    EXPECT_TRUE(waage->Online());
    EXPECT_EQ(listener->online, std::vector<bool>{true});
    EXPECT_EQ(plc.LifebitWrites().size(), 2) << "the life bit resumes";
    EXPECT_DOUBLE_EQ(waage->SSDB_PLS_SND().Bruttogewicht(), 42.5);
}

TEST_F(WaageBigBagTest, EachCycleTogglesAndWritesTheLifebitAndReadsTheBlock) {
    SwitchOn();
    plc.Plc(QStringLiteral("Bruttogewicht"), 42.5);
    Tick(3);
    // The life bit starts with true and alternates, and one block is read per cycle, so three
    // cycles give three of each.
    EXPECT_EQ(plc.LifebitWrites(), (QStringList{QStringLiteral("true"), QStringLiteral("false"),
                                                QStringLiteral("true")}));
    EXPECT_EQ(plc.blockReads, 3);
    EXPECT_DOUBLE_EQ(waage->SSDB_PLS_SND().Bruttogewicht(), 42.5);
}

TEST_F(WaageBigBagTest, AFaultOrAMaterialFlowErrorOfTheLineIsADataNotice) {
    for (const char* field : {"Stoerung", "Materialflussfehler"}) {
        SCOPED_TRACE(field);
        SwitchOn();
        Tick();
        // The first cycle fills the image and may raise notices of its own, so they are dropped
        // before the fault appears.
        listener->senders.clear();
        plc.Plc(QLatin1String(field), true);
        Tick();
        EXPECT_EQ(listener->senders, std::vector<QObject*>{&waage->SSDB_PLS_SND()});
        plc.Plc(QLatin1String(field), false);
        Tick();
        EXPECT_EQ(listener->senders.size(), 2u);
    }
}

TEST_F(WaageBigBagTest, OnlineFollowsThePlcLifebitWithinTenSecondsAcrossTheTickWrap) {
    // 0xFFFFF000 lies 4096 ms below the wrap of the 32-bit counter, so the fifth tick passes zero.
    // At the tenth, now is 5904, and 5904 minus the start gives 10000 again in unsigned
    // arithmetic.
    for (const std::uint32_t start : {5000u, 0xFFFFF000u}) {
        SCOPED_TRACE(start);

        plc.Plc(QStringLiteral("Lifebit"), false);
        SwitchOn(false, start);
        // The window counts from switching on, so the component is online at first even though the
        // life bit stands still.
        Tick();
        EXPECT_TRUE(waage->Online()) << "online at the first tick";
        Tick(8);  // 9 s after switching on
        EXPECT_TRUE(waage->Online());
        Tick();  // 10 s: the frozen life bit ends it
        EXPECT_FALSE(waage->Online());
        plc.Plc(QStringLiteral("Lifebit"), true);
        Tick();
        EXPECT_TRUE(waage->Online()) << "a life-bit change restarts the window";
        EXPECT_EQ(listener->online, (std::vector<bool>{true, false, true}))
            << "handlers run once per change";
    }
}

TEST_F(WaageBigBagTest, SwitchingOffWhileOnlineTellsOnlineThenDataHandlers) {
    SwitchOn();
    ConfirmedPlace(1);
    Tick();
    ASSERT_TRUE(waage->Online());
    const int dataBefore = listener->data;
    // Switching off clears the image: the status of place 1 goes from 2 to -1, which raises the
    // data notice.
    waage->SetActive(false);
    Deliver();
    EXPECT_FALSE(waage->Active());
    EXPECT_EQ(listener->online, (std::vector<bool>{true, false}));
    EXPECT_GT(listener->data, dataBefore) << "the cleared image values are reported";
    EXPECT_EQ(waage->SSDB_PLS_SND().Lagerort(1).Status(), -1);
}

TEST_F(WaageBigBagTest, ListenersAreConnectedOnceAndDisconnectedByUnregisteringOrDying) {
    Create();
    waage->RegisterOnChangeData(listener.get(), &Listener::OnData);  // a second time
    waage->DoTestDataChange();
    EXPECT_EQ(listener->data, 0) << "raised after the step, not inside it";
    Deliver();
    EXPECT_EQ(listener->data, 1);
    EXPECT_EQ(listener->senders, std::vector<QObject*>{nullptr});

    auto other = std::make_unique<Listener>();
    waage->RegisterOnChangeData(other.get(), &Listener::OnData);
    waage->DoTestDataChange();
    // The notice raised just before is still queued. It has to reach the other listener and not
    // the one that left.
    waage->UnRegisterOnChangeData(listener.get(), &Listener::OnData);
    waage->UnRegisterOnChangeData(listener.get(), &Listener::OnData);  // not connected: ignored
    Deliver();
    EXPECT_EQ(listener->data, 1) << "a notice pending at unregistration does not arrive";
    EXPECT_EQ(other->data, 1);

    waage->DoTestDataChange();
    other.reset();  // a destroyed listener is disconnected by itself
    Deliver();
}

TEST_F(WaageBigBagTest, ACycleStillRunningIsNotEnteredAgain) {
    SwitchOn();
    // A tick that arrives while the cycle waits for the PLC's answer.
    plc.onBlockRead = [this] { waage->TimerReadTimer(); };
    // The hook calls the cycle from inside its own block read. An inner cycle that was let in
    // would write the life bit and read the block again, and both counts would exceed 1.
    Tick();
    EXPECT_EQ(plc.blockReads, 1);
    EXPECT_EQ(plc.LifebitWrites().size(), 1);
}

// A listener that waits in a local event loop (a message, a print preview)
// the first time it is told about a data change.
class WaitingListener : public QObject {
public:
    void OnData(QObject*) {
        if (waited) {
            return;
        }
        // Set before the loop starts, since further notices can arrive while it runs and would
        // otherwise open a second loop inside the first.
        waited = true;
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        // Counts the writes made during the wait. lifebitWritesBefore has to be filled by the test
        // before the notice is delivered.
        lifebitWritesWhileWaiting = plc->LifebitWrites().size() - lifebitWritesBefore;
    }
    FakePlc* plc = nullptr;
    qsizetype lifebitWritesBefore = 0;
    qsizetype lifebitWritesWhileWaiting = 0;
    bool waited = false;
};

TEST_F(WaageBigBagTest, AListenerThatWaitsNeverHoldsTheLifebit) {
    SwitchOn();
    WaitingListener waiting;
    waiting.plc = &plc;
    waage->RegisterOnChangeData(&waiting, &WaitingListener::OnData);
    waage->DoTestDataChange();
    // DoTestDataChange has only queued the notice, so this count is taken before the wait begins.
    waiting.lifebitWritesBefore = plc.LifebitWrites().size();
    // waited turns true before the inner loop ends, but qWaitFor cannot look at it again until the
    // handler has returned, so the difference is filled in by then. The 3 s wait fits into the 5 s
    // allowed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.waited; }, 5000));
    EXPECT_GE(waiting.lifebitWritesWhileWaiting, 2)
        << "the one-second cycle ran on while the listener waited";
}

// ---------------------------------------------------------------------------
// Dosing

TEST_F(WaageBigBagTest, Step1SendsTheSetPointsWithCommand0AndADefaultAfterRun) {
    struct Case {
        double nachlauf;
        const char* sent;
    };
    // -1.0 and 0.0 both count as no after-run given and are replaced by 0.5, while 0.3 is sent as
    // it is.
    for (const Case& c : {Case{-1.0, "0.5"}, Case{0.0, "0.5"}, Case{0.3, "0.3"}}) {
        SCOPED_TRACE(c.nachlauf);
        SwitchOn();
        ConfirmedPlace(2);
        plc.Plc(QStringLiteral("Bruttogewicht"), 100.0);
        Tick();
        plc.writes.clear();
        const auto result = waage->DoDosierung_Step1(2, 25.0, 20.0, c.nachlauf, 80, 20);
        EXPECT_TRUE(result.Success) << result.Info.toStdString();
        // Place 2 goes out as Silonummer 3. Command=0 closes the list: the set-points are handed
        // over without a start, and command 1 follows after the acknowledgement. Writes() leaves
        // out the life bit, which goes out with the cycle.
        EXPECT_EQ(
            plc.Writes(),
            (QStringList{QStringLiteral("Silonummer=3"), QStringLiteral("Artikelbezeichnung=A-100"),
                         QStringLiteral("Sollwert=25"), QStringLiteral("GF_Umschaltung=20"),
                         QStringLiteral("Grobstrom=80"), QStringLiteral("Feinstrom=20"),
                         QStringLiteral("Nachlauf=") + QLatin1String(c.sent),
                         QStringLiteral("Command=0")}));
        EXPECT_TRUE(waage->FbDosierung1());
        // Step 1 takes the gross weight read last, 100.0, as the tare of the run.
        EXPECT_DOUBLE_EQ(waage->SSDB_PLS_SND().Tara(), 100.0);
    }
}

TEST_F(WaageBigBagTest, Step1RefusesAPlaceThatIsNotReady) {
    struct Case {
        const char* name;
        int place;
        QString artikel, charge;
        int status;
        QString expected;  // empty: refused without a report
    };
    // One thing is wrong per case. For place 4 the planted place 1 is ready, so the index alone is
    // refused; valid ones are 0 to 3.
    const std::vector<Case> cases{
        {"no article", 1, QString(), QStringLiteral("815"), 2,
         QStringLiteral("DoDosierung_Step1 Lagerort: 1 Artikel-Nr ist leer")},
        {"no batch", 1, QStringLiteral("A"), QString(), 2,
         QStringLiteral("DoDosierung_Step1 Lagerort: 1 Chargencode ist leer")},
        {"not confirmed", 1, QStringLiteral("A"), QStringLiteral("815"), 1,
         QStringLiteral("DoDosierung_Step1 Lagerort: 1 Status ist nicht OK")},
        {"no such place", 4, QStringLiteral("A"), QStringLiteral("815"), 2,
         QStringLiteral("DoDosierung_Step1 Lagerort: 4 Platz muss zwischen 0 und 3 sein!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        SwitchOn();
        ConfirmedPlace(1, c.artikel, c.charge);
        plc.PlcPlace(1, QStringLiteral("Status"), c.status);
        Tick();
        plc.writes.clear();
        const auto result = waage->DoDosierung_Step1(c.place, 25.0, 20.0, 0.4, 80, 20);
        EXPECT_FALSE(result.Success);
        EXPECT_EQ(result.Info, c.expected);
        ASSERT_EQ(Reports().size(), 1u);
        EXPECT_EQ(reports[0].text, c.expected);
        EXPECT_TRUE(plc.Writes().isEmpty());
        EXPECT_EQ(waage->SSDB_PLS_RCV().Silonummer, 0) << "the images stay untouched";
        EXPECT_FALSE(waage->FbDosierung1());
    }

    reports.clear();
    // This differs from the refusals above: a component that is off answers with Success false and
    // raises no message.
    waage->SetActive(false);
    EXPECT_FALSE(waage->DoDosierung_Step1(1, 25.0, 20.0, 0.4, 80, 20).Success);
    EXPECT_TRUE(Reports().empty()) << "while off nothing is reported";
}

TEST_F(WaageBigBagTest, AFailedWriteInStep1ResetsTheRunAndNeverSendsCommand1) {
    SwitchOn();
    ConfirmedPlace(0);
    Tick();
    plc.writes.clear();
    // Sollwert is the third write, so two set-points have reached the PLC when this one fails, and
    // the reset has to take them back.
    plc.refusedWrites.insert(Rcv(QStringLiteral("Sollwert")));
    const auto result = waage->DoDosierung_Step1(0, 25.0, 20.0, 0.4, 80, 20);
    EXPECT_FALSE(result.Success);
    EXPECT_FALSE(result.Info.isEmpty());
    EXPECT_FALSE(waage->FbDosierung1());
    EXPECT_EQ(waage->SSDB_PLS_RCV().Silonummer, 0);
    // The refused write is recorded too, so the fourth entry is the first write of the reset.
    EXPECT_EQ(
        plc.Writes().mid(0, 4),
        (QStringList{QStringLiteral("Silonummer=1"), QStringLiteral("Artikelbezeichnung=A-100"),
                     QStringLiteral("Sollwert=25"), QStringLiteral("Silonummer=0")}))
        << "the reset follows the refused write";

    plc.Plc(QStringLiteral("Dosierdaten_OK"), true);  // a stale acknowledgement
    Tick(3);
    EXPECT_FALSE(plc.Writes().contains(QStringLiteral("Command=1")));
}

TEST_F(WaageBigBagTest, WithoutAcknowledgementThe10thTickWaitsAndThe11thResets) {
    SwitchOn();
    ConfirmedPlace(0);
    Tick();
    ASSERT_TRUE(waage->DoDosierung_Step1(0, 25.0, 20.0, 0.4, 80, 20).Success);
    plc.writes.clear();
    // The wait ends when it exceeds the limit, not when it reaches it: ten cycles without an
    // answer are still quiet, the eleventh resets.
    Tick(10);
    EXPECT_TRUE(waage->FbDosierung1());
    EXPECT_TRUE(plc.Writes().isEmpty());
    EXPECT_TRUE(listener->aborted.isEmpty());
    Tick();
    EXPECT_FALSE(waage->DosingActive());
    EXPECT_EQ(plc.Writes(), kResetWrites);
    EXPECT_EQ(listener->aborted, QStringList{TvykDosingSequence::kDosierdatenTimeoutText})
        << "a view can tell the operator";
}

TEST_F(WaageBigBagTest, Step1IsRefusedWhileARunIsActive) {
    for (const bool acknowledged : {false, true}) {
        SCOPED_TRACE(acknowledged ? "dosing" : "waiting for the acknowledgement");
        SwitchOn();
        if (acknowledged) {
            DosingStarted(0);
        } else {
            ConfirmedPlace(0);
            Tick();
            ASSERT_TRUE(waage->DoDosierung_Step1(0, 25.0, 20.0, 0.4, 80, 20).Success);
        }
        // Place 1 is ready as well, so the running dose is the one reason left for the refusal.
        ConfirmedPlace(1);
        Tick();
        plc.writes.clear();
        const auto second = waage->DoDosierung_Step1(1, 30.0, 20.0, 0.4, 80, 20);
        EXPECT_FALSE(second.Success);
        EXPECT_EQ(second.Info, QStringLiteral("Es läuft bereits eine Dosierung von Lagerort 0. "
                                              "Sie muss erst beendet werden."));
        EXPECT_TRUE(plc.Writes().isEmpty()) << "nothing reaches the dosing PLC";
        // Still the values of the first run: place 0 as Silonummer 1 and its own set-point, not
        // the 30.0 of the second call.
        EXPECT_EQ(waage->SSDB_PLS_RCV().Silonummer, 1);
        EXPECT_DOUBLE_EQ(waage->SSDB_PLS_RCV().Sollwert, 25.0);
    }
}

TEST_F(WaageBigBagTest, TheAcknowledgementStartsDosingWithCommand1) {
    SwitchOn();
    ConfirmedPlace(0);
    Tick();
    ASSERT_TRUE(waage->DoDosierung_Step1(0, 25.0, 20.0, 0.4, 80, 20).Success);
    Tick(2);
    plc.writes.clear();
    plc.Plc(QStringLiteral("Dosierdaten_OK"), true);
    Tick();
    EXPECT_EQ(plc.Writes(), QStringList{QStringLiteral("Command=1")});
    EXPECT_FALSE(waage->FbDosierung1());
    EXPECT_TRUE(waage->FbDosierung2());
    // Twelve cycles are more than the ten allowed for the acknowledgement, so that counter must
    // have stopped with the start.
    Tick(12);
    EXPECT_EQ(plc.Writes().size(), 1) << "dosing waits for the PLC, not for a counter";
}

// What the PLC reports cycle by cycle during a run, and the notices that gives.
TEST_F(WaageBigBagTest, PlcStatusSequencesGiveOneNoticePerRun) {
    // The bad node and the offline flag apply to a single cycle; the loop below sets them anew
    // every time.
    struct Cycle {
        int status;
        const char* bad = nullptr;  // a node that reads bad in this cycle
        bool offline = false;       // the PLC cannot be reached
        double weight = -1;         // the dosed weight read; -1: 20 + the cycle's index
    };
    struct Case {
        const char* name;
        bool dosing;  // command 1 sent; otherwise the run waits for the acknowledgement
        std::vector<Cycle> cycles;
        std::optional<double> finishedWeight;  // one finished notice with this weight
        QString aborted;                       // one aborted notice with this reason
        double abortedKg = 0;                  // and with this quantity gone out
    };
    const QString lost = TvykDosingSequence::kPlcIdleText;
    // The weight the PLC reports in cycle i is 20 + i.
    const std::vector<Case> cases{
        {"11, 13, 10, 11 in one dose", true, {{1}, {11}, {13}, {10}, {11}}, 21.0, {}},
        {"finished while waiting", false, {{11}, {13}}, std::nullopt, {}},
        {"bad weight read, then good", true, {{1}, {11, "Istgewicht_Dosierung"}, {11}}, 22.0, {}},
        {"bad status read, then good", true, {{1}, {11, "Status"}, {13}}, 22.0, {}},
        // The weight read with the status 0 counts too (the status is stored first).
        {"idle while dosing", true, {{1}, {0}}, std::nullopt, lost, 21.0},
        // A restarted PLC reads 0 kg: the last weight read before counts.
        {"restarted while dosing",
         true,
         {{1}, {1, nullptr, true}, {1, nullptr, true}, {0, nullptr, false, 0.0}},
         std::nullopt,
         lost,
         20.0},
        {"idle after the finish", true, {{11}, {0}}, 20.0, {}},
    };
    // Worked through: with statuses 1, 11, 13, 10, 11 the first 11 comes in cycle 1, so the notice
    // carries 21.0 and the later statuses add none. If the weight reads bad in that cycle, the
    // notice waits for cycle 2 and carries 22.0. After a restart the PLC shows 0.0, and the 20.0
    // from cycle 0 is reported.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchOn();
        if (c.dosing) {
            DosingStarted(2);
        } else {
            ConfirmedPlace(2);
            Tick();
            ASSERT_TRUE(waage->DoDosierung_Step1(2, 25.0, 20.0, 0.4, 80, 20).Success);
        }
        // Differs from the 0.4 given to step 1, so a 0.25 found later must have been taken over
        // from the PLC.
        plc.Plc(QStringLiteral("Nachlauf"), 0.25);
        for (std::size_t i = 0; i < c.cycles.size(); ++i) {
            const Cycle& cycle = c.cycles[i];
            plc.Plc(QStringLiteral("Status"), cycle.status);
            plc.Plc(QStringLiteral("Istgewicht_Dosierung"),
                    cycle.weight >= 0 ? cycle.weight : 20.0 + static_cast<double>(i));
            plc.badNodes.clear();
            if (cycle.bad != nullptr) {
                plc.badNodes.insert(FakePlc::Snd(QLatin1String(cycle.bad)));
            }
            plc.offline = cycle.offline;
            Tick();
        }
        ASSERT_EQ(listener->finished.size(), c.finishedWeight ? 1u : 0u);
        if (c.finishedWeight) {
            const TvykBigBagDosingResult& result = listener->finished.front();
            EXPECT_EQ(result.Lagerort, 2);
            EXPECT_DOUBLE_EQ(result.Istgewicht_Dosierung, *c.finishedWeight);
            EXPECT_DOUBLE_EQ(result.Nachlauf, 0.25);
            EXPECT_DOUBLE_EQ(waage->SSDB_PLS_RCV().Lagerort(2).Nachlauf, 0.25);
            EXPECT_EQ(listener->notesAtFinish, QStringLiteral("0.25"))
                << "the learned after-run is in the working notes when the notice arrives";
        }
        EXPECT_EQ(listener->aborted, c.aborted.isEmpty() ? QStringList{} : QStringList{c.aborted});
        if (!c.aborted.isEmpty()) {
            ASSERT_EQ(listener->abortedStand.size(), 1u);
            EXPECT_EQ(listener->abortedStand.front().Lagerort, 2);
            EXPECT_DOUBLE_EQ(listener->abortedStand.front().Istgewicht_Dosierung, c.abortedKg);
            EXPECT_FALSE(waage->DosingActive());
            EXPECT_EQ(plc.Writes().mid(plc.Writes().size() - kResetWrites.size()), kResetWrites)
                << "the lost run's set-points are reset";
        }
    }
}

TEST_F(WaageBigBagTest, FinishedStatusWithoutARunNotifiesNoOneAndStoresTheCycle) {
    SwitchOn();
    plc.Plc(QStringLiteral("Status"), 11);
    plc.Plc(QStringLiteral("Bruttogewicht"), 7.5);
    // The place values come after Status in the cycle, so they show that an unexpected finished
    // status does not cut the cycle short.
    plc.PlcPlace(3, QStringLiteral("Mirror_Chargencode"), QStringLiteral("99"));
    Tick();
    EXPECT_TRUE(listener->finished.empty());
    EXPECT_DOUBLE_EQ(waage->SSDB_PLS_SND().Bruttogewicht(), 7.5);
    EXPECT_EQ(waage->SSDB_PLS_SND().Lagerort(3).Mirror_Chargencode(), QStringLiteral("99"));
}

TEST_F(WaageBigBagTest, Step3EndsTheRunInTheOrderItsStateNeeds) {
    // Two orders exist. A dosing run whose status is 10 or 11 has its set-points reset first and
    // then gets command 9; in the other cases command 9 goes first. The last case shows that
    // status 10 alone is not enough: the run must be dosing as well.
    const QStringList resetThen9 = kResetWrites + QStringList{QStringLiteral("Command=9")};
    const QStringList nineThenReset = QStringList{QStringLiteral("Command=9")} + kResetWrites;
    struct Case {
        const char* name;
        bool dosing;
        int status;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"dosing, status 10", true, 10, resetThen9},
        {"dosing, status 11", true, 11, resetThen9},
        {"dosing, status 1", true, 1, nineThenReset},
        {"without step 2", false, 10, nineThenReset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchOn();
        if (c.dosing) {
            DosingStarted(0);
        }
        plc.Plc(QStringLiteral("Status"), c.status);
        Tick();
        plc.writes.clear();
        EXPECT_TRUE(waage->DoDosierung_Step3());
        EXPECT_EQ(plc.Writes(), c.expected);
        EXPECT_FALSE(waage->FbDosierung1());
        EXPECT_FALSE(waage->FbDosierung2());
    }
}

TEST_F(WaageBigBagTest, ARefusedEndOfTheRunIsSentAgainUntilThePlcTakesIt) {
    SwitchOn();
    DosingStarted(1);
    // Cancelling asks the PLC to stop with command 7 but leaves the run open; the finished status
    // planted below brings the notice.
    EXPECT_TRUE(waage->DoDosierung_Cancel());
    EXPECT_EQ(plc.Writes(), QStringList{QStringLiteral("Command=7")});
    EXPECT_TRUE(waage->FbDosierung2()) << "the run is ended by step 3 or the PLC";
    plc.Plc(QStringLiteral("Status"), 11);
    Tick();
    ASSERT_EQ(listener->finished.size(), 1u);

    // With the command node refusing, step 3 cannot deliver command 9. The end of the run is then
    // kept as open, and a new step 1 is turned down until the PLC has accepted it.
    plc.refusedWrites.insert(FakePlc::Rcv(QStringLiteral("Command")));
    EXPECT_FALSE(waage->DoDosierung_Cancel());
    EXPECT_FALSE(waage->DoDosierung_Step3());
    EXPECT_TRUE(waage->EndeOffen()) << "the line still holds the run";
    ConfirmedPlace(2);
    const auto next = waage->DoDosierung_Step1(2, 10.0, 8.0, 0.4, 80, 20);
    EXPECT_FALSE(next.Success);
    EXPECT_EQ(next.Info, QStringLiteral("Die Anlage hat das Ende der Dosierung von Lagerort 1 "
                                        "noch nicht angenommen."));
    plc.writes.clear();
    // One attempt per cycle: two cycles give two more Command=9 writes.
    Tick(2);
    EXPECT_EQ(plc.Writes(),
              (QStringList{QStringLiteral("Command=9"), QStringLiteral("Command=9")}));
    EXPECT_TRUE(waage->EndeOffen());

    plc.refusedWrites.clear();
    Tick();
    EXPECT_FALSE(waage->EndeOffen()) << "taken at last";
    EXPECT_FALSE(waage->DosingActive());
    EXPECT_TRUE(listener->aborted.isEmpty()) << "the run was finished, not lost";
}

TEST_F(WaageBigBagTest, Step3BeforeTheFinishedNoticeEndsTheRunAsAbortedWithWhatWentOut) {
    SwitchOn();
    DosingStarted(3);
    plc.Plc(QStringLiteral("Istgewicht_Dosierung"), 7.5);
    Tick();
    plc.writes.clear();
    EXPECT_TRUE(waage->DoDosierung_Step3());  // the status window's button
    Deliver();
    // No status 10 or 11 has been read, so command 9 goes out before the reset. The run was not
    // finished, which is why it is reported as aborted with the 7.5 read last.
    EXPECT_EQ(plc.Writes().first(), QStringLiteral("Command=9"));
    EXPECT_FALSE(waage->DosingActive());
    ASSERT_EQ(listener->aborted, QStringList{TvykDosingSequence::kStep3Text});
    EXPECT_EQ(listener->abortedStand.front().Lagerort, 3);
    EXPECT_DOUBLE_EQ(listener->abortedStand.front().Istgewicht_Dosierung, 7.5);

    // The run is over by now, so its quantity must not be reported a second time as a finished
    // one.
    plc.Plc(QStringLiteral("Status"), 11);
    Tick();
    EXPECT_TRUE(listener->finished.empty()) << "a later finished status books nothing";
}

// After a run it lost, the line still shows that run's 250 kg until it is told
// to end a run. The next run reports only weights read after the line took it,
// and only once the weight moved away from those 250 kg.
TEST_F(WaageBigBagTest, ARunReportsOnlyWhatTheLineDosedAfterItTookTheRun) {
    struct Case {
        const char* name;
        bool acknowledged;
        bool command1Refused;
        std::vector<double> weights;  // read cycle by cycle while the line doses
        int endStatus;                // 0 the line lost the run, 11 or 13 finished, -1 none
        QString aborted;              // the reason of a run that ended unfinished
        double kg;                    // the quantity its notice reports
    };
    // The 250.0 left over in the PLC is planted for every case. Reading it again without a move,
    // as in the two cases with the single weight 250.0, counts as 0.0. The weights 0.0, 20.0, 40.0
    // leave it at once, so 40.0 is reported; 60.0 and 100.25 likewise give 100.25.
    const std::vector<Case> cases{
        {"never acknowledged",
         false,
         false,
         {},
         -1,
         TvykDosingSequence::kDosierdatenTimeoutText,
         0.0},
        {"acknowledged, command 1 never taken",
         true,
         true,
         {},
         -1,
         TvykDosingSequence::kStartNichtAngenommenText,
         0.0},
        {"lost before its weight moved",
         true,
         false,
         {250.0},
         0,
         TvykDosingSequence::kPlcIdleText,
         0.0},
        {"lost after dosing 40 kg from 0",
         true,
         false,
         {0.0, 20.0, 40.0},
         0,
         TvykDosingSequence::kPlcIdleText,
         40.0},
        {"cancelled before its weight moved", true, false, {250.0}, 13, {}, 0.0},
        {"finished with its own weight", true, false, {60.0, 100.25}, 11, {}, 100.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchOn();
        ConfirmedPlace(1);
        // plc carries the end of the previous case over, so status, weight, acknowledgement and
        // refusals are set back before the run begins.
        plc.Plc(QStringLiteral("Status"), 0);
        plc.Plc(QStringLiteral("Istgewicht_Dosierung"), 250.0);
        plc.Plc(QStringLiteral("Dosierdaten_OK"), false);
        plc.refusedWrites.clear();
        Tick();
        ASSERT_TRUE(waage->DoDosierung_Step1(1, 100.0, 80.0, 0.4, 80, 20).Success);
        plc.Plc(QStringLiteral("Dosierdaten_OK"), c.acknowledged);
        if (c.command1Refused) {
            plc.refusedWrites.insert(FakePlc::Rcv(QStringLiteral("Command")));
        }
        // Without an end status the run never gets going. One cycle more than the limit ends it,
        // both for a missing acknowledgement and for a command 1 that keeps being refused; the
        // reason text tells them apart.
        if (c.endStatus < 0) {
            Tick(TvykDosingSequence::kMaxDosierdatenWait + 1);
        } else {
            Tick();
            ASSERT_TRUE(waage->FbDosierung2());
            for (const double weight : c.weights) {
                plc.Plc(QStringLiteral("Status"), 1);
                plc.Plc(QStringLiteral("Istgewicht_Dosierung"), weight);
                Tick();
            }
            plc.Plc(QStringLiteral("Status"), c.endStatus);
            Tick();
        }
        EXPECT_FALSE(waage->FbDosierung1());
        if (c.aborted.isEmpty()) {
            EXPECT_TRUE(listener->aborted.isEmpty());
            ASSERT_EQ(listener->finished.size(), 1u);
            EXPECT_DOUBLE_EQ(listener->finished.front().Istgewicht_Dosierung, c.kg);
        } else {
            EXPECT_TRUE(listener->finished.empty());
            ASSERT_EQ(listener->aborted, QStringList{c.aborted});
            EXPECT_DOUBLE_EQ(listener->abortedStand.front().Istgewicht_Dosierung, c.kg);
        }
    }
}

TEST_F(WaageBigBagTest, PlcStatus0OutsideARunIsAnsweredWithCommand0) {
    SwitchOn();
    // The status has to leave 0 first, because the answer is given to a change.
    plc.Plc(QStringLiteral("Status"), 12);
    Tick();
    plc.writes.clear();
    plc.Plc(QStringLiteral("Status"), 0);
    Tick();
    EXPECT_EQ(plc.Writes(), QStringList{QStringLiteral("Command=0")});
    EXPECT_TRUE(listener->aborted.isEmpty());
}

// ---------------------------------------------------------------------------
// Storage places

TEST_F(WaageBigBagTest, AnAssignmentIsConfirmedOnceWhenTheMirrorsMatch) {
    SwitchOn();
    Tick();
    plc.writes.clear();
    // The batch number 815 is sent as text, and the status is not sent yet: it follows when the
    // PLC shows both values in its mirrors.
    ASSERT_TRUE(waage->DoLagerortSet1(QStringLiteral("A-100"), 815, 2).Success);
    EXPECT_EQ(plc.Writes(), (QStringList{QStringLiteral("Lagerorte[2].Artikelbezeichnung=A-100"),
                                         QStringLiteral("Lagerorte[2].Chargencode=815")}));
    EXPECT_TRUE(waage->FbSetzLagerort(2));
    waage->SSDB_PLS_RCV().Lagerort(2).GF_Umschaltung = 1.5;  // set by the view
    ConfirmedPlace(2, QStringLiteral("A-100"), QStringLiteral("815"));
    plc.writes.clear();
    Tick();
    EXPECT_EQ(plc.Writes(), QStringList{QStringLiteral("Lagerorte[2].Status=2")});
    EXPECT_EQ(waage->SSDB_PLS_RCV().Lagerort(2).Status, 2);
    EXPECT_FALSE(waage->FbSetzLagerort(2));

    // Written to the working notes at once, numbers with ".".
    MemIniFile onDisk(notes.FileName());
    EXPECT_EQ(onDisk.ReadString(QStringLiteral("Lagerort_2"), QStringLiteral("ArtikelNr"), {}),
              QStringLiteral("A-100"));
    EXPECT_EQ(onDisk.ReadInteger(QStringLiteral("Lagerort_2"), QStringLiteral("LzrIdnr"), 0), 815);
    EXPECT_EQ(onDisk.ReadString(QStringLiteral("Lagerort_2"), QStringLiteral("GF_Umschaltung"), {}),
              QStringLiteral("1.5"));
}

TEST_F(WaageBigBagTest, AMirrorIsComparedForAFewCyclesThenReportedAsNotConfirmed) {
    for (const int mirroredInCycle : {3, 0}) {  // 0: never
        SCOPED_TRACE(mirroredInCycle);
        // The confirmed pass writes this file, and the unconfirmed pass checks that it does not
        // exist.
        QFile::remove(notes.FileName());
        logFile.clear();
        SwitchOn();
        ASSERT_TRUE(waage->DoLagerortSet1(QStringLiteral("A-100"), 815, 1).Success);
        plc.PlcPlace(1, QStringLiteral("Mirror_Artikelbezeichnung"), QStringLiteral("A-100"));
        // The article matches and the batch does not; one matching mirror is not enough.
        plc.PlcPlace(1, QStringLiteral("Mirror_Chargencode"), QStringLiteral("816"));
        plc.writes.clear();
        for (int cycle = 1; cycle <= TvykStoragePlaces::kConfirmTicks + 2; ++cycle) {
            if (cycle == mirroredInCycle) {
                plc.PlcPlace(1, QStringLiteral("Mirror_Chargencode"), QStringLiteral("815"));
            }
            Tick();
        }
        if (mirroredInCycle != 0) {
            EXPECT_EQ(plc.Writes(), QStringList{QStringLiteral("Lagerorte[1].Status=2")});
            EXPECT_EQ(waage->SSDB_PLS_RCV().Lagerort(1).Status, 2);
            EXPECT_TRUE(listener->notConfirmed.empty());
            continue;
        }
        EXPECT_TRUE(plc.Writes().isEmpty());
        EXPECT_EQ(waage->SSDB_PLS_RCV().Lagerort(1).Status, 0);
        EXPECT_FALSE(QFile::exists(notes.FileName()));
        ASSERT_EQ(listener->notConfirmed.size(), 1u);
        EXPECT_EQ(listener->notConfirmed[0].first, 1);
        // This text counts places from 1, the log and the notice from 0: index 1 is Lagerplatz 2.
        EXPECT_EQ(listener->notConfirmed[0].second,
                  QStringLiteral("Die Anlage hat die Belegung von Lagerplatz 2 nicht bestätigt. "
                                 "Bitte erneut belegen oder den Platz leeren."));
        EXPECT_EQ(logFile, QStringList{QStringLiteral("Lagerort 1 nicht bestätigt")});
    }
}

TEST_F(WaageBigBagTest, ARefusedAssignmentLeavesThePlaceAsItWas) {
    SwitchOn();
    TvykLagerort_RCV& place = waage->SSDB_PLS_RCV().Lagerort(0);
    place.ArtikelNr = QStringLiteral("OLD-1");
    place.LzrIdNr = 7;
    // The article is written before the batch, so it has been accepted when this write fails. The
    // image must still hold the old values afterwards, although the PLC has taken half of the
    // assignment.
    plc.refusedWrites.insert(TvykSSDB_PLS_RCV::GetNodeLagerortChargencode(0));
    const auto result = waage->DoLagerortSet1(QStringLiteral("A-100"), 815, 0);
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(place.ArtikelNr, QStringLiteral("OLD-1"));
    EXPECT_EQ(place.LzrIdNr, 7);
    EXPECT_FALSE(waage->FbSetzLagerort(0));
}

TEST_F(WaageBigBagTest, AnAssignmentIsRefusedWithItsReason) {
    struct Case {
        QString artikel;
        int charge;
        int place;
        QString expected;
    };
    // A batch number of 0 counts as not filled. Place 2 is refused because its mirror on the PLC
    // shows an article; the terminal's own image of it is still empty.
    const std::vector<Case> cases{
        {QStringLiteral("A"), 815, 4, QStringLiteral("Platz muss zwischen 0 und 3 sein!")},
        {QStringLiteral("A"), 815, -1, QStringLiteral("Platz muss zwischen 0 und 3 sein!")},
        {QString(), 815, 0, QStringLiteral("Artikel-Bezeichnung nicht gefüllt!")},
        {QStringLiteral("A"), 0, 0, QStringLiteral("Chargen-Nr nicht gefüllt!")},
        {QStringLiteral("A"), 815, 2, QStringLiteral("Platz 2 ist schon belegt!")},
    };
    SwitchOn();
    plc.PlcPlace(2, QStringLiteral("Mirror_Artikelbezeichnung"), QStringLiteral("B-7"));
    Tick();
    plc.writes.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        reports.clear();
        const auto result = waage->DoLagerortSet1(c.artikel, c.charge, c.place);
        EXPECT_FALSE(result.Success);
        EXPECT_EQ(result.Info, c.expected);
        ASSERT_EQ(Reports().size(), 1u);
        EXPECT_EQ(reports[0].kind, TvykLogType::ltFehler);
        EXPECT_EQ(reports[0].text, c.expected);
    }
    EXPECT_TRUE(plc.Writes().isEmpty());
    EXPECT_TRUE(waage->SSDB_PLS_RCV().Lagerort(2).ArtikelNr.isEmpty());
}

TEST_F(WaageBigBagTest, PlaceStatus3ClearsThePlaceEverywhere) {
    SwitchOn();
    ConfirmedPlace(1);
    TvykLagerort_RCV& place = waage->SSDB_PLS_RCV().Lagerort(1);
    place.ArtikelNr = QStringLiteral("A-100");
    place.SetArtikelbezeichnung(QStringLiteral("Weizenmehl"));
    place.LzrIdNr = 815;
    place.Nachlauf = 0.3;
    Tick();
    plc.writes.clear();
    // Status 3 is the PLC's request to empty a place. It is answered by clearing both texts and
    // setting the status to 0, in this order, and by clearing the image and the notes.
    plc.PlcPlace(1, QStringLiteral("Status"), 3);
    Tick();
    EXPECT_EQ(plc.Writes(), (QStringList{QStringLiteral("Lagerorte[1].Artikelbezeichnung="),
                                         QStringLiteral("Lagerorte[1].Chargencode="),
                                         QStringLiteral("Lagerorte[1].Status=0")}));
    EXPECT_TRUE(place.ArtikelNr.isEmpty());
    EXPECT_TRUE(place.Artikelbezeichnung().isEmpty());
    EXPECT_EQ(place.LzrIdNr, 0);
    EXPECT_EQ(place.Nachlauf, 0.0);
    EXPECT_EQ(logFile, QStringList{QStringLiteral("DoLagerortClear 1")});
    MemIniFile onDisk(notes.FileName());
    // The section stays in the file with cleared values; the default -1 would show up if the key
    // were missing.
    EXPECT_TRUE(onDisk.SectionExists(QStringLiteral("Lagerort_1")));
    EXPECT_EQ(onDisk.ReadInteger(QStringLiteral("Lagerort_1"), QStringLiteral("LzrIdnr"), -1), 0);
}

TEST_F(WaageBigBagTest, ClearingThePlaceOfARunningDoseIsRefusedButThePlcsOwnRequestIsTaken) {
    SwitchOn();
    DosingStarted(1);
    waage->SSDB_PLS_RCV().Lagerort(1).LzrIdNr = 815;
    // Refused here because place 1 is being dosed from; the call for place 2 below goes through.
    const TvykFunctionResult refused = waage->DoLagerortClear(1);
    EXPECT_FALSE(refused.Success);
    EXPECT_EQ(refused.Info, QStringLiteral("Lagerort 1 wird gerade dosiert und kann erst nach dem "
                                           "Ende der Dosierung geleert werden."));
    EXPECT_EQ(waage->SSDB_PLS_RCV().Lagerort(1).LzrIdNr, 815);
    EXPECT_TRUE(logFile.isEmpty());
    EXPECT_TRUE(waage->DoLagerortClear(2).Success) << "another place";

    plc.PlcPlace(1, QStringLiteral("Status"), 3);  // running empty: the line asks itself
    Tick();
    EXPECT_EQ(waage->SSDB_PLS_RCV().Lagerort(1).LzrIdNr, 0);
    EXPECT_TRUE(waage->DosingActive()) << "the dose goes on and is booked from its start";
}

TEST_F(WaageBigBagTest, WorkingNotesKeepAPlaceAcrossARestart) {
    notes.SetText(
        QStringLiteral("[Lagerort_3]\nArtikelbezeichnung=Zucker\nLzrIdnr=17\nLbsIdnr=4\n"
                       "ArtikelNr=Z-1\nGrobstrom=70\nFeinstrom=15\nGF_Umschaltung=2,5\n"
                       "Nachlauf=0.35\n"));
    // Create without switching on is enough: reading and writing the notes needs no PLC.
    Create();
    waage->MerkInfosRead(3);
    const TvykLagerort_RCV& place = waage->SSDB_PLS_RCV().Lagerort(3);
    EXPECT_EQ(place.Artikelbezeichnung(), QStringLiteral("Zucker"));
    EXPECT_EQ(place.LzrIdNr, 17);
    EXPECT_EQ(place.LbsIdNr, 4);
    EXPECT_EQ(place.ArtikelNr, QStringLiteral("Z-1"));
    EXPECT_EQ(place.Grobstrom, 70);
    EXPECT_EQ(place.Feinstrom, 15);
    EXPECT_DOUBLE_EQ(place.GF_Umschaltung, 2.5) << "a \",\" written elsewhere is read";
    EXPECT_DOUBLE_EQ(place.Nachlauf, 0.35);
    // Writing back normalises the number: the "2,5" that was read is stored as "2.5". The key
    // names and their order in the section are compared too.
    ASSERT_TRUE(waage->MerkInfosWrite(3));
    MemIniFile onDisk(notes.FileName());
    EXPECT_EQ(onDisk.ReadSection(QStringLiteral("Lagerort_3")),
              (QStringList{QStringLiteral("Artikelbezeichnung"), QStringLiteral("LzrIdnr"),
                           QStringLiteral("LbsIdnr"), QStringLiteral("ArtikelNr"),
                           QStringLiteral("Grobstrom"), QStringLiteral("Feinstrom"),
                           QStringLiteral("GF_Umschaltung"), QStringLiteral("Nachlauf")}));
    EXPECT_EQ(onDisk.ReadString(QStringLiteral("Lagerort_3"), QStringLiteral("GF_Umschaltung"), {}),
              QStringLiteral("2.5"));
}

// ---------------------------------------------------------------------------
// Test mode

TEST_F(WaageBigBagTest, TestModePlaysThePlcInTheImageAndNeverWrites) {
    // In test mode no client connects; the component writes into its own SND image what a PLC
    // would answer. An assignment sets the mirrors at once, and the place status 2 follows in the
    // next cycle.
    SwitchOn(true);
    EXPECT_EQ(plc.connects, 0);
    ASSERT_TRUE(waage->DoLagerortSet1(QStringLiteral("A-100"), 815, 0).Success);
    EXPECT_EQ(waage->SSDB_PLS_SND().Lagerort(0).Mirror_ArtikelNr(), QStringLiteral("A-100"));
    Tick();
    EXPECT_EQ(waage->SSDB_PLS_SND().Lagerort(0).Status(), 2);

    ASSERT_TRUE(waage->DoDosierung_Step1(0, 25.0, 20.0, 0.4, 80, 20).Success);
    EXPECT_TRUE(waage->SSDB_PLS_SND().Dosierdaten_OK());
    // The played PLC acknowledges within step 1 and then goes through status 12 and 1, one per
    // cycle.
    Tick();
    EXPECT_EQ(waage->SSDB_PLS_SND().Status(), 12);
    Tick();
    EXPECT_EQ(waage->SSDB_PLS_SND().Status(), 1);
    EXPECT_TRUE(waage->FbDosierung1()) << "test mode waits until step 3";

    waage->WriteTestGewichtIst(25.1);
    // Both values are finished statuses, but a run gives one notice, so the 13 adds nothing.
    waage->WriteTestStatus(11);
    waage->WriteTestStatus(13);
    Deliver();
    ASSERT_EQ(listener->finished.size(), 1u) << "once per run";
    EXPECT_DOUBLE_EQ(listener->finished[0].Istgewicht_Dosierung, 25.1);
    EXPECT_TRUE(waage->DoDosierung_Cancel());
    EXPECT_TRUE(waage->DoDosierung_Step3());
    EXPECT_EQ(waage->SSDB_PLS_SND().Status(), 0);
    EXPECT_EQ(waage->SSDB_PLS_SND().Istgewicht_Dosierung(), 0.0);
    waage->WriteTestLagerortstatus(0, 3);
    EXPECT_TRUE(waage->SSDB_PLS_SND().Lagerort(0).Mirror_ArtikelNr().isEmpty());

    Tick(12);
    EXPECT_FALSE(waage->Online()) << "no PLC life bit in test mode";
    EXPECT_TRUE(plc.writes.empty());
    EXPECT_EQ(plc.blockReads, 0);
}

TEST_F(WaageBigBagTest, TestWritesActOnlyInTestMode) {
    SwitchOn();
    // Outside test mode these four calls leave the image alone; it keeps its initial values.
    waage->WriteTestStatus(11);
    waage->WriteTestGewichtBrutto(5.0);
    waage->WriteTestGewichtIst(5.0);
    waage->WriteTestDosierungOK(true);
    EXPECT_EQ(waage->SSDB_PLS_SND().Status(), 0);
    EXPECT_EQ(waage->SSDB_PLS_SND().Bruttogewicht(), 0.0);
    EXPECT_FALSE(waage->SSDB_PLS_SND().Dosierdaten_OK());
    // A place status is different: outside test mode it is written to the PLC, into the SND block.
    // Writes() does not list that block, so the raw list plc.writes is checked instead.
    waage->WriteTestLagerortstatus(1, 3);
    EXPECT_EQ(plc.Writes(), QStringList{});  // goes to the PLC's own block
    ASSERT_FALSE(plc.writes.empty());
    EXPECT_EQ(plc.writes.back().first, SndPlace(1, QStringLiteral("Status")));
}

}  // namespace
