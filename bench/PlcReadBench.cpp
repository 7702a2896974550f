// One PLC cycle's Read of the 28 variables of "SSDB_PLS_SND" from the stand-in
// PLC: with our OPC UA client, with the BigBag line's whole read step (client,
// node list and image), and in the same run with node-opcua's own client
// (tools/plc-sim/bench-read-client.js). Each reads 1,000 times, one Read call for
// all 28 nodes each time, after 10 untimed reads; times are per Read call.
// Starts the stand-in PLC itself (node; run scripts/install-deps first).
//
// The stand-in PLC's time dominates a Read, and the machine may be busy: take
// medians, e.g. --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.
// The summary at the end also gives each client's own CPU time per Read (the
// "client_cpu_us" counter); the CPU column of BM_NodeOpcuaClientRead is only
// this program waiting for node.
#include "bigbag/PlcBlockReader.h"
#include "bigbag/SSDB_PLS_SND.h"
#include "platform/opcua/UaClient.h"
#include "support/PlcSimProcess.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kReads = 1000;
constexpr int kWarmupReads = 10;
// Reads before the first benchmark, so that the server's own warm-up (node's
// JIT) is not charged to whichever client runs first.
constexpr int kServerWarmupReads = 300;

QString gUrl;
std::unique_ptr<TvykUaClient> gClient;
std::vector<TvykUaReadValueId> gNodes;

// Per-read wall-clock and CPU times of the client's process, one entry per
// run, for the summary.
struct PerReadTimes {
    std::vector<double> WallUs;
    std::vector<double> CpuUs;

    void Add(benchmark::State& state, double wallUs, double cpuUs) {
        WallUs.push_back(wallUs);
        CpuUs.push_back(cpuUs);
        state.counters["client_cpu_us"] = cpuUs;
    }
};
PerReadTimes gOurs;
PerReadTimes gNodeOpcua;

double ProcessCpuUs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

TvykUaClientSettings ClientSettings(const QString& url) {
    TvykUaClientSettings settings;
    settings.EndpointUrl = url;
    settings.Security = TvykUaSecurityMode::NoneAnonymous;
    // Generous: the machine may be busy; a time-out would end the run.
    settings.ConnectTimeoutMs = 10000;
    settings.ServiceTimeoutMs = 5000;
    return settings;
}

bool ReadAllGood(benchmark::State& state) {
    const TvykUaReadResult read = gClient->Read(gNodes, TvykUaTimestampsToReturn::Both);
    if (!read.Service.IsGood()) {
        state.SkipWithError(read.Service.Text().toStdString().c_str());
        return false;
    }
    const bool allGood =
        read.Values.size() == gNodes.size() &&
        std::all_of(read.Values.begin(), read.Values.end(),
                    [](const TvykUaDataValue& value) { return vykUaIsGood(value.Status); });
    if (!allGood) {
        state.SkipWithError("not every node was read with a good status");
    }
    return allGood;
}

void BM_OurClientRead(benchmark::State& state) {
    for (int i = 0; i < kWarmupReads; ++i) {
        if (!ReadAllGood(state)) {
            return;
        }
    }
    QElapsedTimer timer;
    timer.start();
    const double cpuStartUs = ProcessCpuUs();
    for (auto _ : state) {
        if (!ReadAllGood(state)) {
            return;
        }
    }
    const double reads = static_cast<double>(state.iterations());
    gOurs.Add(state, static_cast<double>(timer.nsecsElapsed()) / 1e3 / reads,
              (ProcessCpuUs() - cpuStartUs) / reads);
    state.counters["nodes"] = static_cast<double>(gNodes.size());
}

void BM_OurBlockReaderReadBlock(benchmark::State& state) {
    int badValues = 0;
    TvykPlcBlockReader reader(*gClient, [&badValues](TvykLogType, const QString&) { ++badValues; });
    TvykSSDB_PLS_SND image;
    for (int i = 0; i < kWarmupReads; ++i) {
        reader.ReadBlock(image);
    }
    for (auto _ : state) {
        if (reader.ReadBlock(image) == TvykPlcBlockRead::Failed) {
            state.SkipWithError("the read step failed");
            return;
        }
    }
    if (badValues > 0) {
        state.SkipWithError("bad values were reported");
    }
}

// Runs the node-opcua client once per iteration; the time it reports for its
// timed reads, divided by their number, is this benchmark's time.
void BM_NodeOpcuaClientRead(benchmark::State& state) {
    QStringList args{QStringLiteral(VYK_SOURCE_DIR "/tools/plc-sim/bench-read-client.js"),
                     QStringLiteral("--url"),
                     gUrl,
                     QStringLiteral("--reads"),
                     QString::number(kReads),
                     QStringLiteral("--warmup"),
                     QString::number(kWarmupReads)};
    args << TvykSSDB_PLS_SND::ReadNodeIds();
    for (auto _ : state) {
        QProcess client;
        client.start(QStringLiteral("node"), args);
        if (!client.waitForFinished(300000) || client.exitCode() != 0) {
            client.kill();
            client.waitForFinished();
            const QByteArray error = "node-opcua client failed: " + client.readAllStandardError();
            state.SkipWithError(error.constData());
            return;
        }
        QJsonObject result;
        for (const QByteArray& line : client.readAllStandardOutput().split('\n')) {
            if (line.startsWith("RESULT ")) {
                result = QJsonDocument::fromJson(line.mid(7)).object();
            }
        }
        const double elapsedNs = result["elapsedNs"].toDouble(-1);
        if (elapsedNs < 0) {
            state.SkipWithError("node-opcua client printed no RESULT line");
            return;
        }
        const double perReadSeconds = elapsedNs / 1e9 / kReads;
        state.SetIterationTime(perReadSeconds);
        gNodeOpcua.Add(state, perReadSeconds * 1e6, result["cpuUs"].toDouble() / kReads);
    }
    state.counters["nodes"] = static_cast<double>(TvykSSDB_PLS_SND::ReadNodeIds().size());
}

BENCHMARK(BM_OurClientRead)->Iterations(kReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OurBlockReaderReadBlock)->Iterations(kReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NodeOpcuaClientRead)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintSummary() {
    if (gOurs.WallUs.empty() || gNodeOpcua.WallUs.empty()) {
        return;
    }
    const double oursWall = Median(gOurs.WallUs);
    const double nodeWall = Median(gNodeOpcua.WallUs);
    const double oursCpu = Median(gOurs.CpuUs);
    const double nodeCpu = Median(gNodeOpcua.CpuUs);
    std::printf(
        "Read of %zu nodes, %d times; median per Read over %zu run(s)\n"
        "                  time (us)  client CPU (us)\n"
        "  our client      %9.1f  %15.1f\n"
        "  node-opcua      %9.1f  %15.1f\n"
        "  ours/node-opcua %9.2f  %15.2f\n",
        gNodes.size(), kReads, std::min(gOurs.WallUs.size(), gNodeOpcua.WallUs.size()), oursWall,
        oursCpu, nodeWall, nodeCpu, oursWall / nodeWall, oursCpu / nodeCpu);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    PlcSimProcess sim;
    if (!sim.Start()) {
        std::fprintf(stderr, "%s\n", qPrintable(sim.Error()));
        return 1;
    }
    gUrl = sim.Url();
    for (const QString& id : TvykSSDB_PLS_SND::ReadNodeIds()) {
        gNodes.push_back({*TvykUaNodeId::Parse(id), kUaAttributeValue});
    }
    gClient = std::make_unique<TvykUaClient>(ClientSettings(gUrl));
    const TvykUaResult connected = gClient->Connect();
    if (!connected.IsGood()) {
        std::fprintf(stderr, "connect to %s failed: %s\n", qPrintable(gUrl),
                     qPrintable(connected.Text()));
        return 1;
    }
    for (int i = 0; i < kServerWarmupReads; ++i) {
        gClient->Read(gNodes, TvykUaTimestampsToReturn::Both);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gClient.reset();
    PrintSummary();
    return 0;
}
