/*
 * Runs the OPC UA client against a simulated controller in a separate process and checks reading,
 * writing, reconnecting and session handling. The fixture starts the simulator before each test,
 * and Connected creates the client and connects it. Requests then go through the client, while the
 * simulator's own commands look at its state from the other side or switch faults on and off. The
 * tests for refused settings and for node id texts need no simulator and run without the fixture.
 */
#include "platform/opcua/UaClient.h"
#include "support/PlcSimProcess.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QThread>
#include <QUuid>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The text must be a valid node id, since an empty result has no value to dereference.
TvykUaNodeId Node(const QString& text) {
    return *TvykUaNodeId::Parse(text);
}

TvykUaNodeId TestNode(const char* name) {
    return Node(QStringLiteral("ns=2;s=Test.") + QLatin1String(name));
}

// Short times keep the tests quick. The reconnect interval of 100 ms belongs together with the
// pauses of 150 ms in the tests below: a shorter pause could end before the client may try again.
TvykUaClientSettings SettingsFor(const QString& url) {
    TvykUaClientSettings settings;
    settings.EndpointUrl = url;
    settings.Security = TvykUaSecurityMode::NoneAnonymous;
    settings.ConnectTimeoutMs = 3000;
    settings.ServiceTimeoutMs = 2000;
    settings.ReconnectIntervalMs = 100;
    return settings;
}

// Holds one simulator and one client per test. SetUp starts the simulator with default options,
// and a test that needs others calls StartSim again, which replaces it, before it connects.
class UaClientAgainstPlcSim : public testing::Test {
protected:
    void StartSim(QStringList args = {}) {
        sim = std::make_unique<PlcSimProcess>(std::move(args));
        // A failed assertion leaves only this function. When it is called from SetUp, the test
        // framework also skips the test body.
        ASSERT_TRUE(sim->Start()) << sim->Error().toStdString();
    }
    void SetUp() override { StartSim(); }

    // The returned reference stays valid until the next call, which replaces the client. A failed
    // connect is recorded, and the test goes on with an unconnected client.
    TvykUaClient& Connected(TvykUaClientSettings settings) {
        client = std::make_unique<TvykUaClient>(std::move(settings));
        const TvykUaResult result = client->Connect();
        EXPECT_TRUE(result.IsGood()) << result.Text().toStdString();
        return *client;
    }
    TvykUaClient& Connected() { return Connected(SettingsFor(sim->Url())); }

    TvykUaDataValue ReadOne(const TvykUaNodeId& node) {
        const auto read = client->Read({{node}}, TvykUaTimestampsToReturn::Both);
        EXPECT_TRUE(read.Service.IsGood()) << read.Service.Text().toStdString();
        // With no values in the answer a default one is returned, because front() must not be
        // called on an empty vector.
        return read.Values.empty() ? TvykUaDataValue{} : read.Values.front();
    }

    // Members are destroyed in reverse order, so the client goes first, while its server is still
    // running.
    std::unique_ptr<PlcSimProcess> sim;
    std::unique_ptr<TvykUaClient> client;
};

TEST_F(UaClientAgainstPlcSim, ReadsManyNodesInOneCallWithTypesAndTimestamps) {
    auto& ua = Connected();
    std::vector<TvykUaReadValueId> nodes;
    for (const char* id :
         {"ns=3;s=\"SSDB_PLS_SND\".\"Lifebit\"", "ns=3;s=\"SSDB_PLS_SND\".\"Status\"",
          "ns=3;s=\"SSDB_PLS_SND\".\"Bruttogewicht\"",
          "ns=3;s=\"SSDB_PLS_SND\".\"Lagerorte\"[3].\"Mirror_Chargencode\""}) {
        nodes.push_back({Node(QString::fromLatin1(id))});
    }
    const auto read = ua.Read(nodes, TvykUaTimestampsToReturn::Both);
    ASSERT_TRUE(read.Service.IsGood()) << read.Service.Text().toStdString();
    // Has to be an ASSERT: the indexes below would run past the end if fewer values came back.
    ASSERT_EQ(read.Values.size(), 4u);
    EXPECT_EQ(read.Values[0].Value->Type, TvykUaBuiltinType::Boolean);
    EXPECT_EQ(read.Values[1].Value->Type, TvykUaBuiltinType::Int16);
    EXPECT_EQ(read.Values[2].Value->Type, TvykUaBuiltinType::Float);
    EXPECT_FLOAT_EQ(read.Values[2].Value->Value.toFloat(), 42.5f);
    EXPECT_EQ(read.Values[3].Value->Type, TvykUaBuiltinType::String);
    EXPECT_TRUE(read.Values[0].ServerTimestamp.isValid());
}

// One value to write. The node is the part of the name after "Test.", and simType is the data type
// the simulator must report afterwards, which for an array is the type of its elements.
struct TypedCase {
    const char* node;
    TvykUaVariant value;
    const char* simType;
};

TEST_F(UaClientAgainstPlcSim, WritesEachBuiltinTypeThatArrivesWithItsTypeAndReadsBack) {
    auto& ua = Connected();
    const QDateTime stamp =
        QDateTime::fromString(QStringLiteral("2025-01-31T23:59:58.125Z"), Qt::ISODateWithMs);
    // Many values sit at the edge of their range, where a wrong width or sign shows. The Int64
    // value doesn't fit into 32 bits, and the UInt64 value is above the signed 64-bit maximum. The
    // ByteString needs its explicit length 2 because it begins with a zero byte.
    const std::vector<TypedCase> cases{
        {"Boolean", TvykUaVariant::Scalar(TvykUaBuiltinType::Boolean, false), "Boolean"},
        {"SByte", TvykUaVariant::Scalar(TvykUaBuiltinType::SByte, QVariant::fromValue<qint8>(-128)),
         "SByte"},
        {"Byte", TvykUaVariant::Scalar(TvykUaBuiltinType::Byte, QVariant::fromValue<quint8>(255)),
         "Byte"},
        {"Int16",
         TvykUaVariant::Scalar(TvykUaBuiltinType::Int16, QVariant::fromValue<qint16>(-32768)),
         "Int16"},
        {"UInt16",
         TvykUaVariant::Scalar(TvykUaBuiltinType::UInt16, QVariant::fromValue<quint16>(65535)),
         "UInt16"},
        {"Int32",
         TvykUaVariant::Scalar(TvykUaBuiltinType::Int32, QVariant::fromValue<qint32>(-2147483647)),
         "Int32"},
        {"UInt32",
         TvykUaVariant::Scalar(TvykUaBuiltinType::UInt32,
                               QVariant::fromValue<quint32>(4294967295u)),
         "UInt32"},
        {"Int64",
         TvykUaVariant::Scalar(TvykUaBuiltinType::Int64,
                               QVariant::fromValue<qint64>(-5000000000LL)),
         "Int64"},
        {"UInt64",
         TvykUaVariant::Scalar(TvykUaBuiltinType::UInt64,
                               QVariant::fromValue<quint64>(18000000000000000000ULL)),
         "UInt64"},
        {"Float", TvykUaVariant::Scalar(TvykUaBuiltinType::Float, 453.85f), "Float"},
        {"Double", TvykUaVariant::Scalar(TvykUaBuiltinType::Double, 0.1), "Double"},
        {"String",
         TvykUaVariant::Scalar(TvykUaBuiltinType::String, QStringLiteral("Öl \"A\".[3]|x")),
         "String"},
        {"DateTime", TvykUaVariant::Scalar(TvykUaBuiltinType::DateTime, stamp), "DateTime"},
        {"ByteString",
         TvykUaVariant::Scalar(TvykUaBuiltinType::ByteString, QByteArray("\x00\xff", 2)),
         "ByteString"},
        {"Int16Array",
         TvykUaVariant::Array(TvykUaBuiltinType::Int16,
                              {QVariant::fromValue<qint16>(7), QVariant::fromValue<qint16>(-8)}),
         "Int16"},
        {"StringArray",
         TvykUaVariant::Array(TvykUaBuiltinType::String,
                              {QStringLiteral("ä"), QString(""), QStringLiteral("c")}),
         "String"},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.node);
        const TvykUaWriteResult write = ua.Write(TestNode(c.node), kUaAttributeValue, c.value);
        ASSERT_TRUE(write.IsGood())
            << write.Service.Text().toStdString() << " " << std::hex << write.Status;
        // Asks the simulator and not the client, so a type that was wrongly written and then
        // wrongly read in the same way is still noticed.
        EXPECT_EQ(
            sim->Get(QStringLiteral("ns=2;s=Test.") + QLatin1String(c.node))["dataType"].toString(),
            QLatin1String(c.simType));
        const TvykUaDataValue back = ReadOne(TestNode(c.node));
        // Checked before the lines below dereference the optional value.
        ASSERT_TRUE(back.Value.has_value());
        EXPECT_EQ(back.Value->Type, c.value.Type);
        EXPECT_EQ(back.Value->IsArray, c.value.IsArray);
        EXPECT_EQ(back.Value->Value, c.value.Value);
    }
}

TEST_F(UaClientAgainstPlcSim, ReadsMatrixNestedArrayAndStructures) {
    Connected();
    const TvykUaDataValue matrix = ReadOne(TestNode("Matrix"));
    EXPECT_EQ(matrix.Value->ValueRank(), 2);
    // Two rows of three: the elements arrive as one flat list of 6, and only the dimensions tell
    // the shape.
    EXPECT_EQ(matrix.Value->ArrayDimensions, (QList<std::int32_t>{2, 3}));
    EXPECT_EQ(matrix.Value->Value.toList().size(), 6);

    const TvykUaDataValue nested = ReadOne(TestNode("NestedArray"));
    ASSERT_EQ(nested.Value->Type, TvykUaBuiltinType::Variant);
    const QVariantList elements = nested.Value->Value.toList();
    ASSERT_EQ(elements.size(), 2);
    // The outer array holds Variants, and such an element can be an array itself.
    EXPECT_TRUE(elements[1].value<TvykUaVariant>().IsArray);

    // The server's status is an ExtensionObject (ServerStatusDataType).
    const TvykUaDataValue status = ReadOne(TvykUaNodeId::Numeric(0, 2256));
    EXPECT_EQ(status.Value->Type, TvykUaBuiltinType::ExtensionObject);
    EXPECT_FALSE(status.Value->Value.value<TvykUaExtensionObject>().Body.isEmpty());
}

TEST_F(UaClientAgainstPlcSim, ReportsPerNodeStatusForMissingNodesAndWrongTypes) {
    auto& ua = Connected();
    const auto missing = Node(QStringLiteral("ns=3;s=\"SSDB_PLS_SND\".\"Fehlt\""));
    // One good and one missing node in the same call: the service as a whole succeeds, and the
    // failure stands only in the status of the second value. A caller has to check both levels.
    const auto read = ua.Read({{Node(QStringLiteral("ns=2;s=Test.Int16"))}, {missing}},
                              TvykUaTimestampsToReturn::Neither);
    ASSERT_TRUE(read.Service.IsGood());
    EXPECT_TRUE(vykUaIsGood(read.Values[0].Status));
    EXPECT_EQ(read.Values[1].Status, UaStatus::BadNodeIdUnknown);
    EXPECT_EQ(vykUaStatusCodeName(read.Values[1].Status), QStringLiteral("BadNodeIdUnknown"));

    EXPECT_EQ(
        ua.Write(missing, kUaAttributeValue, TvykUaVariant::Scalar(TvykUaBuiltinType::Int16, 1))
            .Status,
        UaStatus::BadNodeIdUnknown);
    // The node holds an Int16, so the server refuses a Double even though 1.0 would fit.
    EXPECT_EQ(ua.Write(TestNode("Int16"), kUaAttributeValue,
                       TvykUaVariant::Scalar(TvykUaBuiltinType::Double, 1.0))
                  .Status,
              UaStatus::BadTypeMismatch);
    // Errors for single nodes must not cost the connection.
    EXPECT_TRUE(ua.IsConnected());
}

TEST_F(UaClientAgainstPlcSim, RenewsTheSecureChannelDuringALongRun) {
    // Replaces the simulator from SetUp by one whose tokens last 2500 ms. The client asks for the
    // same lifetime, so renewals fall within the test.
    StartSim({QStringLiteral("--token-lifetime"), QStringLiteral("2500")});
    TvykUaClientSettings settings = SettingsFor(sim->Url());
    settings.RequestedLifetimeMs = 2500;
    auto& ua = Connected(settings);
    // 30 rounds with a pause of 200 ms take at least 6 seconds, more than two lifetimes of 2.5
    // seconds. No read may fail meanwhile, so each renewal has to happen before the old token runs
    // out.
    for (int i = 0; i < 30; ++i) {
        const auto read = ua.Read({{TestNode("Int32")}}, TvykUaTimestampsToReturn::Both);
        ASSERT_TRUE(read.Service.IsGood()) << i << ": " << read.Service.Text().toStdString();
        QThread::msleep(200);
    }
    EXPECT_GE(ua.ChannelRenewCount(), 2u);
}

TEST_F(UaClientAgainstPlcSim, ReportsALostServerAndReconnectsWhenItIsBack) {
    auto& ua = Connected();
    // Taken before the stop so that the server can come back on the same port, the one in the
    // client's endpoint address.
    const int port = sim->Port();
    sim->Stop();
    const auto lost = ua.Read({{TestNode("Int32")}}, TvykUaTimestampsToReturn::Both);
    EXPECT_FALSE(lost.Service.IsGood());
    EXPECT_FALSE(ua.IsConnected());
    // Waits past the reconnect interval of 100 ms. The next read may try a new connection, and it
    // must report an error because the server is still down.
    QThread::msleep(150);
    EXPECT_FALSE(ua.Read({{TestNode("Int32")}}, TvykUaTimestampsToReturn::Both).Service.IsGood());

    ASSERT_TRUE(sim->Start(port)) << sim->Error().toStdString();
    QThread::msleep(150);
    const auto back = ua.Read({{TestNode("Int32")}}, TvykUaTimestampsToReturn::Both);
    EXPECT_TRUE(back.Service.IsGood()) << back.Service.Text().toStdString();
    // The restarted process doesn't know the session from before, so the client has to create
    // another: one at the first connect and one now.
    EXPECT_EQ(ua.SessionsCreated(), 2u) << "the restarted server refused the old session";
}

TEST_F(UaClientAgainstPlcSim, RecoversFromDroppedConnections) {
    auto& ua = Connected();
    // The fault stays on until it is switched off below, so a reconnect in between can't succeed
    // for long.
    ASSERT_TRUE(sim->Fault(QStringLiteral("drop-connection"), true)["ok"].toBool());
    QThread::msleep(300);  // the server cuts its sockets asynchronously
    EXPECT_FALSE(ua.Read({{TestNode("Int32")}}, TvykUaTimestampsToReturn::Both).Service.IsGood());
    ASSERT_TRUE(sim->Fault(QStringLiteral("drop-connection"), false)["ok"].toBool());
    QThread::msleep(150);
    EXPECT_TRUE(ua.Read({{TestNode("Int32")}}, TvykUaTimestampsToReturn::Both).Service.IsGood());
}

// A server that keeps three sessions at most, and a link cut five times: the
// client's one session is carried over to each new channel, and closed at the end.
TEST_F(UaClientAgainstPlcSim, CarriesItsSessionOverALinkThatIsCutAgainAndAgain) {
    StartSim({QStringLiteral("--max-sessions"), QStringLiteral("3")});
    auto& ua = Connected();
    // Asks the simulator how many sessions it holds. An answer without a count gives -1, which
    // can't be mistaken for no sessions.
    const auto sessions = [this] { return sim->Command({{"cmd", "sessions"}})["count"].toInt(-1); };
    // Each round cuts the link, sees a read fail, restores the link and reads again after the
    // reconnect interval.
    for (int cut = 0; cut < 5; ++cut) {
        ASSERT_TRUE(sim->Fault(QStringLiteral("drop-connection"), true)["ok"].toBool());
        QThread::msleep(300);
        EXPECT_FALSE(
            ua.Read({{TestNode("Int32")}}, TvykUaTimestampsToReturn::Both).Service.IsGood());
        ASSERT_TRUE(sim->Fault(QStringLiteral("drop-connection"), false)["ok"].toBool());
        QThread::msleep(150);
        const auto read = ua.Read({{TestNode("Int32")}}, TvykUaTimestampsToReturn::Both);
        ASSERT_TRUE(read.Service.IsGood()) << cut << ": " << read.Service.Text().toStdString();
    }
    // The server process keeps running here, unlike in the restart test, so the first session can
    // be used again. A new one after each cut would make six, twice the server's limit of three.
    EXPECT_EQ(ua.SessionsCreated(), 1u);
    EXPECT_EQ(ua.SessionsCarriedOver(), 5u);
    EXPECT_EQ(sessions(), 1);
    ua.Disconnect();
    EXPECT_EQ(sessions(), 0) << "the session is closed, not left to its time-out";
}

// Finds a port on which nobody listens: the system assigns a free one to a socket, and the socket
// is closed again before the number is returned.
int UnusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // The port is left at 0 from the initialisation, which asks the system to choose one.
    // getsockname then reads the choice back in network byte order.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

TEST(UaClientConnect, RefusesBadSettingsAndReportsUnreachableServers) {
    struct Case {
        const char* name;
        QString url;
        TvykUaSecurityMode security;
        TvykUaStatusCode expected;
    };
    const QString closedPort = QStringLiteral("opc.tcp://127.0.0.1:%1").arg(UnusedPort());
    // The first and the last case use the same closed port and differ only in the security
    // setting. The different status shows that a missing choice is refused before a connection is
    // tried.
    const std::vector<Case> cases{
        {"security not chosen", closedPort, TvykUaSecurityMode::NotSet,
         UaStatus::BadSecurityPolicyRejected},
        {"not an opc.tcp address", QStringLiteral("http://127.0.0.1:80"),
         TvykUaSecurityMode::NoneAnonymous, UaStatus::BadTcpEndpointUrlInvalid},
        {"no host", QStringLiteral("opc.tcp://:4840"), TvykUaSecurityMode::NoneAnonymous,
         UaStatus::BadTcpEndpointUrlInvalid},
        {"nobody listening", closedPort, TvykUaSecurityMode::NoneAnonymous,
         UaStatus::BadConnectionClosed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TvykUaClientSettings settings = SettingsFor(c.url);
        settings.Security = c.security;
        TvykUaClient client(settings);
        const TvykUaResult result = client.Connect();
        EXPECT_EQ(result.Status, c.expected) << result.Text().toStdString();
        EXPECT_FALSE(client.IsConnected());
        // A read after a failed connect must return an error too, not wait or succeed.
        EXPECT_FALSE(
            client.Read({{TestNode("Int32")}}, TvykUaTimestampsToReturn::Both).Service.IsGood());
    }
}

TEST(UaNodeIdText, ParsesAndPrintsTheTextForms) {
    const auto plc =
        TvykUaNodeId::Parse(QStringLiteral("ns=3;s=\"SSDB_PLS_RCV\".\"Lagerorte\"[2].\"Status\""));
    ASSERT_TRUE(plc);
    EXPECT_EQ(plc->NamespaceIndex(), 3);
    // Quotes, dots and the index in brackets belong to the identifier and are kept exactly as
    // written.
    EXPECT_EQ(plc->StringId(), QStringLiteral("\"SSDB_PLS_RCV\".\"Lagerorte\"[2].\"Status\""));
    // The namespace part may be left out.
    EXPECT_EQ(TvykUaNodeId::Parse(QStringLiteral("i=2256"))->NumericId(), 2256u);
    // Each text breaks one rule: no content, no identifier after the namespace, a namespace above
    // the 16-bit limit of 65535, an unknown identifier type, a number that isn't one, and a type
    // letter without a value.
    for (const char* bad : {"", "ns=3", "ns=70000;i=1", "ns=1;x=5", "i=abc", "s"}) {
        EXPECT_FALSE(TvykUaNodeId::Parse(QString::fromLatin1(bad))) << bad;
    }
}

}  // namespace
