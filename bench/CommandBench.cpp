// Cost of one synchronous command through the command layer against a bare
// libcurl POST of the same envelope, and 200 asynchronous commands in flight.
// Starts the stand-in application server itself (python3 on this machine).
#include "PairedRatio.h"
#include "appserver/AppServerAuth.h"
#include "appserver/AppServerFunctions.h"
#include "appserver/AppServerHelper.h"
#include "platform/inifile/MemIniFile.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Both are filled in by main before the benchmarks run; PingCommand and BarePing read them when
// they are called or constructed, so a benchmark must not run earlier.
QString gUrl;
QString gToken;

TvykAppServerCmdParams PingCommand() {
    TvykAppServerCmdParams params;
    params.InitVykUserMode();
    params.Host = gUrl;
    params.Token = gToken;
    params.Cmd = "Ping";
    return params;
}

// Reporting the full size tells libcurl that the data was taken; a smaller number would abort the
// transfer. Without this callback libcurl would write each answer to standard output, into the
// benchmark report.
size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

void BM_PingThroughTheCommandLayer(benchmark::State& state) {
    const TvykAppServerCmdParams params = PingCommand();
    for (auto _ : state) {
        if (!TvykAppServerFunctions::vykAppServerCMD(params).FSuccess) {
            state.SkipWithError("Ping failed");
        }
    }
}

// The same envelope POSTed with libcurl alone, over one kept connection.
class BarePing {
public:
    // The envelope and headers are built once, before the timed loops, so Post measures only the
    // request itself. It uses the same PingCommand as the command layer, which keeps the two sides
    // comparable.
    BarePing() {
        QString envelope;
        TvykAppServerHelper::MakeCommandXml(PingCommand(), envelope);
        m_body = envelope.toUtf8();
        m_url = gUrl.toUtf8();
        const QByteArray authorization = "Authorization: " + gToken.toUtf8();
        // curl_slist_append copies the string, so the local authorization may go out of scope
        // afterwards.
        m_headers = curl_slist_append(m_headers, authorization.constData());
        m_headers = curl_slist_append(m_headers, "vykExeName: bench_command");
        m_headers = curl_slist_append(m_headers, "vykExeVersion: 1.0.0.0");
        m_headers = curl_slist_append(m_headers, "Content-Type: text/plain");
    }
    ~BarePing() {
        curl_slist_free_all(m_headers);
        curl_easy_cleanup(m_curl);
    }
    BarePing(const BarePing&) = delete;
    BarePing& operator=(const BarePing&) = delete;

    bool Post() {
        curl_easy_setopt(m_curl, CURLOPT_URL, m_url.constData());
        curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_headers);
        // libcurl keeps only the pointer to the body, so m_body must stay unchanged and alive
        // until the transfer ends.
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, m_body.constData());
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(m_body.size()));
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, Discard);
        return curl_easy_perform(m_curl) == CURLE_OK;
    }

private:
    QByteArray m_body;
    QByteArray m_url;
    // One handle serves every Post of this object, which is what lets libcurl reuse the
    // connection. Copying is deleted because the destructor frees both the handle and the header
    // list.
    CURL* m_curl = curl_easy_init();
    curl_slist* m_headers = nullptr;
};

void BM_PingBareCurl(benchmark::State& state) {
    BarePing ping;
    for (auto _ : state) {
        if (!ping.Post()) {
            state.SkipWithError("POST failed");
        }
    }
}

// PairedRatio alternates the two steps and reports their summed time per iteration. If the bare
// POST took 200 us and the command 300 us each time, the benchmark would show 500 us and a ratio
// of 1.5.
void BM_PingToBareCurlRatio(benchmark::State& state) {
    BarePing bare;
    const TvykAppServerCmdParams params = PingCommand();
    vykbench::PairedRatio(
        state,
        [&] {
            return vykbench::Timed([&] {
                if (!bare.Post()) {
                    state.SkipWithError("POST failed");
                }
            });
        },
        [&] {
            return vykbench::Timed([&] {
                if (!TvykAppServerFunctions::vykAppServerCMD(params).FSuccess) {
                    state.SkipWithError("Ping failed");
                }
            });
        });
}

// Every command must succeed: a time-out or a refused connection is a failure of
// the run, not a finished handler. The wait sleeps in the event loop until the
// last handler quits it (or a minute has passed), so it measures no spinning.
void BM_TwoHundredAsynchronousCommands(benchmark::State& state) {
    constexpr int kCommands = 200;
    const TvykAppServerCmdParams params = PingCommand();
    for (auto _ : state) {
        int finished = 0;
        int succeeded = 0;
        QEventLoop loop;
        for (int i = 0; i < kCommands; ++i) {
            TvykAppServerFunctions::vykAppServerCmdAsync(
                params,
                [&](const TvykAppServerCmdResult& result) {
                    // Failed commands also count as finished, so the wait ends when all 200
                    // handlers have run, whatever their outcome.
                    succeeded += result.FSuccess ? 1 : 0;
                    if (++finished == kCommands) {
                        loop.quit();
                    }
                },
                true);
        }
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        // A quit sent before exec has no effect, so if all handlers had already run, entering the
        // loop would wait out the full minute.
        if (finished < kCommands) {
            loop.exec();
        }
        state.counters["succeeded"] = succeeded;
        // Handlers that have not run when the minute is over count as failed too: 197 successes
        // give "3 of 200 commands failed".
        if (succeeded != kCommands) {
            state.SkipWithError(QStringLiteral("%1 of %2 commands failed")
                                    .arg(kCommands - succeeded)
                                    .arg(kCommands)
                                    .toUtf8()
                                    .constData());
        }
    }
    state.counters["pool"] = TvykAppServerFunctions::PoolSize();
}

BENCHMARK(BM_PingThroughTheCommandLayer)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PingBareCurl)->Iterations(1000)->Unit(benchmark::kMicrosecond);
// UseManualTime is needed because PairedRatio sets the iteration time itself.
BENCHMARK(BM_PingToBareCurlRatio)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoHundredAsynchronousCommands)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString simScript = QStringLiteral(VYK_SOURCE_DIR "/tools/appserver-sim/run_fixture.py");
    if (QProcess::execute("python3",
                          {simScript, "start", "--dir", dir.path(), "--scheme", "http"}) != 0) {
        return 1;
    }
    QFile urls(QDir(dir.path()).filePath("urls"));
    urls.open(QIODevice::ReadOnly);
    // The first line of the fixture's urls file is the server address; trimming removes its line
    // end, which would otherwise become part of the URL.
    gUrl = QString::fromUtf8(urls.readLine()).trimmed();
    TvykAppServerFunctions::Initialize();
    TvykAppServerAuth::SetSettings(
        TvykTokenSettings::FromIni(MemIniFile(QDir(dir.path()).filePath("terminal.ini"))));
    // The token is made after the settings from the server's own terminal.ini are in place, and
    // before any benchmark builds a command with it.
    gToken = TvykAppServerAuth::MakeVykUserToken(-1, QString(), "ZERIRA").Token;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TvykAppServerFunctions::Finalize();
    QProcess::execute("python3", {simScript, "stop", "--dir", dir.path()});
    return 0;
}
