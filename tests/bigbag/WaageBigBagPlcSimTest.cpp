/*
 * Runs the whole component against a simulated PLC in real time, so that cycle, connection and
 * event loop are tested together. A test assigns a storage place, waits until the PLC shows status
 * 2 for it, starts a dose with step 1 and waits for the finished or the aborted notice, which a
 * listener object records. QTest::qWaitFor processes events while it waits; without that neither
 * the timer nor the queued notices would run. Other tests stall the PLC, start it late, cut its
 * link or make it drop a run, and check how the component carries on.
 */
#include "bigbag/WaageBigBag.h"
#include "platform/inifile/MemIniFile.h"
#include "support/PlcSimProcess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// The BigBag view's part in a run: on the finished notice it takes the weight
// and ends the run with step 3.
class DosingView : public QObject {
public:
    explicit DosingView(TvykWaageBigBag* w) : waage(w) {}
    void OnFinished(QObject*, const TvykBigBagDosingResult& result) {
        // The values are copied before step 3, because ending the run also clears the weight on
        // the PLC.
        ++finished;
        dosed = result.Istgewicht_Dosierung;
        tara = result.Tara;
        waage->DoDosierung_Step3();
    }
    TvykWaageBigBag* waage = nullptr;
    int finished = 0;
    double dosed = 0;
    double tara = 0;
};

TEST(WaageBigBagPlcSim, DosesFromAnAssignedPlaceUntilTheFinishedNotice) {
    PlcSimProcess sim;
    ASSERT_TRUE(sim.Start()) << sim.Error().toStdString();
    QTemporaryDir dir;
    MemIniFile notes(dir.filePath(QStringLiteral("Infos.ini")));
    TvykBigBagOpcUaSettings settings;
    settings.ServiceTimeoutMs = 1000;
    TvykWaageBigBag waage(notes, settings);
    waage.SetUrl(sim.Url());
    waage.SetActive(true);
    ASSERT_TRUE(waage.Active());
    DosingView view(&waage);
    waage.RegisterOnFinished(&view, &DosingView::OnFinished);

    ASSERT_TRUE(waage.DoLagerortSet1(QStringLiteral("A-100"), 815, 1).Success);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return waage.SSDB_PLS_SND().Lagerort(1).Status() == 2; }, 10000))
        << "the PLC mirrors the assignment and takes the confirmation";
    EXPECT_TRUE(waage.Online());
    EXPECT_EQ(waage.SSDB_PLS_RCV().Lagerort(1).Status, 2);
    // A new MemIniFile reads the file from disk, so this shows that the confirmed place was saved
    // and not just held in memory.
    EXPECT_EQ(MemIniFile(notes.FileName())
                  .ReadString(QStringLiteral("Lagerort_1"), QStringLiteral("ArtikelNr"), {}),
              QStringLiteral("A-100"));

    // An after-run of -1.0 counts as not given, so 0.5 is sent. The simulator then doses 0.25
    // beyond the set-point, which makes the 5.25 expected below from 5.0.
    const auto started = waage.DoDosierung_Step1(1, 5.0, 4.0, -1.0, 80, 20);
    ASSERT_TRUE(started.Success) << started.Info.toStdString();
    EXPECT_EQ(sim.Get(QStringLiteral("ns=3;s=\"SSDB_PLS_RCV\".\"Nachlauf\""))["value"].toDouble(),
              0.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.finished > 0; }, 20000));
    EXPECT_EQ(view.finished, 1);
    EXPECT_DOUBLE_EQ(view.dosed, 5.25) << "the weight read with the finished status";
    EXPECT_DOUBLE_EQ(view.tara, 42.5);
    EXPECT_DOUBLE_EQ(waage.SSDB_PLS_RCV().Lagerort(1).Nachlauf, 0.25)
        << "the after-run the PLC measured";
    EXPECT_FALSE(waage.FbDosierung2());
    ASSERT_TRUE(QTest::qWaitFor([&] { return waage.SSDB_PLS_SND().Status() == 0; }, 5000))
        << "command 9 ends the run on the PLC";
    // During the run this was 2, the place index plus one; step 3 has set it back to 0.
    EXPECT_EQ(sim.Get(QStringLiteral("ns=3;s=\"SSDB_PLS_RCV\".\"Silonummer\""))["value"].toInt(),
              0);
    waage.SetActive(false);
}

// The component against the stand-in PLC at url, switched on.
struct Line {
    explicit Line(const QString& url) : notes(dir.filePath(QStringLiteral("Infos.ini"))) {
        TvykBigBagOpcUaSettings settings;
        settings.ServiceTimeoutMs = 1000;
        waage = std::make_unique<TvykWaageBigBag>(notes, settings);
        waage->SetUrl(url);
        waage->SetActive(true);
    }
    // Switches off while notes and dir still exist, also when a failed ASSERT leaves the test
    // early.
    ~Line() { waage->SetActive(false); }

    // dir has to stay above notes: members are initialised in the order of declaration, and notes
    // takes its path from dir.
    QTemporaryDir dir;
    MemIniFile notes;
    std::unique_ptr<TvykWaageBigBag> waage;
};

TEST(WaageBigBagPlcSim, WhileAStalledPlcIsAwaitedTheMainThreadRunsOtherWork) {
    PlcSimProcess sim;
    ASSERT_TRUE(sim.Start()) << sim.Error().toStdString();
    Line line(sim.Url());
    ASSERT_TRUE(QTest::qWaitFor([&] { return line.waage->SSDB_PLS_SND().Status() == 0; }, 10000));
    ASSERT_TRUE(sim.Pause());
    QStringList order;
    // The queued call can run only when events are processed. The test does not do so itself
    // before the comparison, so "queued work" can come first only if the cycle handles events
    // while it waits for its answer.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&order] { order << QStringLiteral("queued work"); },
        Qt::QueuedConnection);
    line.waage->TimerReadTimer();  // its life bit waits for a PLC that does not answer
    order << QStringLiteral("cycle done");
    ASSERT_TRUE(sim.Resume());
    EXPECT_EQ(order, (QStringList{QStringLiteral("queued work"), QStringLiteral("cycle done")}));
}

TEST(WaageBigBagPlcSim, APlcStartedAfterTheTerminalIsConnectedWithoutARestart) {
    const int port = PlcSimProcess::FreePort();
    ASSERT_NE(port, 0);
    Line line(QStringLiteral("opc.tcp://127.0.0.1:%1").arg(port));
    EXPECT_TRUE(line.waage->Active());
    // Real time passes here with nothing on the port, so the component has cycled without a PLC
    // before one appears.
    QTest::qWait(8000);
    EXPECT_FALSE(line.waage->Online());

    PlcSimProcess sim;
    ASSERT_TRUE(sim.Start(port)) << sim.Error().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return line.waage->Online(); }, 30000));
    const QString lifebit = TvykSSDB_PLS_RCV::NodeId(QStringLiteral("Lifebit"));
    // Either value may be found first, so the test waits for a change rather than for true.
    const bool first = sim.Get(lifebit)["value"].toBool();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim.Get(lifebit)["value"].toBool() != first; }, 5000))
        << "the terminal's life bit reaches the PLC";
}

// A link cut every 2 s for 30 s against a PLC that keeps ten sessions, like a
// small real one: once the link is healthy the line reads again at once, since
// the cuts left no sessions behind on the PLC.
TEST(WaageBigBagPlcSim, ALinkCutAgainAndAgainLeavesNoSessionsAndReadsAgainOnceHealthy) {
    // One cut about every 2 s for 30 s makes some 15 cuts. A session left behind by each would use
    // up the 10 places before the end.
    PlcSimProcess sim({QStringLiteral("--max-sessions"), QStringLiteral("10")});
    ASSERT_TRUE(sim.Start()) << sim.Error().toStdString();
    Line line(sim.Url());
    const TvykSSDB_PLS_SND& snd = line.waage->SSDB_PLS_SND();
    // 42.5 is the simulator's own start value; seeing it proves that a block was read before the
    // cutting begins.
    ASSERT_TRUE(QTest::qWaitFor([&] { return snd.Bruttogewicht() == 42.5; }, 10000));
    QElapsedTimer cutting;
    cutting.start();
    while (cutting.elapsed() < 30000) {
        ASSERT_TRUE(sim.Fault(QStringLiteral("drop-connection"), true)["ok"].toBool());
        QTest::qWait(500);
        ASSERT_TRUE(sim.Fault(QStringLiteral("drop-connection"), false)["ok"].toBool());
        QTest::qWait(1500);
    }
    // The image still holds 42.5 from before the cuts, so a new value is needed to prove a new
    // read.
    ASSERT_TRUE(
        sim.Set(QStringLiteral("ns=3;s=\"SSDB_PLS_SND\".\"Bruttogewicht\""), 77.5)["ok"].toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return snd.Bruttogewicht() == 77.5; }, 10000))
        << "the line reads again";
    EXPECT_EQ(sim.Command({{"cmd", "sessions"}})["count"].toInt(), 1);
}

class AbortListener : public QObject {
public:
    // Both lists grow together, so the same index belongs to the same run in each.
    void OnAborted(QObject*, const QString& text, const TvykBigBagDosingResult& stand) {
        reasons << text;
        kg.push_back(stand.Istgewicht_Dosierung);
    }
    QStringList reasons;
    std::vector<double> kg;  // what went out, per run
};

TEST(WaageBigBagPlcSim, APlcThatDropsARunningDoseEndsTheRunVisibly) {
    PlcSimProcess sim;
    ASSERT_TRUE(sim.Start()) << sim.Error().toStdString();
    // Keeps the run in status 1, so that it is still going when drop-run ends it.
    ASSERT_TRUE(sim.Fault(QStringLiteral("never-finish"), true)["ok"].toBool());
    Line line(sim.Url());
    TvykWaageBigBag& waage = *line.waage;
    AbortListener listener;
    waage.RegisterOnRunAborted(&listener, &AbortListener::OnAborted);
    ASSERT_TRUE(waage.DoLagerortSet1(QStringLiteral("A-100"), 815, 0).Success);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return waage.SSDB_PLS_SND().Lagerort(0).Status() == 2; }, 10000));
    ASSERT_TRUE(waage.DoDosierung_Step1(0, 5.0, 4.0, 0.3, 80, 20).Success);
    // The drop must meet a run that both sides hold: command 1 sent here, status 1 shown by the
    // PLC.
    ASSERT_TRUE(QTest::qWaitFor([&] { return waage.FbDosierung2(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return waage.SSDB_PLS_SND().Status() == 1; }, 5000));

    ASSERT_TRUE(sim.Command({{"cmd", "drop-run"}})["ok"].toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listener.reasons.isEmpty(); }, 5000));
    EXPECT_EQ(listener.reasons, QStringList{TvykDosingSequence::kPlcIdleText});
    EXPECT_FALSE(waage.DosingActive());
    EXPECT_EQ(sim.Get(QStringLiteral("ns=3;s=\"SSDB_PLS_RCV\".\"Silonummer\""))["value"].toInt(), 0)
        << "the lost run's set-points are reset on the PLC";
}

// The stand-in keeps the weight of a run it dropped in Istgewicht_Dosierung
// until the next end of a run (command 9), as the line does.
TEST(WaageBigBagPlcSim, AfterARunDroppedAt250KgTheNextRunsReportOnlyTheirOwnDose) {
    PlcSimProcess sim;
    ASSERT_TRUE(sim.Start()) << sim.Error().toStdString();
    Line line(sim.Url());
    TvykWaageBigBag& waage = *line.waage;
    DosingView view(&waage);
    waage.RegisterOnFinished(&view, &DosingView::OnFinished);
    AbortListener listener;
    waage.RegisterOnRunAborted(&listener, &AbortListener::OnAborted);
    ASSERT_TRUE(waage.DoLagerortSet1(QStringLiteral("A-100"), 815, 0).Success);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return waage.SSDB_PLS_SND().Lagerort(0).Status() == 2; }, 10000));
    const QString ist = QStringLiteral("ns=3;s=\"SSDB_PLS_SND\".\"Istgewicht_Dosierung\"");

    // Dropped at 250 of 300 kg, so the run ends unfinished with a weight the PLC goes on showing.
    ASSERT_TRUE(sim.Command({{"cmd", "run-fault"}, {"dropAfterKg", 250}})["ok"].toBool());
    ASSERT_TRUE(waage.DoDosierung_Step1(0, 300.0, 250.0, 0.3, 80, 20).Success);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.reasons.size() == 1; }, 30000));
    EXPECT_EQ(listener.reasons.front(), TvykDosingSequence::kPlcIdleText);
    EXPECT_DOUBLE_EQ(listener.kg.front(), 250.0);
    EXPECT_EQ(sim.Get(ist)["value"].toDouble(), 250.0) << "the line keeps the lost run's weight";

    // The PLC still shows 250 kg while this run waits in vain for its acknowledgement. Passing
    // that weight on would count the same 250 kg twice, hence the 0.0 expected for it.
    ASSERT_TRUE(sim.Fault(QStringLiteral("never-ack"), true)["ok"].toBool());
    ASSERT_TRUE(waage.DoDosierung_Step1(0, 100.0, 80.0, 0.3, 80, 20).Success);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.reasons.size() == 2; }, 30000));
    EXPECT_EQ(listener.reasons.back(), TvykDosingSequence::kDosierdatenTimeoutText);
    EXPECT_DOUBLE_EQ(listener.kg.back(), 0.0) << "a start the line never took dosed nothing";

    ASSERT_TRUE(sim.Fault(QStringLiteral("never-ack"), false)["ok"].toBool());
    // The third run is finished: 100.0 plus the 0.25 after-run. The view answers the notice with
    // step 3, whose command 9 clears the weight at last.
    ASSERT_TRUE(waage.DoDosierung_Step1(0, 100.0, 80.0, 0.3, 80, 20).Success);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.finished == 1; }, 30000));
    EXPECT_DOUBLE_EQ(view.dosed, 100.25) << "its own dose and the after-run";
    EXPECT_EQ(listener.reasons.size(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim.Get(ist)["value"].toDouble() == 0.0; }, 5000))
        << "the end of the run clears the line's weight";
}

}  // namespace
