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
#include <QThread>

#include <atomic>
#include <sstream>

namespace {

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
        settings.CaFile = m_sim.CaFile();
        TvykAppServerFunctions::SetSettings(settings);
        TvykAppServerFunctions::SetOnAppServerError(
            [this](const TvykAppServerErrorMessage& message) { m_errors.push_back(message); });
    }
    void TearDown() override { TvykAppServerFunctions::SetOnAppServerError({}); }

    TvykRequestParams Ping(const QString& host) const {
        TvykRequestParams params;
        params.Init();
        params.Host = host;
        params.Authentication = TvykAuthentication::atAppServerToken;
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
        EXPECT_TRUE(result.Content.contains(QStringLiteral("status=\"OK\"")))
            << result.Content.toStdString();
    }
    const QJsonArray requests = m_sim.Requests(QStringLiteral("Ping"));
    ASSERT_EQ(requests.size(), 2);
    for (const auto& request : requests) {
        const QJsonObject headers = request.toObject()["headers"].toObject();
        EXPECT_EQ(headers["vykExeName"].toString(), QStringLiteral("test_appserver"));
        EXPECT_TRUE(
            headers["vykExeVersion"].toString().startsWith(QStringLiteral(VYK_PROGRAM_VERSION)));
        EXPECT_TRUE(headers["Content-Type"].toString().startsWith(QStringLiteral("text/plain")));
        EXPECT_TRUE(request.toObject()["token_valid"].toBool());
        EXPECT_EQ(request.toObject()["claims"].toObject()["vykAppName"].toString(), "ZERIRA");
    }
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(TransportTest, ASelfSignedServerIsRefusedWithoutItsCa) {
    TvykAppServerFunctions::SetSettings({});
    const TvykRequestResult result = TvykAppServerFunctions::vykHTTP_Post(Ping(m_sim.HttpsUrl()));
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.ErrorCode, "???");
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0].ErrorCode, "???");
    EXPECT_TRUE(m_sim.Requests(QStringLiteral("Ping")).isEmpty());
}

TEST_F(TransportTest, StatusBelow300IsSuccessAndFrom300OnFailure) {
    m_sim.AddFault({{"command", "Ping"}, {"kind", "http"}, {"status", 299}, {"body", "fine"}});
    const TvykRequestResult ok = TvykAppServerFunctions::vykHTTP_Post(Ping(m_sim.HttpUrl()));
    EXPECT_TRUE(ok.Success);
    EXPECT_EQ(ok.ResponseCode, 299);
    m_sim.AddFault({{"command", "Ping"}, {"kind", "http"}, {"status", 300}, {"body", "moved"}});
    const TvykRequestResult failed = TvykAppServerFunctions::vykHTTP_Post(Ping(m_sim.HttpUrl()));
    EXPECT_FALSE(failed.Success);
    EXPECT_EQ(failed.ErrorCode, "300");
    EXPECT_TRUE(failed.ErrorText.contains(QStringLiteral("\r\n")));
    EXPECT_EQ(failed.Content, "moved");
    EXPECT_TRUE(m_errors.empty());  // an HTTP status is reported by the command layer, not here
}

TEST_F(TransportTest, AServerThatNeverAnswersTimesOut) {
    TvykTransportSettings settings = TvykAppServerFunctions::Settings();
    settings.RequestTimeoutMs = 500;
    TvykAppServerFunctions::SetSettings(settings);
    m_sim.AddFault({{"command", "Ping"}, {"kind", "hang"}, {"seconds", 5}});
    const TvykRequestResult result = TvykAppServerFunctions::vykHTTP_Post(Ping(m_sim.HttpUrl()));
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.ErrorCode, "???");
    EXPECT_TRUE(result.ErrorText.contains(QStringLiteral("imed out")))
        << result.ErrorText.toStdString();
    EXPECT_EQ(m_errors.size(), 1u);
}

TEST_F(TransportTest, ARefusedConnectionIsReportedToTheErrorEvent) {
    const TvykRequestResult result =
        TvykAppServerFunctions::vykHTTP_Post(Ping(QStringLiteral("http://127.0.0.1:1")));
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.ErrorCode, "???");
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0].ErrorText, result.ErrorText);
}

TEST_F(TransportTest, AsynchronousRequestsShareTheGrowingPoolAndCompleteOnceOnTheMainThread) {
    const int poolBefore = TvykAppServerFunctions::PoolSize();
    m_sim.AddFault({{"command", "Ping"}, {"kind", "delay"}, {"seconds", 0.3}, {"count", 3}});
    std::vector<TvykRequestResult> results;
    int offMainThread = 0;
    for (int i = 0; i < 3; ++i) {
        const QString sent = TvykAppServerFunctions::vykHTTP_PostAsync(
            Ping(m_sim.HttpUrl()),
            [&](const TvykRequestResult& result) {
                offMainThread += QThread::currentThread() != QCoreApplication::instance()->thread();
                results.push_back(result);
            },
            true);
        EXPECT_TRUE(sent.contains(QStringLiteral("<Cmd>Ping</Cmd>")));
    }
    ASSERT_TRUE(vykWaitFor([&] { return results.size() == 3; }));
    EXPECT_EQ(TvykAppServerFunctions::PoolSize(), std::max(poolBefore, 3));
    for (const auto& result : results) {
        EXPECT_TRUE(result.Success);
        EXPECT_TRUE(result.Content.contains(QStringLiteral("status=\"OK\"")));
    }
    EXPECT_EQ(offMainThread, 0);

    // A fourth request reuses a free client.
    bool done = false;
    TvykAppServerFunctions::vykHTTP_PostAsync(
        Ping(m_sim.HttpUrl()), [&](const TvykRequestResult&) { done = true; }, true);
    ASSERT_TRUE(vykWaitFor([&] { return done; }));
    EXPECT_EQ(TvykAppServerFunctions::PoolSize(), std::max(poolBefore, 3));
    QCoreApplication::processEvents();
    EXPECT_EQ(results.size(), 3u);  // each handler ran exactly once
}

TEST_F(TransportTest, AsynchronousHttpErrorIsAFailureWithoutErrorEvent) {
    m_sim.AddFault({{"command", "Ping"}, {"kind", "http"}, {"status", 500}, {"body", "broken"}});
    std::optional<TvykRequestResult> received;
    TvykAppServerFunctions::vykHTTP_PostAsync(
        Ping(m_sim.HttpUrl()), [&](const TvykRequestResult& result) { received = result; }, true);
    ASSERT_TRUE(vykWaitFor([&] { return received.has_value(); }));
    EXPECT_FALSE(received->Success);
    EXPECT_EQ(received->ErrorCode, "500");
    EXPECT_EQ(received->Content, "broken");
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(TransportTest, TheTraceOfALogInHoldsNoPasswordOrToken) {
    std::ostringstream out;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    TvykTrace::Buffer().Dispatch(sink.get());
    out.str("");

    TvykRequestParams params = Ping(m_sim.HttpUrl());
    params.Authentication = TvykAuthentication::atAppServerToken;
    params.Token =
        TvykAppServerAuth::MakeVykUserToken(-1, QString(), QStringLiteral("ZERIRA")).Token;
    params.Content = Envelope(
        QStringLiteral("LoginAppServer"),
        QStringLiteral(
            "<User>demo</User><Password>demo-secret-1</Password><AppName>ZERIRA</AppName>"));
    TvykAppServerFunctions::vykHTTP_Post(params);
    TvykTrace::Buffer().Dispatch(sink.get());
    const std::string trace = out.str();
    EXPECT_NE(trace.find("<User>demo</User>"), std::string::npos);
    EXPECT_NE(trace.find("ZERIRA"), std::string::npos);
    EXPECT_EQ(trace.find("demo-secret-1"), std::string::npos);
    EXPECT_EQ(trace.find(params.Token.toStdString()), std::string::npos);
}

}  // namespace

// Longer than a fixed grace period: the wait is bounded by the request's own time-outs.
TEST_F(TransportTest, FinalizeWaitsForTheRequestsStillInFlight) {
    m_sim.AddFault({{"command", "Ping"}, {"kind", "delay"}, {"seconds", 1.5}});
    std::atomic<bool> finished = false;
    TvykAppServerFunctions::vykHTTP_PostAsync(
        Ping(m_sim.HttpUrl()), [&](const TvykRequestResult&) { finished = true; }, false);
    TvykAppServerFunctions::Finalize();
    EXPECT_TRUE(finished);
}
