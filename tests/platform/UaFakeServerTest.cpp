/*
 * Checks how the OPC UA client and its binary reader cope with malformed, truncated or misdirected
 * data. The client tests run a small socket server on its own thread, while the test thread drives
 * a client against it with short timeouts and checks the status it reports. Answers are built in
 * layers: a body function writes the service payload, Opn or Msg puts channel and sequence fields
 * before it, and Frame adds the header with the size. A normal session takes four steps in fixed
 * order: hello, open channel, create session, activate session. The reader tests need no socket
 * and decode byte arrays directly.
 */
#include "platform/opcua/UaClient.h"
#include "platform/opcua/UaServices.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>

// A scripted opc.tcp peer: for each message the client sends, the next step of
// the script answers with raw bytes. It lets the tests send what no real server
// would: truncated chunks, wrong sizes, bad lengths.
namespace {

// What a step gets to know about the client's message. RequestId stays 0 for a hello, which
// carries no such field.
struct ClientMessage {
    QByteArray Type;
    std::uint32_t RequestId = 0;
};

using Step = std::function<QByteArray(const ClientMessage&)>;

// Serves exactly one connection. The steps run on the server thread, so whatever they capture by
// reference must outlive this object; the destructor joins the thread, after which no step can
// run.
class FakeUaServer {
public:
    explicit FakeUaServer(std::vector<Step> script) : m_script(std::move(script)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        // The port was left at 0, so bind lets the system pick a free one and getsockname reads it
        // back. This keeps parallel test runs from colliding on a fixed port.
        socklen_t length = sizeof(address);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_listen, 1);
        // The thread starts last because Serve uses m_listen at once. The socket is already
        // listening here, so a client may connect before the thread reaches accept.
        m_thread = std::thread([this] { Serve(); });
    }
    ~FakeUaServer() {
        // Set before the join: WaitReadable checks the flag between polls of 50 ms, so the thread
        // notices it soon even when the client stays silent.
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    QString Url() const { return QStringLiteral("opc.tcp://127.0.0.1:%1").arg(m_port); }

private:
    // Waits for data in up to 100 polls of 50 ms, about 5 seconds in total, and returns false on
    // timeout or stop. A closed peer also counts as readable; the recv that follows then reports
    // the end.
    bool WaitReadable(int fd) {
        for (int i = 0; i < 100 && !m_stop; ++i) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 50) > 0) {
                return true;
            }
        }
        return false;
    }
    bool ReadExact(int fd, char* buffer, std::size_t count) {
        std::size_t done = 0;
        while (done < count) {
            if (!WaitReadable(fd)) {
                return false;
            }
            // TCP may deliver a message in pieces, so the loop asks for the remaining bytes until
            // count is reached. A result of 0 means that the client closed the connection.
            const ssize_t rc = ::recv(fd, buffer + done, count - done, 0);
            if (rc <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(rc);
        }
        return true;
    }
    void Serve() {
        if (!WaitReadable(m_listen)) {
            return;
        }
        const int fd = ::accept(m_listen, nullptr, nullptr);
        // One step is used up per chunk the client sends. When reading fails, the remaining steps
        // are dropped and control goes on to the final wait.
        for (const Step& step : m_script) {
            char header[8];
            if (!ReadExact(fd, header, 8)) {
                break;
            }
            const std::uint32_t size = qFromLittleEndian<std::uint32_t>(header + 4);
            // The announced size includes the 8 header bytes already read, so a size of 132 leaves
            // a body of 124.
            QByteArray body(static_cast<qsizetype>(size) - 8, Qt::Uninitialized);
            if (!ReadExact(fd, body.data(), body.size())) {
                break;
            }
            ClientMessage message{QByteArray(header, 3)};
            if (message.Type == "OPN") {
                // The request id of an open message has no fixed offset, because strings of
                // variable length come before it: channel id, policy, certificate and thumbprint,
                // then sequence number and request id.
                TvykUaBinaryReader reader(body);
                reader.ReadUInt32();
                reader.ReadString();
                reader.ReadByteString();
                reader.ReadByteString();
                reader.ReadUInt32();
                message.RequestId = reader.ReadUInt32();
            } else if (message.Type == "MSG") {
                // Here the fields before the request id are fixed: channel, token and sequence
                // number take 4 bytes each, so it starts at 12.
                message.RequestId = qFromLittleEndian<std::uint32_t>(body.constData() + 12);
            }
            const QByteArray answer = step(message);
            // An empty answer sends nothing and leaves the client waiting, while the script still
            // moves on to its next step.
            if (!answer.isEmpty()) {
                ::send(fd, answer.constData(), answer.size(), MSG_NOSIGNAL);
            }
        }
        // Keep the connection until the client gives up or the test ends.
        char sink[256];
        // Later client messages are read and thrown away. Closing right after the script would
        // show the client a lost connection, and the cases that expect a timeout would no longer
        // test one.
        while (WaitReadable(fd) && ::recv(fd, sink, sizeof(sink), 0) > 0) {
        }
        ::close(fd);
    }

    std::vector<Step> m_script;
    int m_listen = -1;
    int m_port = 0;
    // Written by the test thread and read by the server thread, hence atomic.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Puts the header before rest: three type letters, the chunk letter ('F' final, 'C' more to
// follow) and the total size. A body of 20 bytes is announced as 28.
QByteArray Frame(const char* type, char chunk, const QByteArray& rest) {
    TvykUaBinaryWriter writer;
    writer.WriteRaw(QByteArrayView(type, 3));
    writer.WriteUInt8(static_cast<std::uint8_t>(chunk));
    writer.WriteUInt32(static_cast<std::uint32_t>(8 + rest.size()));
    writer.WriteRaw(rest);
    return writer.TakeData();
}

QByteArray Ack(std::uint32_t bufferSize = 65535) {
    TvykUaBinaryWriter writer;
    // Protocol version, receive and send buffer size, then message size and chunk count limits,
    // where 0 means no limit.
    for (std::uint32_t value : {0u, bufferSize, bufferSize, 0u, 0u}) {
        writer.WriteUInt32(value);
    }
    return Frame("ACK", 'F', writer.Data());
}

void WriteResponseHeader(TvykUaBinaryWriter& writer, std::uint32_t typeId) {
    writer.WriteNodeId(TvykUaNodeId::Numeric(0, typeId));
    writer.WriteDateTime(QDateTime::currentDateTimeUtc());
    // The request handle is a constant and not an echo of the request; answers are matched to
    // requests by the request id in the chunk.
    writer.WriteUInt32(1);
    writer.WriteUInt32(0);  // service result
    writer.WriteUInt8(0);   // diagnostics
    writer.WriteInt32(-1);  // string table
    writer.WriteNullExtensionObject();
}

QByteArray OpnBody() {
    TvykUaBinaryWriter writer;
    WriteResponseHeader(writer, UaServices::kOpenSecureChannelResponse);
    // Msg writes the same channel and token number 1, so these values must change together.
    for (std::uint32_t value : {0u, 1u, 1u}) {  // version, channel, token
        writer.WriteUInt32(value);
    }
    writer.WriteDateTime(QDateTime::currentDateTimeUtc());
    // Token lifetime in milliseconds: ten minutes, far longer than a test runs.
    writer.WriteUInt32(600000);
    writer.WriteByteString(QByteArray(""));
    return writer.TakeData();
}

// Sequence numbers of the fake's chunks: the open answer starts them at 1.
std::uint32_t g_sequence = 1;

// Builds the open answer. Tests pass another body or policy to spoil just that part while the
// frame around it stays consistent.
QByteArray Opn(std::uint32_t requestId, const QByteArray& body = OpnBody(),
               const QByteArray& policy = QByteArray(UaServices::kSecurityPolicyNone)) {
    TvykUaBinaryWriter writer;
    // A new channel starts counting again, so the first Msg after this carries sequence number 2.
    // Only steps call Opn and Msg, hence the counter stays on the server thread.
    g_sequence = 1;
    writer.WriteUInt32(1);
    writer.WriteByteString(policy);
    writer.WriteNullByteString();
    writer.WriteNullByteString();
    writer.WriteUInt32(1);  // sequence
    writer.WriteUInt32(requestId);
    writer.WriteRaw(body);
    return Frame("OPN", 'F', writer.Data());
}

QByteArray Msg(std::uint32_t requestId, const QByteArray& body, char chunk = 'F') {
    TvykUaBinaryWriter writer;
    writer.WriteUInt32(1);  // channel
    writer.WriteUInt32(1);  // token
    // Counts up per chunk, not per message, so an answer in several chunks must call Msg once for
    // each in sending order.
    writer.WriteUInt32(++g_sequence);
    writer.WriteUInt32(requestId);
    writer.WriteRaw(body);
    return Frame("MSG", chunk, writer.Data());
}

// Certificates, signature and size limit that end a CreateSession answer.
void WriteSessionTail(TvykUaBinaryWriter& writer) {
    writer.WriteInt32(-1);
    writer.WriteString(QString());
    writer.WriteNullByteString();
    writer.WriteUInt32(0);
}

// A CreateSession answer offering one unsecured endpoint with anonymous access;
// endpointCount replaces the array length when given.
QByteArray CreateSessionBody(std::optional<std::int32_t> endpointCount = std::nullopt) {
    TvykUaBinaryWriter writer;
    WriteResponseHeader(writer, UaServices::kCreateSessionResponse);
    // Session id and authentication token, followed by the session timeout in milliseconds.
    writer.WriteNodeId(TvykUaNodeId::Numeric(1, 1));
    writer.WriteNodeId(TvykUaNodeId::Numeric(1, 2));
    writer.WriteDouble(60000);
    writer.WriteNullByteString();
    writer.WriteNullByteString();
    writer.WriteInt32(endpointCount.value_or(1));
    // With a count of 0 the endpoint is left out, so the answer stays well formed and fails for
    // lack of a usable endpoint. Other counts, such as -7, keep the one endpoint and thereby
    // contradict the data.
    if (endpointCount == 0) {
        WriteSessionTail(writer);
        return writer.TakeData();
    }
    writer.WriteString(QStringLiteral("opc.tcp://fake"));
    writer.WriteString(QString());  // applicationUri
    writer.WriteString(QString());  // productUri
    writer.WriteUInt8(0);
    writer.WriteInt32(0);
    writer.WriteString(QString());
    writer.WriteString(QString());
    writer.WriteInt32(-1);
    writer.WriteNullByteString();
    writer.WriteInt32(1);  // security mode None
    writer.WriteString(QString::fromLatin1(UaServices::kSecurityPolicyNone));
    // One identity token policy follows: its id, token type 0 for anonymous, and three null
    // strings.
    writer.WriteInt32(1);
    writer.WriteString(QStringLiteral("anon"));
    writer.WriteInt32(0);
    for (int i = 0; i < 3; ++i) {
        writer.WriteString(QString());
    }
    writer.WriteString(QString());
    writer.WriteUInt8(0);
    WriteSessionTail(writer);
    return writer.TakeData();
}

QByteArray ActivateBody() {
    TvykUaBinaryWriter writer;
    WriteResponseHeader(writer, UaServices::kActivateSessionResponse);
    writer.WriteNullByteString();
    // Empty lists of results and diagnostics.
    writer.WriteInt32(0);
    writer.WriteInt32(0);
    return writer.TakeData();
}

// A Read answer with one DataValue whose Int32 array claims arrayLength elements.
QByteArray ReadBody(std::int32_t arrayLength, int elements) {
    TvykUaBinaryWriter writer;
    WriteResponseHeader(writer, UaServices::kReadResponse);
    writer.WriteInt32(1);
    // The DataValue mask announces a value only, without status or timestamps.
    writer.WriteUInt8(0x01);
    // Type 6 is Int32 and 0x80 marks an array, giving 0x86. The two parameters are separate so
    // that the claimed length can differ from the elements 0, 1, 2 and so on that are really
    // written.
    writer.WriteUInt8(6 | 0x80);
    writer.WriteInt32(arrayLength);
    for (int i = 0; i < elements; ++i) {
        writer.WriteInt32(i);
    }
    writer.WriteInt32(0);
    return writer.TakeData();
}

// For answers that need nothing from the request, such as the acknowledge. ReplyOpn and ReplyMsg
// build their frame only when the request arrives, since its id and the next sequence number are
// not known earlier.
Step Reply(QByteArray bytes) {
    return [bytes](const ClientMessage&) { return bytes; };
}
Step ReplyOpn() {
    return [](const ClientMessage& m) { return Opn(m.RequestId); };
}
Step ReplyMsg(QByteArray body) {
    return [body](const ClientMessage& m) { return Msg(m.RequestId, body); };
}
// The answers a successful Connect needs; a step appended here answers the first call after it.
std::vector<Step> SessionSteps() {
    return {Reply(Ack()), ReplyOpn(), ReplyMsg(CreateSessionBody()), ReplyMsg(ActivateBody())};
}

TvykUaClientSettings Settings(const QString& url) {
    TvykUaClientSettings settings;
    settings.EndpointUrl = url;
    settings.Security = TvykUaSecurityMode::NoneAnonymous;
    // Both timeouts must stay well below the 5 seconds the server waits, so that the client is the
    // one to give up.
    settings.ConnectTimeoutMs = 400;
    settings.ServiceTimeoutMs = 400;
    return settings;
}

QByteArray Truncated(const QByteArray& frame, int keep) {
    return frame.left(keep);  // the header still announces the full size
}

TEST(UaClientCorruptedServer, ConnectFailsWithAnErrorForEachCorruptedAnswer) {
    TvykUaBinaryWriter err;
    err.WriteUInt32(UaStatus::BadTcpEndpointUrlInvalid);
    err.WriteString(QStringLiteral("no such endpoint"));
    TvykUaBinaryWriter hugeString;
    hugeString.WriteInt32(1000000);
    TvykUaBinaryWriter negativeString;
    negativeString.WriteInt32(-5);
    // Captured by reference in a step, so it is declared outside the cases and lives until the
    // last server is gone.
    const QByteArray opnBody = OpnBody();

    struct Case {
        const char* name;
        std::vector<Step> script;
        TvykUaStatusCode expected;  // 0: any bad status
    };
    // The expected status depends on where the data ends. An acknowledge has 28 bytes; after 14 of
    // them the client waits for the rest and runs into BadTimeout. A complete chunk whose fields
    // run out, such as an acknowledge with a body of 6 bytes instead of 20, ends in
    // BadDecodingError. An answer with a foreign request id does not count as an answer, so that
    // wait times out too.
    const std::vector<Case> cases{
        {"truncated acknowledge", {Reply(Truncated(Ack(), 14))}, UaStatus::BadTimeout},
        {"chunk size below its header",
         {Reply(QByteArray("ACKF\x04\x00\x00\x00", 8))},
         UaStatus::BadTcpMessageTooLarge},
        {"chunk size above the buffer",
         {Reply(QByteArray("ACKF\xff\xff\xff\x7f", 8))},
         UaStatus::BadTcpMessageTooLarge},
        {"unknown message type",
         {Reply(QByteArray("XYZF\x10\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 16))},
         UaStatus::BadTcpMessageTypeInvalid},
        {"error message",
         {Reply(Frame("ERR", 'F', err.Data()))},
         UaStatus::BadTcpEndpointUrlInvalid},
        {"buffer sizes below the minimum", {Reply(Ack(1024))}, UaStatus::BadTcpInternalError},
        {"acknowledge without fields",
         {Reply(Frame("ACK", 'F', QByteArray(6, '\0')))},
         UaStatus::BadDecodingError},
        {"policy string longer than the chunk",
         {Reply(Ack()),
          [&](const ClientMessage& m) {
              return Opn(m.RequestId, OpnBody(), QByteArray()).replace(16, 4, hugeString.Data());
          }},
         UaStatus::BadDecodingError},
        {"negative string length",
         {Reply(Ack()),
          [&](const ClientMessage& m) {
              return Opn(m.RequestId, OpnBody(), QByteArray())
                  .replace(16, 4, negativeString.Data());
          }},
         UaStatus::BadDecodingError},
        {"open answer cut short",
         {Reply(Ack()), [&](const ClientMessage& m) { return Opn(m.RequestId, opnBody.left(30)); }},
         UaStatus::BadDecodingError},
        {"open answer with another policy",
         {Reply(Ack()),
          [](const ClientMessage& m) { return Opn(m.RequestId, OpnBody(), "http://other"); }},
         UaStatus::BadSecurityPolicyRejected},
        {"truncated chunk, then silence",
         {Reply(Ack()), [](const ClientMessage& m) { return Truncated(Opn(m.RequestId), 20); }},
         UaStatus::BadTimeout},
        {"answer to another request",
         {Reply(Ack()), [](const ClientMessage& m) { return Opn(m.RequestId + 7); }},
         UaStatus::BadTimeout},
        {"endpoint count beyond the message",
         {Reply(Ack()), ReplyOpn(), ReplyMsg(CreateSessionBody(0x7fffffff))},
         UaStatus::BadDecodingError},
        {"negative endpoint count",
         {Reply(Ack()), ReplyOpn(), ReplyMsg(CreateSessionBody(-7))},
         UaStatus::BadDecodingError},
        {"no anonymous endpoint",
         {Reply(Ack()), ReplyOpn(), ReplyMsg(CreateSessionBody(0))},
         UaStatus::BadIdentityTokenRejected},
        {"server never answers", {}, UaStatus::BadTimeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh server and client. The client is declared second and so destroyed
        // first, while its peer is still running.
        FakeUaServer server(c.script);
        TvykUaClient client(Settings(server.Url()));
        const TvykUaResult result = client.Connect();
        EXPECT_FALSE(result.IsGood());
        EXPECT_EQ(result.Status, c.expected) << result.Text().toStdString();
        EXPECT_FALSE(client.IsConnected());
    }
}

TEST(UaClientCorruptedServer, ReadAnswersWithBadLengthsGiveErrors) {
    struct Case {
        const char* name;
        QByteArray body;
    };
    const std::vector<Case> cases{
        {"array length beyond the message", ReadBody(1000000000, 2)},
        {"negative array length", ReadBody(-9, 0)},
        {"answer cut inside a value", ReadBody(3, 3).left(40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = SessionSteps();
        script.push_back(ReplyMsg(c.body));
        FakeUaServer server(script);
        TvykUaClient client(Settings(server.Url()));
        // The session must be established first, otherwise a later error would not prove anything
        // about the Read answer.
        ASSERT_TRUE(client.Connect().IsGood());
        const auto read =
            client.Read({{TvykUaNodeId::Numeric(2, 1)}}, TvykUaTimestampsToReturn::Both);
        // The error has to come as the status of the whole call, and no partly decoded values may
        // be handed out.
        EXPECT_EQ(read.Service.Status, UaStatus::BadDecodingError)
            << read.Service.Text().toStdString();
        EXPECT_TRUE(read.Values.empty());
    }
}

TEST(UaClientCorruptedServer, ReassemblesAnswersSentInSeveralChunks) {
    auto script = SessionSteps();
    const QByteArray body = ReadBody(3, 3);
    // The body is cut by byte count, without regard to fields, and the pieces share one request
    // id. The open answer had sequence number 1 and the two session answers 2 and 3, so these
    // chunks carry 4, 5 and 6. They go out in one send, so the client must also separate chunks
    // that arrive together.
    script.push_back([body](const ClientMessage& m) {
        QByteArray chunks = Msg(m.RequestId, body.left(10), 'C');
        chunks += Msg(m.RequestId, body.mid(10, 20), 'C');
        chunks += Msg(m.RequestId, body.mid(30), 'F');
        return chunks;
    });
    FakeUaServer server(script);
    TvykUaClient client(Settings(server.Url()));
    ASSERT_TRUE(client.Connect().IsGood());
    const auto read = client.Read({{TvykUaNodeId::Numeric(2, 1)}}, TvykUaTimestampsToReturn::Both);
    ASSERT_TRUE(read.Service.IsGood()) << read.Service.Text().toStdString();
    EXPECT_EQ(read.Values.at(0).Value->Value.toList(), (QVariantList{0, 1, 2}));
}

// Every prefix and every single-byte corruption of a rich answer decodes to a
// result or an error, never beyond the buffer (checked by the sanitizer build).
TEST(UaBinaryReader, SurvivesEveryTruncationAndByteCorruption) {
    TvykUaBinaryWriter writer;
    // Value, status, source timestamp and server timestamp are present, and are written below in
    // that order.
    writer.WriteUInt8(0x01 | 0x02 | 0x04 | 0x08);
    QString error;
    TvykUaVariant nested = TvykUaVariant::Array(TvykUaBuiltinType::String,
                                                {QStringLiteral("a\"b"), QStringLiteral("Öl")});
    ASSERT_TRUE(writer.WriteVariant(nested, &error));
    writer.WriteUInt32(0);
    writer.WriteDateTime(QDateTime::currentDateTimeUtc());
    writer.WriteDateTime(QDateTime::currentDateTimeUtc());
    writer.WriteUInt8(0x7F);  // DiagnosticInfo with every field
    // Four indexes, then the additional text, the inner status and an inner DiagnosticInfo, whose
    // mask 0x10 announces just a text.
    for (int i = 0; i < 4; ++i) {
        writer.WriteInt32(i);
    }
    writer.WriteString(QStringLiteral("info"));
    writer.WriteUInt32(0x80000000);
    writer.WriteUInt8(0x10);
    writer.WriteString(QStringLiteral("inner"));
    const QByteArray valid = writer.Data();

    // The full length is left out, since each shorter one must fail. This holds because the last
    // byte belongs to a string that is read; anything appended to the data must be consumed by the
    // two calls as well.
    for (qsizetype length = 0; length < valid.size(); ++length) {
        TvykUaBinaryReader reader(QByteArrayView(valid).first(length));
        reader.ReadDataValue();
        reader.SkipDiagnosticInfo();
        EXPECT_FALSE(reader.Ok()) << "length " << length;
    }
    for (qsizetype position = 0; position < valid.size(); ++position) {
        // 0xff and 0x80 turn lengths negative or huge and set mask bits, while 0x00 clears them.
        for (char corrupt : {'\xff', '\x80', '\x00'}) {
            QByteArray bytes = valid;
            bytes[position] = corrupt;
            TvykUaBinaryReader reader(bytes);
            reader.ReadDataValue();
            reader.SkipDiagnosticInfo();
            // Success is not checked: a changed byte may still form a valid value, or equal the
            // byte it replaced. Only the position has to stay inside the data.
            EXPECT_LE(reader.Position(), bytes.size());
        }
    }
}

TEST(UaBinaryReader, ArrayDimensionsWhoseProductPassesEveryRangeAreRefused) {
    TvykUaBinaryWriter writer;
    writer.WriteUInt8(0x80 | 0x40 | static_cast<std::uint8_t>(TvykUaBuiltinType::Byte));
    writer.WriteInt32(0);  // no elements
    writer.WriteInt32(3);  // three dimensions of the largest length
    for (int i = 0; i < 3; ++i) {
        // The product of the three lengths is about 2 to the power of 93, which no 64-bit integer
        // holds, so plain multiplication would compare a wrapped number with the element count.
        writer.WriteInt32(0x7FFFFFFF);
    }
    TvykUaBinaryReader reader(writer.Data());
    reader.ReadVariant();
    EXPECT_FALSE(reader.Ok());
    // The text proves that the dimension check refused the value, and not a lack of data.
    EXPECT_EQ(reader.Error(), QStringLiteral("Array dimensions do not match 0 elements"));
}

}  // namespace
