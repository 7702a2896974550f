#include "platform/opcua/UaClient.h"

#include <algorithm>
#include <array>

namespace {

// Service results after which the session or channel is gone on the server side.
bool MeansConnectionLost(TvykUaStatusCode code) {
    static constexpr std::array<TvykUaStatusCode, 7> kLost{
        0x80220000u,  // BadSecureChannelIdInvalid
        0x80250000u,  // BadSessionIdInvalid
        0x80260000u,  // BadSessionClosed
        0x80270000u,  // BadSessionNotActivated
        0x807F0000u,  // BadTcpSecureChannelUnknown
        0x80860000u,  // BadSecureChannelClosed
        0x80870000u,  // BadSecureChannelTokenUnknown
    };
    return std::find(kLost.begin(), kLost.end(), code & 0xFFFF0000u) != kLost.end();
}

}  // namespace

TvykUaClient::TvykUaClient(TvykUaClientSettings settings, TvykUaTransportLimits limits)
    : m_settings(std::move(settings)), m_channel(limits) {}

TvykUaClient::~TvykUaClient() {
    Disconnect();
}

UaServices::RequestHeader TvykUaClient::NextHeader(QDeadlineTimer deadline) {
    UaServices::RequestHeader header;
    header.AuthenticationToken = m_authenticationToken;
    header.RequestHandle = ++m_requestHandle;
    header.TimeoutHintMs =
        static_cast<std::uint32_t>(std::max<qint64>(deadline.remainingTime(), 0));
    return header;
}

TvykUaResult TvykUaClient::Connect() {
    m_wanted = true;
    m_sessionActive = false;
    const auto endpoint = TvykUaEndpoint::Parse(m_settings.EndpointUrl);
    if (!endpoint) {
        return TvykUaResult::Bad(
            UaStatus::BadTcpEndpointUrlInvalid,
            QStringLiteral("Invalid endpoint address \"%1\"").arg(m_settings.EndpointUrl));
    }
    if (m_settings.Security != TvykUaSecurityMode::NoneAnonymous) {
        return TvykUaResult::Bad(UaStatus::BadSecurityPolicyRejected,
                                 QStringLiteral("Security None with an anonymous session is not "
                                                "enabled, and the client offers no other"));
    }
    const QDeadlineTimer deadline(m_settings.ConnectTimeoutMs);
    m_authenticationToken = TvykUaNodeId();
    TvykUaResult result = m_channel.Open(*endpoint, m_settings.RequestedLifetimeMs, deadline);
    if (result.IsGood()) {
        result = OpenSession(*endpoint, deadline);
    }
    if (!result.IsGood()) {
        m_channel.Abort();
        // Each failed attempt doubles the pause before the next one.
        m_reconnectPauseMs = m_sinceFailure.isValid() ? std::min(m_reconnectPauseMs * 2,
                                                                 m_settings.ReconnectMaxIntervalMs)
                                                      : m_settings.ReconnectIntervalMs;
        m_sinceFailure.start();
        return result;
    }
    m_sessionActive = true;
    m_sinceFailure.invalidate();
    return result;
}

TvykUaResult TvykUaClient::OpenSession(const TvykUaEndpoint& endpoint, QDeadlineTimer deadline) {
    UaServices::CreateSessionRequest create;
    create.Header = NextHeader(deadline);
    create.ApplicationName = m_settings.ApplicationName;
    create.ApplicationUri = QStringLiteral("urn:vyk:") + m_settings.ApplicationName;
    create.EndpointUrl = endpoint.Url;
    create.SessionName = m_settings.ApplicationName;
    create.RequestedSessionTimeoutMs = m_settings.RequestedSessionTimeoutMs;
    QByteArray response;
    TvykUaResult result = m_channel.Call(UaServices::Encode(create), deadline, &response);
    if (!result.IsGood()) {
        return result;
    }
    TvykUaBinaryReader createReader(response);
    UaServices::CreateSessionResponse session;
    result = UaServices::DecodeCreateSessionResponse(createReader, &session);
    if (!result.IsGood()) {
        return result;
    }
    if (!session.OffersAnonymous) {
        return TvykUaResult::Bad(UaStatus::BadIdentityTokenRejected,
                                 QStringLiteral("The server offers no anonymous session without "
                                                "security"));
    }
    m_authenticationToken = session.AuthenticationToken;
    result = m_channel.Call(
        UaServices::EncodeActivateSessionRequest(NextHeader(deadline), session.AnonymousPolicyId),
        deadline, &response);
    if (!result.IsGood()) {
        return result;
    }
    TvykUaBinaryReader activateReader(response);
    return UaServices::DecodeActivateSessionResponse(activateReader);
}

void TvykUaClient::Disconnect() {
    m_wanted = false;
    const QDeadlineTimer deadline(m_settings.ServiceTimeoutMs);
    if (IsConnected()) {
        QByteArray response;
        m_channel.Call(UaServices::EncodeCloseSessionRequest(NextHeader(deadline)), deadline,
                       &response);
    }
    m_sessionActive = false;
    m_channel.Close(deadline);
    m_sinceFailure.invalidate();
}

void TvykUaClient::ConnectionLost() {
    m_sessionActive = false;
    m_channel.Abort();
    m_reconnectPauseMs = m_settings.ReconnectIntervalMs;
    m_sinceFailure.start();
}

TvykUaResult TvykUaClient::EnsureConnected() {
    if (IsConnected()) {
        return TvykUaResult::Good();
    }
    if (!m_wanted) {
        return TvykUaResult::Bad(UaStatus::BadServerNotConnected);
    }
    if (m_sinceFailure.isValid() && m_sinceFailure.elapsed() < m_reconnectPauseMs) {
        return TvykUaResult::Bad(UaStatus::BadServerNotConnected,
                                 QStringLiteral("Not connected to %1; next attempt in %2 ms")
                                     .arg(m_settings.EndpointUrl)
                                     .arg(m_reconnectPauseMs - m_sinceFailure.elapsed()));
    }
    return Connect();
}

TvykUaResult TvykUaClient::CallService(const QByteArray& request, QDeadlineTimer deadline,
                                       QByteArray* response) {
    const TvykUaResult result = m_channel.Call(request, deadline, response);
    if (!m_channel.IsOpen()) {
        ConnectionLost();
    }
    return result;
}

TvykUaReadResult TvykUaClient::Read(const std::vector<TvykUaReadValueId>& nodes,
                                    TvykUaTimestampsToReturn timestamps) {
    TvykUaReadResult read;
    read.Service = EnsureConnected();
    if (!read.Service.IsGood()) {
        return read;
    }
    if (nodes.empty()) {
        read.Service = TvykUaResult::Bad(UaStatus::BadNothingToDo);
        return read;
    }
    const QDeadlineTimer deadline(m_settings.ServiceTimeoutMs);
    QByteArray response;
    read.Service =
        CallService(UaServices::EncodeReadRequest(NextHeader(deadline), 0.0, timestamps, nodes),
                    deadline, &response);
    if (read.Service.IsGood()) {
        TvykUaBinaryReader reader(response);
        read.Service = UaServices::DecodeReadResponse(reader, &read.Values);
    }
    if (MeansConnectionLost(read.Service.Status)) {
        ConnectionLost();
    }
    return read;
}

TvykUaWriteResult TvykUaClient::Write(const TvykUaNodeId& node, std::uint32_t attributeId,
                                      const TvykUaVariant& value) {
    TvykUaWriteResult write;
    write.Service = EnsureConnected();
    if (!write.Service.IsGood()) {
        return write;
    }
    const QDeadlineTimer deadline(m_settings.ServiceTimeoutMs);
    QByteArray request;
    QString error;
    if (!UaServices::EncodeWriteRequest(NextHeader(deadline), node, attributeId, value, &request,
                                        &error)) {
        write.Service = TvykUaResult::Bad(UaStatus::BadEncodingError, error);
        return write;
    }
    QByteArray response;
    write.Service = CallService(request, deadline, &response);
    if (write.Service.IsGood()) {
        TvykUaBinaryReader reader(response);
        std::vector<TvykUaStatusCode> results;
        write.Service = UaServices::DecodeWriteResponse(reader, &results);
        if (write.Service.IsGood() && results.size() != 1) {
            write.Service = TvykUaResult::Bad(
                UaStatus::BadUnexpectedError,
                QStringLiteral("Write answered with %1 results").arg(results.size()));
        } else if (write.Service.IsGood()) {
            write.Status = results.front();
        }
    }
    if (MeansConnectionLost(write.Service.Status)) {
        ConnectionLost();
    }
    return write;
}
