#include "appserver/AppServerAuth.h"
#include "appserver/AppServerFunctions.h"
#include "foundation/SiProtocol.h"
#include "foundation/Trace.h"
#include "platform/inifile/MemIniFile.h"
#include "support/AppServerSim.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <sstream>

namespace {

// Builds the XML body of a command. Without parameters the Params element is left out altogether.
// The parameters are inserted as finished XML, so the caller has to escape them. Both values go
// into a single arg call, so a percent sign inside them is not taken for another placeholder.
QString Envelope(const QString& command, const QString& params = QString()) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vykDaten><Cmd>%1</Cmd>%2</vykDaten>")
        .arg(command, params.isEmpty()
                          ? QString()
                          : QStringLiteral("<Params>") + params + QStringLiteral("</Params>"));
}

class TransportTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sim.Available()) << "the stand-in application server is not running";
        m_sim.Reset();
        TvykAppServerFunctions::Initialize();
        TvykAppServerAuth::SetSettings(TvykTokenSettings::FromIni(MemIniFile(m_sim.IniFile())));
        TvykTransportSettings settings;
        // With the simulator's CA the HTTPS requests can be verified. The test for an unknown
        // certificate takes exactly this away again.
        settings.CaFile = m_sim.CaFile();
        TvykAppServerFunctions::SetSettings(settings);
        // Collects the error events, so a test can tell a reported failure from one that is only
        // in the result.
        TvykAppServerFunctions::SetOnAppServerError(
            [this](const TvykAppServerErrorMessage& message) { m_errors.push_back(message); });
    }
    // The handler captured this fixture. Left installed, it would write into a destroyed vector at
    // the next error.
    void TearDown() override { TvykAppServerFunctions::SetOnAppServerError({}); }

    TvykRequestParams Ping(const QString& host) const {
        TvykRequestParams params;
        // Init clears the fields other than the host, so it has to come before the assignments.
        params.Init();
        params.Host = host;
        params.Authentication = TvykAuthentication::atAppServerToken;
        // Each call makes a new token for user -1, the value used when nobody is logged in.
        params.Token =
            TvykAppServerAuth::MakeVykUserToken(-1, QString(), QStringLiteral("ZERIRA")).Token;
        params.Content = Envelope(QStringLiteral("Ping"));
        return params;
    }

    AppServerSim m_sim;
    std::vector<TvykAppServerErrorMessage> m_errors;
};

TEST_F(TransportTest, PostsTheEnvelopeWithTheFixedHeadersOverHttpAndHttps) {
    for (const QString& host : {m_sim.HttpUrl(), m_sim.HttpsUrl()}) {
        const TvykRequestResult result = TvykAppServerFunctions::vykHTTP_Post(Ping(host));
        EXPECT_TRUE(result.Success)
            << host.toStdString() << ": " << result.FullErrorString().toStdString();
        EXPECT_EQ(result.ResponseCode, 200);
        // The answer's own status is checked in addition to the HTTP code, because the two are
        // separate.
        EXPECT_TRUE(result.Content().contains(QStringLiteral("status=\"OK\"")))
            << result.Content().toStdString();
    }
    const QJsonArray requests = m_sim.Requests(QStringLiteral("Ping"));
    ASSERT_EQ(requests.size(), 2);
    for (const auto& request : requests) {
        const QJsonObject headers = request.toObject()["headers"].toObject();
        EXPECT_EQ(headers["vykExeName"].toString(), QStringLiteral("test_appserver"));
        // Only the beginning is compared, so the header may carry more than the program version.
        // The content type below is treated the same way, as it may be followed by a character
        // set.
        EXPECT_TRUE(
            headers["vykExeVersion"].toString().startsWith(QStringLiteral(VYK_PROGRAM_VERSION)));
        EXPECT_TRUE(headers["Content-Type"].toString().startsWith(QStringLiteral("text/plain")));
        EXPECT_TRUE(request.toObject()["token_valid"].toBool());
        EXPECT_EQ(request.toObject()["claims"].toObject()["vykAppName"].toString(), "ZERIRA");
    }
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(TransportTest, ASelfSignedServerIsRefusedWithoutItsCa) {
    // Default settings contain no CA file, so the simulator's certificate has no known issuer.
    TvykAppServerFunctions::SetSettings({});
    const TvykRequestResult result = TvykAppServerFunctions::vykHTTP_Post(Ping(m_sim.HttpsUrl()));
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.ErrorCode, "???");
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0].ErrorCode, "???");
    EXPECT_TRUE(result.ErrorText.startsWith(
        QStringLiteral("Zertifikat des Servers nicht vertrauenswürdig")))
        << result.ErrorText.toStdString();
    // The handshake fails before the body is sent, so neither command nor token reaches the
    // server.
    EXPECT_TRUE(m_sim.Requests(QStringLiteral("Ping")).isEmpty());
}

TEST_F(TransportTest, StatusBelow300IsSuccessAndFrom300OnFailure) {
    // 299 and 300 are the two sides of the limit: the first is a success although it is not 200,
    // the second already a failure.
    m_sim.AddFault({{"command", "Ping"}, {"kind", "http"}, {"status", 299}, {"body", "fine"}});
    const TvykRequestResult ok = TvykAppServerFunctions::vykHTTP_Post(Ping(m_sim.HttpUrl()));
    EXPECT_TRUE(ok.Success);
    EXPECT_EQ(ok.ResponseCode, 299);
    m_sim.AddFault({{"command", "Ping"}, {"kind", "http"}, {"status", 300}, {"body", "moved"}});
    const TvykRequestResult failed = TvykAppServerFunctions::vykHTTP_Post(Ping(m_sim.HttpUrl()));
    EXPECT_FALSE(failed.Success);
    // For an HTTP failure the status itself, as text, is the error code.
    EXPECT_EQ(failed.ErrorCode, "300");
    // Status and reason for the operator; the header lines only in the trace.
    EXPECT_EQ(failed.ErrorText, "Multiple Choices");
    // The body is still handed to the caller, even though the request failed.
    EXPECT_EQ(failed.Content(), "moved");
    EXPECT_TRUE(m_errors.empty());  // an HTTP status is reported by the command layer, not here
}

TEST_F(TransportTest, AServerThatNeverAnswersTimesOut) {
    // Starting from the current settings keeps the CA file and changes the time-out alone.
    TvykTransportSettings settings = TvykAppServerFunctions::Settings();
    settings.RequestTimeoutMs = 500;
    TvykAppServerFunctions::SetSettings(settings);
    // The server stays silent for 5 s against a limit of 500 ms, so the time-out surely comes
    // first.
    m_sim.AddFault({{"command", "Ping"}, {"kind", "hang"}, {"seconds", 5}});
    const TvykRequestResult result = TvykAppServerFunctions::vykHTTP_Post(Ping(m_sim.HttpUrl()));
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.ErrorCode, "???");
    EXPECT_TRUE(result.ErrorText.startsWith(QStringLiteral("Zeitüberschreitung")))
        << result.ErrorText.toStdString();
    EXPECT_EQ(m_errors.size(), 1u);
}

TEST_F(TransportTest, ARefusedConnectionIsReportedToTheErrorEvent) {
    // Nothing is expected to listen on port 1 of this machine, so the connection is refused at
    // once instead of timing out.
    const TvykRequestResult result =
        TvykAppServerFunctions::vykHTTP_Post(Ping(QStringLiteral("http://127.0.0.1:1")));
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.ErrorCode, "???");
    ASSERT_EQ(m_errors.size(), 1u);
    // The event and the result must give the operator the same text.
    EXPECT_EQ(m_errors[0].ErrorText, result.ErrorText);
    EXPECT_TRUE(result.ErrorText.startsWith(QStringLiteral("Keine Verbindung")))
        << result.ErrorText.toStdString();
}

// The environment's proxy would see the log-in's password: only a configured one is used.
TEST_F(TransportTest, AProxyOfTheEnvironmentIsNotUsed) {
    // A proxy address that refuses connections: a request that used it would fail, so success
    // proves it was ignored.
    const QByteArray dead = "http://127.0.0.1:1";
    for (const char* name :
         {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) {
        qputenv(name, dead);
    }
    // Both requests run while the variables are set, and the results are judged only after the
    // clean-up, so later tests do not inherit the dead proxy.
    const TvykRequestResult http = TvykAppServerFunctions::vykHTTP_Post(Ping(m_sim.HttpUrl()));
    const TvykRequestResult https = TvykAppServerFunctions::vykHTTP_Post(Ping(m_sim.HttpsUrl()));
    for (const char* name :
         {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) {
        qunsetenv(name);
    }
    EXPECT_TRUE(http.Success) << http.ErrorText.toStdString();
    EXPECT_TRUE(https.Success) << https.ErrorText.toStdString();
    EXPECT_EQ(m_sim.Requests(QStringLiteral("Ping")).size(), 2);
}

TEST(Transport, LoopbackIsReadFromTheParsedAddress) {
    // The whole 127 range counts, as do both spellings of the IPv6 loopback address and localhost
    // in any case.
    for (const char* host :
         {"localhost", "LocalHost", "127.0.0.1", "127.1.2.3", "::1", "0:0:0:0:0:0:0:1"}) {
        EXPECT_TRUE(TvykAppServerFunctions::IsLoopbackHost(host)) << host;
    }
    // Several of these would pass a simple comparison of the beginning. The numeric ones are not
    // loopback either: an octet of 256 is out of range, 127.0.0 has only three parts, and ::2 is
    // an ordinary address.
    for (const char* host : {"127.attacker.example", "127.0.0.1.example", "localhost.example",
                             "128.0.0.1", "127.0.0.256", "127.0.0", "::2", "server"}) {
        EXPECT_FALSE(TvykAppServerFunctions::IsLoopbackHost(host)) << host;
    }
}

TEST_F(TransportTest, AsynchronousRequestsShareTheGrowingPoolAndCompleteOnceOnTheMainThread) {
    // The pool belongs to the process and may already have grown in earlier tests, so the
    // expectation depends on its size now.
    const int poolBefore = TvykAppServerFunctions::PoolSize();
    // The count of 3 delays all three requests by 0.3 s. They overlap, and none can reuse the
    // client of another.
    m_sim.AddFault({{"command", "Ping"}, {"kind", "delay"}, {"seconds", 0.3}, {"count", 3}});
    std::vector<TvykRequestResult> results;
    int offMainThread = 0;
    for (int i = 0; i < 3; ++i) {
        // The call returns the body it sent, while the answer arrives later through the handler.
        // The last argument, true, asks for the handler on the main thread, which is why the
        // captured variables need no lock.
        const QString sent = TvykAppServerFunctions::vykHTTP_PostAsync(
            Ping(m_sim.HttpUrl()),
            [&](const TvykRequestResult& result) {
                // The comparison adds 1 for a call on another thread and 0 otherwise, so the total
                // must stay 0.
                offMainThread += QThread::currentThread() != QCoreApplication::instance()->thread();
                results.push_back(result);
            },
            true);
        EXPECT_TRUE(sent.contains(QStringLiteral("<Cmd>Ping</Cmd>")));
    }
    ASSERT_TRUE(vykWaitFor([&] { return results.size() == 3; }));
    // The pool grows only as far as needed: from 1 it goes to 3, while a pool that already had 4
    // stays at 4.
    EXPECT_EQ(TvykAppServerFunctions::PoolSize(), std::max(poolBefore, 3));
    for (const auto& result : results) {
        EXPECT_TRUE(result.Success);
        EXPECT_TRUE(result.Content().contains(QStringLiteral("status=\"OK\"")));
    }
    EXPECT_EQ(offMainThread, 0);

    // A fourth request reuses a free client.
    bool done = false;
    // The three answers are in, so their clients are idle again and the pool must not grow for
    // this request.
    TvykAppServerFunctions::vykHTTP_PostAsync(
        Ping(m_sim.HttpUrl()), [&](const TvykRequestResult&) { done = true; }, true);
    ASSERT_TRUE(vykWaitFor([&] { return done; }));
    EXPECT_EQ(TvykAppServerFunctions::PoolSize(), std::max(poolBefore, 3));
    // A duplicate handler call still waiting in the queue would run here and raise the number of
    // results.
    QCoreApplication::processEvents();
    EXPECT_EQ(results.size(), 3u);  // each handler ran exactly once
}

TEST_F(TransportTest, AsynchronousHttpErrorIsAFailureWithoutErrorEvent) {
    m_sim.AddFault({{"command", "Ping"}, {"kind", "http"}, {"status", 500}, {"body", "broken"}});
    // The optional shows whether the handler ran at all, which a default result could not.
    std::optional<TvykRequestResult> received;
    TvykAppServerFunctions::vykHTTP_PostAsync(
        Ping(m_sim.HttpUrl()), [&](const TvykRequestResult& result) { received = result; }, true);
    ASSERT_TRUE(vykWaitFor([&] { return received.has_value(); }));
    EXPECT_FALSE(received->Success);
    EXPECT_EQ(received->ErrorCode, "500");
    EXPECT_EQ(received->Content(), "broken");
    // As with a synchronous request, the HTTP status alone raises no event.
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(TransportTest, TheTraceOfALogInHoldsNoPasswordOrToken) {
    std::ostringstream out;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    // The first dispatch empties what earlier steps left in the buffer into the sink, and the text
    // is then thrown away. The second dispatch, after the request, therefore yields only this
    // log-in's lines.
    TvykTrace::Buffer().Dispatch(sink.get());
    out.str("");

    TvykRequestParams params = Ping(m_sim.HttpUrl());
    params.Authentication = TvykAuthentication::atAppServerToken;
    params.Token =
        TvykAppServerAuth::MakeVykUserToken(-1, QString(), QStringLiteral("ZERIRA")).Token;
    // Replaces the ping's body with a log-in that carries a recognisable password.
    params.Content = Envelope(
        QStringLiteral("LoginAppServer"),
        QStringLiteral(
            "<User>demo</User><Password>demo-secret-1</Password><AppName>ZERIRA</AppName>"));
    // The result does not matter here, since the test is about what was traced on the way.
    TvykAppServerFunctions::vykHTTP_Post(params);
    TvykTrace::Buffer().Dispatch(sink.get());
    const std::string trace = out.str();
    // Finding the user and application name proves that the body was traced. Without that, the
    // missing password below would prove nothing.
    EXPECT_NE(trace.find("<User>demo</User>"), std::string::npos);
    EXPECT_NE(trace.find("ZERIRA"), std::string::npos);
    EXPECT_EQ(trace.find("demo-secret-1"), std::string::npos);
    EXPECT_EQ(trace.find(params.Token.toStdString()), std::string::npos);
}

// Answers are masked like commands: a password or key the server sends back never
// reaches the trace file.
TEST_F(TransportTest, APasswordInAnAnswerNeverReachesTheTraceFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(
        TvykTrace::Setup({QStringLiteral("vykAnswerTrace"), dir.path(), QString()}).Success);
    // Makes the answer itself carry a password and a key, both under names that have to be masked.
    m_sim.AddFault(
        {{"command", "Ping"},
         {"kind", "params"},
         {"values", QJsonObject{{"Password", "answer-secret-2"}, {"SigningKey", "answer-key-3"}}}});
    const TvykRequestResult result = TvykAppServerFunctions::vykHTTP_Post(Ping(m_sim.HttpUrl()));
    ASSERT_TRUE(result.Success);
    // Masking applies to the trace alone: the caller still receives the real value.
    ASSERT_TRUE(result.Content().contains(QStringLiteral("answer-secret-2")));  // the caller's
    // Shutting down first makes sure that the file is complete before it is read.
    TvykTrace::Shutdown();
    QFile file(dir.filePath(QStringLiteral("vykAnswerTrace.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray trace = file.readAll();
    // Shows that the answer was traced, so the two absences below mean something.
    EXPECT_TRUE(trace.contains("Result content")) << trace.toStdString();
    EXPECT_FALSE(trace.contains("answer-secret-2"));
    EXPECT_FALSE(trace.contains("answer-key-3"));
}

// An answer is traced by its first 64 KB. A key whose value stands across that
// cut is masked all the same, in XML and in JSON answers.
TEST_F(TransportTest, AKeyStandingAcrossTheCutOfALongAnswerIsMaskedInTheTraceFile) {
    constexpr qsizetype kCut = 64 * 1024;
    // 33 ASCII characters, so positions in the text and in the bytes agree. With 10 of them before
    // the cut, 23 fall behind it.
    const QString secret = QStringLiteral("Q7cutSecretQ7cutSecretQ7cutSecret");
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "JSON" : "XML");
        // Where the key's value starts in an answer with a given filler.
        const auto answerWith = [&](qsizetype AFiller) {
            // For JSON two faults are queued for the same ping: one picks the format, the other
            // supplies the values.
            if (json) {
                m_sim.AddFault({{"command", "Ping"}, {"kind", "json"}});
            }
            // QJsonObject keeps its keys sorted, so Filler comes before Token and its length
            // decides where the secret starts.
            m_sim.AddFault({{"command", "Ping"},
                            {"kind", "params"},
                            {"values", QJsonObject{{"Filler", QString(AFiller, QLatin1Char('f'))},
                                                   {"Token", secret}}}});
            return TvykAppServerFunctions::vykHTTP_Post(Ping(m_sim.HttpUrl()));
        };
        // Measures the offset with a filler of 1000, before the trace file is opened. Each further
        // filler character moves the secret by one byte. If it started at 1200, the filler below
        // would be 1000 + (65536 - 10 - 1200) = 65326, and the secret would then start at 65526.
        const qsizetype probe = answerWith(1000).RawBytes.indexOf(secret.toUtf8());
        ASSERT_GT(probe, 0);
        // The value's first 10 characters lie before the cut, the rest after it.
        const qsizetype filler = 1000 + (kCut - 10 - probe);

        QTemporaryDir dir;
        ASSERT_TRUE(
            TvykTrace::Setup({QStringLiteral("vykCutTrace"), dir.path(), QString()}).Success);
        const TvykRequestResult result = answerWith(filler);
        TvykTrace::Shutdown();
        ASSERT_TRUE(result.Success);
        // Confirms that the secret really stands across the cut, without which the checks on the
        // trace would be empty.
        ASSERT_EQ(result.RawBytes.indexOf(secret.toUtf8()), kCut - 10);
        QFile file(dir.filePath(QStringLiteral("vykCutTrace.log")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray trace = file.readAll();
        EXPECT_TRUE(trace.contains(QByteArray(1000, 'f'))) << "the answer's beginning is traced";
        // Six characters are fewer than the ten before the cut, so even a fragment left at the end
        // of the traced part would be found.
        EXPECT_FALSE(trace.contains(secret.left(6).toUtf8()))
            << trace.mid(trace.indexOf("Token") - 20, 80).toStdString();
    }
}

}  // namespace

// Longer than a fixed grace period: the wait is bounded by the request's own time-outs.
TEST_F(TransportTest, FinalizeWaitsForTheRequestsStillInFlight) {
    // The answer takes 1.5 s, so the request is certainly unfinished when Finalize is called.
    m_sim.AddFault({{"command", "Ping"}, {"kind", "delay"}, {"seconds", 1.5}});
    // Atomic, because the handler is not bound to the main thread here and may set it from another
    // one.
    std::atomic<bool> finished = false;
    TvykAppServerFunctions::vykHTTP_PostAsync(
        Ping(m_sim.HttpUrl()), [&](const TvykRequestResult&) { finished = true; }, false);
    // Has to block until the handler has run, since that handler writes to a local variable of
    // this test. The fixture calls Initialize again before a following test.
    TvykAppServerFunctions::Finalize();
    EXPECT_TRUE(finished);
}
