#include "bigbag/WaageBigBag.h"
#include "platform/inifile/MemIniFile.h"
#include "support/PlcSimProcess.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

namespace {

// The BigBag view's part in a run: on the finished notice it takes the weight
// and ends the run with step 3.
class DosingView : public QObject {
public:
    explicit DosingView(TvykWaageBigBag* w) : waage(w) {}
    void OnFinished(QObject*, const TvykBigBagDosingResult& result) {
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
    EXPECT_EQ(MemIniFile(notes.FileName())
                  .ReadString(QStringLiteral("Lagerort_1"), QStringLiteral("ArtikelNr"), {}),
              QStringLiteral("A-100"));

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
    EXPECT_EQ(sim.Get(QStringLiteral("ns=3;s=\"SSDB_PLS_RCV\".\"Silonummer\""))["value"].toInt(),
              0);
    waage.SetActive(false);
}

}  // namespace
