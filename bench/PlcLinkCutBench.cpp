// How long the BigBag line needs to read again once a link that was cut every
// 2 s for 30 s is healthy, and how many sessions the cuts left on a stand-in
// PLC that keeps ten sessions like a small real one.
//
//   bench_plc_link_cut [--cut-seconds N]

#include "MainThreadGap.h"
#include "bigbag/WaageBigBag.h"
#include "platform/inifile/MemIniFile.h"
#include "support/PlcSimProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int cutMs = vykSecondsOptionMs(QStringLiteral("--cut-seconds"), 30000);
    PlcSimProcess sim({QStringLiteral("--max-sessions"), QStringLiteral("10")});
    if (!sim.Start()) {
        std::fprintf(stderr, "plc-sim: %s\n", qPrintable(sim.Error()));
        return 1;
    }
    QTemporaryDir dir;
    MemIniFile notes(dir.filePath(QStringLiteral("Infos.ini")));
    TvykWaageBigBag waage(notes, TvykBigBagOpcUaSettings{});
    waage.SetUrl(sim.Url());
    waage.SetActive(true);
    const TvykSSDB_PLS_SND& snd = waage.SSDB_PLS_SND();
    if (!QTest::qWaitFor([&] { return snd.Bruttogewicht() == 42.5; }, 10000)) {
        std::fprintf(stderr, "the line does not read\n");
        return 1;
    }

    QElapsedTimer cutting;
    cutting.start();
    while (cutting.elapsed() < cutMs) {
        sim.Fault(QStringLiteral("drop-connection"), true);
        QTest::qWait(500);
        sim.Fault(QStringLiteral("drop-connection"), false);
        QTest::qWait(1500);
    }
    const int sessionsAfterCuts = sim.Command({{"cmd", "sessions"}})["count"].toInt();
    sim.Set(QStringLiteral("ns=3;s=\"SSDB_PLS_SND\".\"Bruttogewicht\""), 77.5);
    QElapsedTimer healthy;
    healthy.start();
    const bool reads = QTest::qWaitFor([&] { return snd.Bruttogewicht() == 77.5; }, 120000);
    std::printf("link cut every 2 s for %d s, then healthy\n", cutMs / 1000);
    std::printf("  sessions on the PLC after the cuts   %6d\n", sessionsAfterCuts);
    std::printf("  sessions created by the PLC          %6d\n",
                sim.Command({{"cmd", "sessions"}})["created"].toInt());
    std::printf("  reads again after (ms)               %6lld%s\n",
                static_cast<long long>(healthy.elapsed()), reads ? "" : " (not within 120 s)");
    waage.SetActive(false);
    return 0;
}
