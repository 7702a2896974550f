#pragma once

#include "platform/opcua/UaServices.h"
#include "platform/opcua/UaStatusCode.h"
#include "platform/opcua/UaTcpSocket.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <optional>

// Host and port of an "opc.tcp://host[:port][/path]" address (port 4840 when
// none is given).
struct TvykUaEndpoint {
    QString Url;
    QString Host;
    std::uint16_t Port = 4840;

    static std::optional<TvykUaEndpoint> Parse(const QString& url);
};

// Limits this client announces in its Hello and enforces on what it receives.
struct TvykUaTransportLimits {
    std::uint32_t ReceiveBufferSize = 65535;
    std::uint32_t MaxMessageSize = 4 * 1024 * 1024;
    std::uint32_t MaxChunkCount = 256;
};

// One UA TCP connection with a secure channel of security policy None: Hello and
// Acknowledge, OpenSecureChannel (issued, and renewed before three quarters of the
// token's lifetime have passed), messages split into and reassembled from chunks,
// and CloseSecureChannel. One request is outstanding at a time.
class TvykUaSecureChannel {
public:
    explicit TvykUaSecureChannel(TvykUaTransportLimits limits = {}) : m_limits(limits) {}

    TvykUaResult Open(const TvykUaEndpoint& endpoint, std::uint32_t requestedLifetimeMs,
                      QDeadlineTimer deadline);
    // Sends a service request body (type id and fields) and returns the body of
    // its response. Any failure but an aborted message closes the channel.
    TvykUaResult Call(const QByteArray& requestBody, QDeadlineTimer deadline,
                      QByteArray* responseBody);
    // Sends CloseSecureChannel (when open) and closes the connection.
    void Close(QDeadlineTimer deadline);
    // Closes the connection without a word to the server.
    void Abort();

    bool IsOpen() const { return m_socket.IsOpen(); }
    std::uint32_t TokenId() const { return m_tokenId; }
    std::uint32_t RenewCount() const { return m_renewCount; }
    std::uint32_t RevisedLifetimeMs() const { return m_lifetimeMs; }

private:
    struct Chunk {
        QByteArray Type;  // "ACK", "ERR", "MSG", "OPN", "CLO"
        char ChunkType = 'F';
        QByteArray Body;  // everything after the 8-byte header
    };

    TvykUaResult Fail(TvykUaResult result);
    TvykUaResult SendHello(const TvykUaEndpoint& endpoint, QDeadlineTimer deadline);
    TvykUaResult OpenOrRenew(bool renew, QDeadlineTimer deadline);
    TvykUaResult RenewIfDue(QDeadlineTimer deadline);
    TvykUaResult SendMessage(const char* type, const QByteArray& body, std::uint32_t requestId,
                             QDeadlineTimer deadline);
    TvykUaResult ReceiveChunk(QDeadlineTimer deadline, Chunk* chunk);
    TvykUaResult ReceiveResponse(std::uint32_t requestId, QDeadlineTimer deadline,
                                 QByteArray* body);
    TvykUaResult SocketFailure(const QString& what, const QString& error) const;
    UaServices::RequestHeader NextHeader(QDeadlineTimer deadline);

    TvykUaTransportLimits m_limits;
    TvykUaTcpSocket m_socket;
    std::uint32_t m_sendBufferSize = 8192;
    std::uint32_t m_receiveBufferSize = 8192;
    std::uint32_t m_peerMaxMessageSize = 0;
    std::uint32_t m_peerMaxChunkCount = 0;
    std::uint32_t m_channelId = 0;
    std::uint32_t m_tokenId = 0;
    std::uint32_t m_previousTokenId = 0;
    std::uint32_t m_lifetimeMs = 0;
    std::uint32_t m_requestedLifetimeMs = 0;
    std::uint32_t m_renewCount = 0;
    QElapsedTimer m_tokenAge;
    std::uint32_t m_sequenceNumber = 0;
    std::optional<std::uint32_t> m_lastReceivedSequence;
    std::uint32_t m_requestId = 0;
    std::uint32_t m_requestHandle = 0;
};
