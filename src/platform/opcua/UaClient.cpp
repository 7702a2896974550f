/*
 * Runs one OPC UA session over one secure channel and serves blocking reads and writes on it. Read
 * and Write first pass EnsureConnected, which reconnects through Connect once the pause after the
 * last failure is over, then send through CallService and report a lost channel or session to
 * ConnectionLost. Connect opens the channel, then activates the session still held or creates a
 * new one, as m_sessionHeld decides. The authentication token outlives the channel. Connect has to
 * be called before reads and writes reach the server, and Disconnect turns reconnecting off again.
 */
#include "platform/opcua/UaClient.h"

#include <algorithm>
#include <array>

namespace {

template <std::size_t N>
bool IsOneOf(TvykUaStatusCode code, const std::array<TvykUaStatusCode, N>& codes) {
    // The low 16 bits of a status code carry flags, not its identity, so they are masked off:
    // 0x80250400 is compared as 0x80250000. Table entries therefore need zero low bits to match.
    return std::find(codes.begin(), codes.end(), code & 0xFFFF0000u) != codes.end();
}

// Service results after which the session is gone on the server side.
bool MeansSessionGone(TvykUaStatusCode code) {
    static constexpr std::array<TvykUaStatusCode, 3> kGone{
        0x80250000u,  // BadSessionIdInvalid
        0x80260000u,  // BadSessionClosed
        0x80270000u,  // BadSessionNotActivated
    };
    return IsOneOf(code, kGone);
}

// Service results after which the channel is gone on the server side.
bool MeansChannelGone(TvykUaStatusCode code) {
    // These codes cost the channel but not the session: ConnectionLost keeps the token, so the
    // next Connect can activate the same session on a new channel.
    static constexpr std::array<TvykUaStatusCode, 4> kGone{
        0x80220000u,  // BadSecureChannelIdInvalid
        0x807F0000u,  // BadTcpSecureChannelUnknown
        0x80860000u,  // BadSecureChannelClosed
        0x80870000u,  // BadSecureChannelTokenUnknown
    };
    return IsOneOf(code, kGone);
}

}  // namespace

// m_wanted starts false, so a Read or Write before the first Connect returns BadServerNotConnected
// instead of opening a connection.
TvykUaClient::TvykUaClient(TvykUaClientSettings settings, TvykUaTransportLimits limits)
    : m_settings(std::move(settings)), m_channel(limits) {}

TvykUaClient::~TvykUaClient() {
    Disconnect();
}

UaServices::RequestHeader TvykUaClient::NextHeader(QDeadlineTimer deadline) {
    UaServices::RequestHeader header;
    header.AuthenticationToken = m_authenticationToken;
    header.RequestHandle = ++m_requestHandle;
    // With 320 ms left the hint is 320. A deadline that never expires reports -1, which the cast
    // would turn into 4294967295 without the lower bound of 0.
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
    TvykUaResult result = m_channel.Open(*endpoint, m_settings.RequestedLifetimeMs, deadline);
    if (result.IsGood()) {
        result = m_sessionHeld ? CarryOverSession(*endpoint, deadline)
                               : OpenSession(*endpoint, deadline);
    }
    // With the default settings the pauses after failed attempts run 1000, 2000, 4000, 8000, 8000
    // ms. After ConnectionLost the timer is already valid with a 1000 ms pause, so the first
    // failed attempt then gives 2000 ms.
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
    // An invalid timer means no failure is pending, so a later failure starts from
    // ReconnectIntervalMs again.
    m_sinceFailure.invalidate();
    return result;
}

TvykUaResult TvykUaClient::OpenSession(const TvykUaEndpoint& endpoint, QDeadlineTimer deadline) {
    UaServices::CreateSessionRequest create;
    create.Header = NextHeader(deadline);
    create.Header.AuthenticationToken = TvykUaNodeId();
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
    ++m_sessionsCreated;
    // ActivateSession reads both members, the token for its header and the policy id for its body,
    // so they are stored before it runs.
    m_authenticationToken = session.AuthenticationToken;
    m_anonymousPolicyId = session.AnonymousPolicyId;
    result = session.OffersAnonymous
                 ? ActivateSession(deadline)
                 : TvykUaResult::Bad(UaStatus::BadIdentityTokenRejected,
                                     QStringLiteral("The server offers no anonymous session "
                                                    "without security"));
    if (result.IsGood()) {
        m_sessionHeld = true;
        return result;
    }
    // A session that never became active cannot be carried over; it is closed
    // while the channel still allows it, so it does not wait for its time-out.
    if (m_channel.IsOpen()) {
        CloseSession(deadline);
    }
    ForgetSession();
    return result;
}

// The session of a lost channel is activated on the new one. When the server
// refuses it (it timed out, the server restarted), a session it may still hold
// is closed and a new one is created; when the link breaks again meanwhile, the
// session is kept for the next attempt.
TvykUaResult TvykUaClient::CarryOverSession(const TvykUaEndpoint& endpoint,
                                            QDeadlineTimer deadline) {
    const TvykUaResult activated = ActivateSession(deadline);
    if (activated.IsGood()) {
        ++m_sessionsCarriedOver;
        return activated;
    }
    if (!m_channel.IsOpen()) {
        return activated;
    }
    if (!MeansSessionGone(activated.Status)) {
        CloseSession(deadline);
    }
    ForgetSession();
    // Uses what is left of the same deadline: if 300 of 1000 ms are gone, creating the new session
    // has 700 ms.
    return OpenSession(endpoint, deadline);
}

TvykUaResult TvykUaClient::ActivateSession(QDeadlineTimer deadline) {
    QByteArray response;
    const TvykUaResult result = m_channel.Call(
        UaServices::EncodeActivateSessionRequest(NextHeader(deadline), m_anonymousPolicyId),
        deadline, &response);
    if (!result.IsGood()) {
        return result;
    }
    TvykUaBinaryReader reader(response);
    return UaServices::DecodeActivateSessionResponse(reader);
}

// Best effort: the session and its subscriptions end on the server now.
void TvykUaClient::CloseSession(QDeadlineTimer deadline) {
    QByteArray response;
    // Goes straight to the channel rather than through CallService, so a failure here starts no
    // reconnect pause. The result is dropped because the callers forget the session either way.
    m_channel.Call(UaServices::EncodeCloseSessionRequest(NextHeader(deadline)), deadline,
                   &response);
}

// Clears the local record without telling the server, so CloseSession, which needs the token, has
// to come first.
void TvykUaClient::ForgetSession() {
    m_sessionHeld = false;
    m_authenticationToken = TvykUaNodeId();
    m_anonymousPolicyId.clear();
}

void TvykUaClient::Disconnect() {
    m_wanted = false;
    const QDeadlineTimer deadline(m_settings.ServiceTimeoutMs);
    if (IsConnected()) {
        CloseSession(deadline);
    }
    ForgetSession();
    m_sessionActive = false;
    m_channel.Close(deadline);
    m_sinceFailure.invalidate();
}

// Starts the pause at the base interval: with default settings a Read right after the loss fails
// at once, and one 1000 ms later reconnects.
void TvykUaClient::ConnectionLost(TvykUaStatusCode reason) {
    if (MeansSessionGone(reason)) {
        ForgetSession();
    }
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
    // With a pause of 2000 ms and 500 ms elapsed, the call fails without touching the network and
    // reports 1500 ms.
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
    // The state of the channel, not the result, tells whether the connection is lost: an answer
    // aborted by the server is a failure too, but leaves the channel open and the session in use.
    if (!m_channel.IsOpen()) {
        ConnectionLost(result.Status);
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
    // Started after EnsureConnected, so a call that has to reconnect can use the connect and the
    // service time-out together: 1000 + 500 ms by default.
    const QDeadlineTimer deadline(m_settings.ServiceTimeoutMs);
    QByteArray response;
    read.Service =
        CallService(UaServices::EncodeReadRequest(NextHeader(deadline), 0.0, timestamps, nodes),
                    deadline, &response);
    if (read.Service.IsGood()) {
        TvykUaBinaryReader reader(response);
        read.Service = UaServices::DecodeReadResponse(reader, &read.Values);
    }
    // The decoded status can report a loss while the socket is still open, a case CallService does
    // not see.
    if (MeansSessionGone(read.Service.Status) || MeansChannelGone(read.Service.Status)) {
        ConnectionLost(read.Service.Status);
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
    // A value that cannot be encoded fails here before anything is sent, and the connection stays
    // up.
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
        // One value was sent, so exactly one status is expected. On any other count write.Status
        // keeps its BadNothingToDo default, and front() is not called on an empty vector.
        if (write.Service.IsGood() && results.size() != 1) {
            write.Service = TvykUaResult::Bad(
                UaStatus::BadUnexpectedError,
                QStringLiteral("Write answered with %1 results").arg(results.size()));
        } else if (write.Service.IsGood()) {
            write.Status = results.front();
        }
    }
    if (MeansSessionGone(write.Service.Status) || MeansChannelGone(write.Service.Status)) {
        ConnectionLost(write.Service.Status);
    }
    return write;
}
