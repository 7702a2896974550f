// The longest time the main thread is held while the BigBag component talks to
// a stalled PLC: a 2 ms timer on the main thread records the longest gap
// between its ticks, first while the stand-in PLC answers, then while its
// process is stopped (connections stay open, nothing is answered). Run once
// with the OPC UA client on the main thread (as the line was built before) and
// once with the client whose socket work runs on its worker.
//
//   bench_plc_stall [--stalled-seconds N]

#include "MainThreadGap.h"
#include "bigbag/WaageBigBag.h"
#include "platform/inifile/MemIniFile.h"
#include "support/PlcSimProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// The longest gap between two ticks of a 2 ms timer while events are pumped
// for durationMs.
qint64 LongestGap(int durationMs) {
    return vykLongestMainThreadGap(durationMs, 2);
}

struct Figures {
    qint64 answering = 0;
    qint64 stalled = 0;
};

Figures Measure(bool clientOnMainThread, int stalledMs) {
    PlcSimProcess sim;
    if (!sim.Start()) {
        std::fprintf(stderr, "plc-sim: %s\n", qPrintable(sim.Error()));
        std::exit(1);
    }
    QTemporaryDir dir;
    MemIniFile notes(dir.filePath(QStringLiteral("Infos.ini")));
    const TvykBigBagOpcUaSettings settings;
    TvykWaageBigBagEnvironment environment;
    if (clientOnMainThread) {
        environment.CreateClient = [settings](const QString& url) {
            return std::make_unique<TvykUaClient>(settings.ClientSettings(url));
        };
    }
    TvykWaageBigBag waage(notes, settings, nullptr, environment);
    waage.SetUrl(sim.Url());
    waage.SetActive(true);
    Figures figures;
    figures.answering = LongestGap(3000);
    sim.Pause();
    figures.stalled = LongestGap(stalledMs);
    sim.Resume();
    waage.SetActive(false);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int stalledMs = vykSecondsOptionMs(QStringLiteral("--stalled-seconds"), 15000);
    std::printf("longest main-thread gap (ms)   PLC answering   PLC stalled %d s\n",
                stalledMs / 1000);
    for (const bool onMainThread : {true, false}) {
        const Figures figures = Measure(onMainThread, stalledMs);
        std::printf("%-30s %15lld %15lld\n",
                    onMainThread ? "client on the main thread" : "client on its worker",
                    static_cast<long long>(figures.answering),
                    static_cast<long long>(figures.stalled));
    }
    return 0;
}
