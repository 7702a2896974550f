/*
 * Carries OPC UA service calls through a secure channel on one TCP connection. Open connects,
 * exchanges Hello and Acknowledge in SendHello, then has OpenOrRenew obtain a channel id and
 * token. Call renews the token when due, cuts the request into chunks in SendMessage and waits in
 * ReceiveResponse until the matching answer is complete. Sequence numbers keep the chunks of a
 * connection in order, and request ids tie an answer to its request. Errors that leave the byte
 * stream unusable go through Fail, which closes the socket, so IsOpen tells callers whether the
 * channel survived.
 */
#include "platform/opcua/UaSecureChannel.h"

#include <QUrl>
#include <QtEndian>

namespace {

constexpr qsizetype kHeaderSize = 8;
// Message header, channel id, token id and sequence header of a MSG chunk.
constexpr qsizetype kSymmetricOverhead = kHeaderSize + 4 + 4 + 8;
// Smallest buffer size accepted from the server; it leaves 8192 - 24 = 8168 bytes of payload in a
// MSG chunk.
constexpr std::uint32_t kMinBufferSize = 8192;
// Sequence numbers may wrap to a small number once they pass this value.
constexpr std::uint32_t kSequenceWrapLimit = 4294966271u;

// The size field counts the header too: 20 bytes after the header give a size of 28. The type has
// to hold at least three characters, as exactly three are copied.
QByteArray Frame(const char* type, char chunkType, const QByteArray& rest) {
    QByteArray frame;
    frame.reserve(kHeaderSize + rest.size());
    frame.append(type, 3);
    frame.append(chunkType);
    const std::uint32_t size = qToLittleEndian<std::uint32_t>(kHeaderSize + rest.size());
    frame.append(reinterpret_cast<const char*>(&size), 4);
    frame.append(rest);
    return frame;
}

bool IsKnownType(const QByteArray& type) {
    return type == "ACK" || type == "ERR" || type == "MSG" || type == "OPN" || type == "CLO";
}

}  // namespace

// Strict parsing refuses a malformed address instead of repairing it. Url keeps the text as
// written apart from outer spaces, because it is sent in the Hello.
std::optional<TvykUaEndpoint> TvykUaEndpoint::Parse(const QString& url) {
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("opc.tcp") ||
        parsed.host().isEmpty()) {
        return std::nullopt;
    }
    const int port = parsed.port(4840);
    if (port <= 0 || port > 0xFFFF) {
        return std::nullopt;
    }
    return TvykUaEndpoint{url.trimmed(), parsed.host(), static_cast<std::uint16_t>(port)};
}

// The argument is built before this body runs, so SocketFailure can still ask the socket about a
// time-out before Abort closes it.
TvykUaResult TvykUaSecureChannel::Fail(TvykUaResult result) {
    Abort();
    return result;
}

// Resets what belongs to one connection. A zero channel id lets the next OPN ask for a new
// channel, a zero lifetime switches renewal off, and an empty last sequence accepts any first
// number. The counters for sent sequence numbers, request ids and handles run on.
void TvykUaSecureChannel::Abort() {
    m_socket.Close();
    m_channelId = 0;
    m_tokenId = 0;
    m_previousTokenId = 0;
    m_lifetimeMs = 0;
    m_lastReceivedSequence.reset();
}

TvykUaResult TvykUaSecureChannel::SocketFailure(const QString& what, const QString& error) const {
    if (m_socket.TimedOut()) {
        return TvykUaResult::Bad(UaStatus::BadTimeout,
                                 QStringLiteral("Time-out while %1").arg(what));
    }
    return TvykUaResult::Bad(UaStatus::BadConnectionClosed,
                             QStringLiteral("%1: %2").arg(what, error));
}

UaServices::RequestHeader TvykUaSecureChannel::NextHeader(QDeadlineTimer deadline) {
    UaServices::RequestHeader header;
    header.RequestHandle = ++m_requestHandle;
    header.TimeoutHintMs =
        static_cast<std::uint32_t>(std::max<qint64>(deadline.remainingTime(), 0));
    return header;
}

TvykUaResult TvykUaSecureChannel::Open(const TvykUaEndpoint& endpoint,
                                       std::uint32_t requestedLifetimeMs, QDeadlineTimer deadline) {
    Abort();
    QString error;
    if (!m_socket.Connect(endpoint.Host, endpoint.Port, deadline, &error)) {
        return Fail(
            m_socket.TimedOut()
                ? TvykUaResult::Bad(UaStatus::BadTimeout,
                                    QStringLiteral("Time-out connecting to %1").arg(endpoint.Url))
                : TvykUaResult::Bad(
                      UaStatus::BadConnectionClosed,
                      QStringLiteral("Cannot connect to %1: %2").arg(endpoint.Url, error)));
    }
    m_requestedLifetimeMs = requestedLifetimeMs;
    TvykUaResult result = SendHello(endpoint, deadline);
    if (result.IsGood()) {
        result = OpenOrRenew(false, deadline);
    }
    // SendHello returns some errors, such as a wrong answer type, with the socket still open; Fail
    // closes it here.
    return result.IsGood() ? result : Fail(result);
}

TvykUaResult TvykUaSecureChannel::SendHello(const TvykUaEndpoint& endpoint,
                                            QDeadlineTimer deadline) {
    TvykUaBinaryWriter hello;
    hello.WriteUInt32(0);  // protocol version
    hello.WriteUInt32(m_limits.ReceiveBufferSize);
    hello.WriteUInt32(m_limits.ReceiveBufferSize);  // send buffer size
    hello.WriteUInt32(m_limits.MaxMessageSize);
    hello.WriteUInt32(m_limits.MaxChunkCount);
    hello.WriteString(endpoint.Url);
    QString error;
    if (!m_socket.SendAll(Frame("HEL", 'F', hello.Data()), deadline, &error)) {
        return SocketFailure(QStringLiteral("sending Hello"), error);
    }
    Chunk chunk;
    TvykUaResult result = ReceiveChunk(deadline, &chunk);
    if (!result.IsGood()) {
        return result;
    }
    // A server refusal arrives as ERR, which ReceiveChunk has already turned into a failure, so
    // this catches the other types.
    if (chunk.Type != "ACK") {
        return TvykUaResult::Bad(
            UaStatus::BadTcpMessageTypeInvalid,
            QStringLiteral("Expected Acknowledge, got %1").arg(QString::fromLatin1(chunk.Type)));
    }
    TvykUaBinaryReader reader(chunk.Body);
    reader.ReadUInt32();  // protocol version
    const std::uint32_t peerReceive = reader.ReadUInt32();
    const std::uint32_t peerSend = reader.ReadUInt32();
    // Zero in either of these limits means no limit, as SendMessage tests.
    m_peerMaxMessageSize = reader.ReadUInt32();
    m_peerMaxChunkCount = reader.ReadUInt32();
    if (!reader.Ok()) {
        return TvykUaResult::Bad(UaStatus::BadDecodingError,
                                 QStringLiteral("Invalid Acknowledge: ") + reader.Error());
    }
    if (peerReceive < kMinBufferSize || peerSend < kMinBufferSize) {
        return TvykUaResult::Bad(UaStatus::BadTcpInternalError,
                                 QStringLiteral("Acknowledge with buffer sizes below 8192"));
    }
    // Chunks sent must fit both the server's receive buffer and the send size announced in the
    // Hello: a server that receives 8192 bytes limits them to 8192, although the default here is
    // 65535.
    m_sendBufferSize = std::min(peerReceive, m_limits.ReceiveBufferSize);
    m_receiveBufferSize = m_limits.ReceiveBufferSize;
    return TvykUaResult::Good();
}

// Issues the first token (renew false, channel id still 0) or replaces the token of the open
// channel. Every failure closes the channel, so a refused renewal also fails the Call that
// triggered it, before its request is sent.
TvykUaResult TvykUaSecureChannel::OpenOrRenew(bool renew, QDeadlineTimer deadline) {
    UaServices::OpenSecureChannelRequest request;
    request.Header = NextHeader(deadline);
    request.Renew = renew;
    request.RequestedLifetimeMs = m_requestedLifetimeMs;
    const std::uint32_t requestId = ++m_requestId;
    TvykUaResult result = SendMessage("OPN", UaServices::Encode(request), requestId, deadline);
    QByteArray response;
    if (result.IsGood()) {
        result = ReceiveResponse(requestId, deadline, &response);
    }
    if (!result.IsGood()) {
        return Fail(result);
    }
    TvykUaBinaryReader reader(response);
    UaServices::ChannelSecurityToken token;
    result = UaServices::DecodeOpenSecureChannelResponse(reader, &token);
    if (!result.IsGood()) {
        return Fail(result);
    }
    if (renew && token.ChannelId != m_channelId) {
        return Fail(TvykUaResult::Bad(UaStatus::BadSecureChannelIdInvalid,
                                      QStringLiteral("Renewal answered for another channel")));
    }
    // Saved before m_tokenId is overwritten: chunks the server sent under the old token may still
    // arrive, and ReceiveResponse accepts both. A newly opened channel has no earlier token.
    m_previousTokenId = renew ? m_tokenId : 0;
    m_channelId = token.ChannelId;
    m_tokenId = token.TokenId;
    m_lifetimeMs = token.RevisedLifetimeMs;
    m_tokenAge.start();
    if (renew) {
        ++m_renewCount;
    }
    return TvykUaResult::Good();
}

TvykUaResult TvykUaSecureChannel::RenewIfDue(QDeadlineTimer deadline) {
    // A 600000 ms lifetime is renewed once the token is 450000 ms old. The product is computed in
    // 64 bits, as three times a large 32-bit lifetime would overflow. No timer runs here; Call
    // makes this check before it sends.
    if (m_lifetimeMs == 0 || m_tokenAge.elapsed() < qint64{m_lifetimeMs} * 3 / 4) {
        return TvykUaResult::Good();
    }
    return OpenOrRenew(true, deadline);
}

TvykUaResult TvykUaSecureChannel::Call(const QByteArray& requestBody, QDeadlineTimer deadline,
                                       QByteArray* responseBody) {
    if (!IsOpen()) {
        return TvykUaResult::Bad(UaStatus::BadServerNotConnected);
    }
    TvykUaResult result = RenewIfDue(deadline);
    if (!result.IsGood()) {
        return result;
    }
    const std::uint32_t requestId = ++m_requestId;
    result = SendMessage("MSG", requestBody, requestId, deadline);
    if (!result.IsGood()) {
        return result;
    }
    return ReceiveResponse(requestId, deadline, responseBody);
}

TvykUaResult TvykUaSecureChannel::SendMessage(const char* type, const QByteArray& body,
                                              std::uint32_t requestId, QDeadlineTimer deadline) {
    const bool asymmetric = qstrcmp(type, "OPN") == 0;
    // Both limit checks come before the first chunk is written, so a service request that is too
    // large leaves the stream intact and the channel usable.
    if (m_peerMaxMessageSize != 0 &&
        static_cast<std::uint64_t>(body.size()) > m_peerMaxMessageSize) {
        return TvykUaResult::Bad(UaStatus::BadEncodingLimitsExceeded,
                                 QStringLiteral("Request larger than the server accepts"));
    }
    // An OPN body goes out as one chunk. For MSG with a 65535 byte buffer the payload limit is
    // 65511, so a 100000 byte body needs (100000 + 65510) / 65511 = 2 chunks, of 65511 and 34489
    // bytes. The lower bound of 1 still sends a chunk for an empty MSG body.
    const qsizetype maxPayload = asymmetric ? body.size() : m_sendBufferSize - kSymmetricOverhead;
    const qsizetype chunkCount =
        std::max<qsizetype>(1, (body.size() + maxPayload - 1) / maxPayload);
    if (m_peerMaxChunkCount != 0 && static_cast<std::uint64_t>(chunkCount) > m_peerMaxChunkCount) {
        return TvykUaResult::Bad(
            UaStatus::BadEncodingLimitsExceeded,
            QStringLiteral("Request needs more chunks than the server accepts"));
    }
    for (qsizetype index = 0; index < chunkCount; ++index) {
        TvykUaBinaryWriter chunk;
        chunk.WriteUInt32(m_channelId);
        if (asymmetric) {
            chunk.WriteString(QString::fromLatin1(UaServices::kSecurityPolicyNone));
            chunk.WriteNullByteString();  // sender certificate
            chunk.WriteNullByteString();  // receiver certificate thumbprint
        } else {
            chunk.WriteUInt32(m_tokenId);
        }
        chunk.WriteUInt32(++m_sequenceNumber);
        chunk.WriteUInt32(requestId);
        chunk.WriteRaw(QByteArrayView(body).sliced(
            index * maxPayload, std::min(maxPayload, body.size() - index * maxPayload)));
        const char chunkType = index + 1 == chunkCount ? 'F' : 'C';
        QString error;
        // Part of a chunk may have been written when sending fails, and the server could then no
        // longer find the next header, so the channel is closed.
        if (!m_socket.SendAll(Frame(type, chunkType, chunk.Data()), deadline, &error)) {
            return Fail(SocketFailure(QStringLiteral("sending a request"), error));
        }
    }
    return TvykUaResult::Good();
}

// Reads the fixed header first, then as many bytes as its size field asks for. A failure in
// between loses the position in the stream, so the channel cannot be kept.
TvykUaResult TvykUaSecureChannel::ReceiveChunk(QDeadlineTimer deadline, Chunk* chunk) {
    QByteArray header;
    QString error;
    if (!m_socket.ReceiveExact(kHeaderSize, &header, deadline, &error)) {
        return Fail(SocketFailure(QStringLiteral("waiting for the server's answer"), error));
    }
    chunk->Type = header.left(3);
    chunk->ChunkType = header.at(3);
    const std::uint32_t size = qFromLittleEndian<std::uint32_t>(header.constData() + 4);
    if (!IsKnownType(chunk->Type) ||
        (chunk->ChunkType != 'F' && chunk->ChunkType != 'C' && chunk->ChunkType != 'A')) {
        return Fail(TvykUaResult::Bad(UaStatus::BadTcpMessageTypeInvalid,
                                      QStringLiteral("Unknown message type in the answer")));
    }
    // Checked before the body is read: below 8 the remaining length would be negative, and the
    // upper bound limits what one chunk can make the client receive.
    if (size < kHeaderSize || size > m_receiveBufferSize) {
        return Fail(TvykUaResult::Bad(UaStatus::BadTcpMessageTooLarge,
                                      QStringLiteral("Invalid chunk size %1").arg(size)));
    }
    if (!m_socket.ReceiveExact(size - kHeaderSize, &chunk->Body, deadline, &error)) {
        return Fail(SocketFailure(QStringLiteral("receiving the server's answer"), error));
    }
    // The server's own code is passed on as the failure. A good code is replaced, since callers
    // would take it for success.
    if (chunk->Type == "ERR") {
        TvykUaBinaryReader reader(chunk->Body);
        const TvykUaStatusCode code = reader.ReadUInt32();
        const QString reason = reader.ReadString();
        return Fail(TvykUaResult::Bad(
            vykUaIsGood(code) ? UaStatus::BadCommunicationError : code,
            QStringLiteral("Server error %1 %2").arg(vykUaStatusText(code), reason).trimmed()));
    }
    return TvykUaResult::Good();
}

// Collects chunks until the final one for requestId has arrived. The output body is written at
// that point and stays untouched on failure.
TvykUaResult TvykUaSecureChannel::ReceiveResponse(std::uint32_t requestId, QDeadlineTimer deadline,
                                                  QByteArray* body) {
    QByteArray message;
    std::uint32_t chunks = 0;
    for (;;) {
        Chunk chunk;
        TvykUaResult result = ReceiveChunk(deadline, &chunk);
        if (!result.IsGood()) {
            return result;
        }
        if (chunk.Type != "MSG" && chunk.Type != "OPN") {
            return Fail(TvykUaResult::Bad(
                UaStatus::BadTcpMessageTypeInvalid,
                QStringLiteral("Unexpected %1 message").arg(QString::fromLatin1(chunk.Type))));
        }
        TvykUaBinaryReader reader(chunk.Body);
        const std::uint32_t channelId = reader.ReadUInt32();
        if (chunk.Type == "OPN") {
            const QString policy = reader.ReadString();
            reader.ReadByteString();
            reader.ReadByteString();
            if (reader.Ok() && policy != QLatin1String(UaServices::kSecurityPolicyNone)) {
                return Fail(
                    TvykUaResult::Bad(UaStatus::BadSecurityPolicyRejected,
                                      QStringLiteral("Server answered with policy ") + policy));
            }
        } else {
            const std::uint32_t tokenId = reader.ReadUInt32();
            // Chunks under the token before the last renewal pass too. A previous id of 0 means
            // there is none, so a chunk with token 0 does not match it.
            if (reader.Ok() && tokenId != m_tokenId &&
                (m_previousTokenId == 0 || tokenId != m_previousTokenId)) {
                return Fail(TvykUaResult::Bad(UaStatus::BadSecureChannelTokenUnknown,
                                              QStringLiteral("Unknown security token")));
            }
        }
        const std::uint32_t sequence = reader.ReadUInt32();
        const std::uint32_t chunkRequestId = reader.ReadUInt32();
        if (!reader.Ok()) {
            return Fail(TvykUaResult::Bad(UaStatus::BadDecodingError,
                                          QStringLiteral("Invalid chunk: ") + reader.Error()));
        }
        // The own id is 0 while the first OPN answer is awaited, so there is nothing to compare
        // with yet.
        if (m_channelId != 0 && channelId != m_channelId) {
            return Fail(TvykUaResult::Bad(UaStatus::BadTcpSecureChannelUnknown,
                                          QStringLiteral("Answer for another channel")));
        }
        // After 41 the next number has to be 42, so a lost or repeated chunk is noticed. After
        // 4294967000, which is past the wrap limit, a restart at 5 is accepted as well. The first
        // chunk of a connection may have any number.
        if (m_lastReceivedSequence && sequence != *m_lastReceivedSequence + 1 &&
            !(*m_lastReceivedSequence > kSequenceWrapLimit && sequence < 1024)) {
            return Fail(TvykUaResult::Bad(UaStatus::BadSequenceNumberInvalid));
        }
        // Stored before any chunk is skipped below, otherwise the chunk after a skipped one would
        // look out of order.
        m_lastReceivedSequence = sequence;
        // An abort chunk carries a code and a reason in place of data. It ends one request and
        // leaves the channel open, so Fail is not used; an abort for another request is passed
        // over.
        if (chunk.ChunkType == 'A') {
            const TvykUaStatusCode code = reader.ReadUInt32();
            const QString reason = reader.ReadString();
            if (chunkRequestId == requestId) {
                return TvykUaResult::Bad(vykUaIsGood(code) ? UaStatus::BadCommunicationError : code,
                                         QStringLiteral("Answer aborted by the server: %1 %2")
                                             .arg(vykUaStatusText(code), reason)
                                             .trimmed());
            }
            continue;
        }
        if (chunkRequestId != requestId) {
            continue;  // the late answer of an earlier request
        }
        message.append(QByteArrayView(chunk.Body).sliced(reader.Position()));
        ++chunks;
        // Tested after each chunk, so an oversized answer is stopped without waiting for its end.
        // MaxChunkCount 0 means no limit on chunks, but MaxMessageSize 0 would refuse any
        // non-empty answer.
        if ((m_limits.MaxChunkCount != 0 && chunks > m_limits.MaxChunkCount) ||
            static_cast<std::uint64_t>(message.size()) > m_limits.MaxMessageSize) {
            return Fail(TvykUaResult::Bad(UaStatus::BadEncodingLimitsExceeded,
                                          QStringLiteral("Answer larger than the client accepts")));
        }
        if (chunk.ChunkType == 'F') {
            *body = std::move(message);
            return TvykUaResult::Good();
        }
    }
}

void TvykUaSecureChannel::Close(QDeadlineTimer deadline) {
    // CloseSecureChannel has to name an issued channel. No answer is awaited and a send error is
    // ignored, because the connection is dropped right after.
    if (IsOpen() && m_channelId != 0) {
        QString error;
        TvykUaBinaryWriter chunk;
        chunk.WriteUInt32(m_channelId);
        chunk.WriteUInt32(m_tokenId);
        chunk.WriteUInt32(++m_sequenceNumber);
        chunk.WriteUInt32(++m_requestId);
        chunk.WriteRaw(UaServices::EncodeCloseSecureChannelRequest(NextHeader(deadline)));
        m_socket.SendAll(Frame("CLO", 'F', chunk.Data()), deadline, &error);
    }
    Abort();
}
