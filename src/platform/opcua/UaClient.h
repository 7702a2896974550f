#pragma once

#include "platform/opcua/UaSecureChannel.h"
#include "platform/opcua/UaStatusCode.h"
#include "platform/opcua/UaTypes.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <vector>

// Security of the connection. The client speaks only SecurityPolicy None with an
// anonymous session, and only when its owner asks for it explicitly.
enum class TvykUaSecurityMode { NotSet, NoneAnonymous };

struct TvykUaClientSettings {
    QString EndpointUrl;
    QString ApplicationName = QStringLiteral("vyk OPC UA client");
    TvykUaSecurityMode Security = TvykUaSecurityMode::NotSet;
    // Bound for TCP connect, Hello, OpenSecureChannel, CreateSession and
    // ActivateSession together.
    int ConnectTimeoutMs = 1000;
    // Bound for one service call (including a channel renewal it triggers).
    int ServiceTimeoutMs = 500;
    // After a failed connect or a lost connection, calls fail at once until a
    // pause has passed; then the next call connects again. The pause starts at
    // ReconnectIntervalMs and doubles with each failed attempt up to
    // ReconnectMaxIntervalMs.
    int ReconnectIntervalMs = 1000;
    int ReconnectMaxIntervalMs = 8000;
    std::uint32_t RequestedLifetimeMs = 600000;
    // How long the server keeps the session without a request; a session whose
    // link broke is carried over to the next channel within this time.
    double RequestedSessionTimeoutMs = 60000;
};

struct TvykUaReadResult {
    TvykUaResult Service;
    // One data value per node read, in request order (empty when the service failed).
    std::vector<TvykUaDataValue> Values;
};

struct TvykUaWriteResult {
    TvykUaResult Service;
    // Status of the written value (meaningful when Service is good).
    TvykUaStatusCode Status = UaStatus::BadNothingToDo;
    bool IsGood() const { return Service.IsGood() && vykUaIsGood(Status); }
};

// What the BigBag line needs of an OPC UA client; a fake implements it in tests.
class IvykUaClient {
public:
    virtual ~IvykUaClient() = default;

    // Opens channel and session. While connected-on, a lost connection is opened
    // again by a later Read or Write.
    virtual TvykUaResult Connect() = 0;
    // Closes session and channel and stops reconnecting.
    virtual void Disconnect() = 0;
    virtual bool IsConnected() const = 0;

    virtual TvykUaReadResult Read(const std::vector<TvykUaReadValueId>& nodes,
                                  TvykUaTimestampsToReturn timestamps) = 0;
    virtual TvykUaWriteResult Write(const TvykUaNodeId& node, std::uint32_t attributeId,
                                    const TvykUaVariant& value) = 0;
};

// The opc.tcp client: one secure channel and one session, blocking calls bounded
// by the settings' time-outs. A broken link loses the channel, not the session:
// the next channel activates the same session again, and a new one is created
// only when the server refuses it, so a link that breaks often never fills the
// server's session table.
class TvykUaClient final : public IvykUaClient {
public:
    explicit TvykUaClient(TvykUaClientSettings settings, TvykUaTransportLimits limits = {});
    ~TvykUaClient() override;
    TvykUaClient(const TvykUaClient&) = delete;
    TvykUaClient& operator=(const TvykUaClient&) = delete;

    const TvykUaClientSettings& Settings() const { return m_settings; }

    TvykUaResult Connect() override;
    void Disconnect() override;
    bool IsConnected() const override { return m_sessionActive && m_channel.IsOpen(); }

    TvykUaReadResult Read(const std::vector<TvykUaReadValueId>& nodes,
                          TvykUaTimestampsToReturn timestamps) override;
    TvykUaWriteResult Write(const TvykUaNodeId& node, std::uint32_t attributeId,
                            const TvykUaVariant& value) override;

    // While connected-on and not connected: connects again once the pause after
    // the last failure has passed (what a Read or Write does first).
    TvykUaResult ReconnectIfDue() { return EnsureConnected(); }

    // Number of channel renewals so far (for diagnostics and tests).
    std::uint32_t ChannelRenewCount() const { return m_channel.RenewCount(); }
    // Sessions created, and sessions carried over to a new channel, so far.
    std::uint32_t SessionsCreated() const { return m_sessionsCreated; }
    std::uint32_t SessionsCarriedOver() const { return m_sessionsCarriedOver; }

private:
    TvykUaResult OpenSession(const TvykUaEndpoint& endpoint, QDeadlineTimer deadline);
    TvykUaResult CarryOverSession(const TvykUaEndpoint& endpoint, QDeadlineTimer deadline);
    TvykUaResult ActivateSession(QDeadlineTimer deadline);
    void CloseSession(QDeadlineTimer deadline);
    void ForgetSession();
    TvykUaResult EnsureConnected();
    TvykUaResult CallService(const QByteArray& request, QDeadlineTimer deadline,
                             QByteArray* response);
    // The channel is given up; the session too when reason says it is gone.
    void ConnectionLost(TvykUaStatusCode reason);
    UaServices::RequestHeader NextHeader(QDeadlineTimer deadline);

    TvykUaClientSettings m_settings;
    TvykUaSecureChannel m_channel;
    // The session held, also while its channel is lost (m_sessionHeld).
    TvykUaNodeId m_authenticationToken;
    QString m_anonymousPolicyId;
    bool m_sessionHeld = false;
    std::uint32_t m_sessionsCreated = 0;
    std::uint32_t m_sessionsCarriedOver = 0;
    bool m_wanted = false;
    bool m_sessionActive = false;
    QElapsedTimer m_sinceFailure;
    int m_reconnectPauseMs = 0;
    std::uint32_t m_requestHandle = 0;
};
