#include "bigbag/OpcUaSettings.h"

#include "foundation/Trace.h"
#include "platform/inifile/MemIniFile.h"
#include "platform/opcua/UaWorkerClient.h"

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("BigBag");
constexpr int kMinTimeoutMs = 50;
// Longer waits would hold the one-second PLC cycle past its next tick.
constexpr int kMaxTimeoutMs = 1000;
// The cycle's read each second keeps the session alive; the session of a broken
// link is carried over to the next channel, and one that cannot be is freed on
// the PLC after this time, the time after which the line counts as offline.
constexpr double kSessionTimeoutMs = 10000;
// One connection attempt per cycle at most (on the client's worker, never
// holding the screen): a line whose link is healthy again reads within two
// cycles.
constexpr int kReconnectIntervalMs = 1000;

int Clamped(int value) {
    return std::clamp(value, kMinTimeoutMs, kMaxTimeoutMs);
}

}  // namespace

TvykBigBagOpcUaSettings TvykBigBagOpcUaSettings::Read(const MemIniFile& ini) {
    TvykBigBagOpcUaSettings settings;
    settings.Endpoint =
        ini.ReadString(kSection, QStringLiteral("OpcUaEndpoint"), kDefaultEndpoint).trimmed();
    settings.Security =
        ini.ReadString(kSection, QStringLiteral("OpcUaSecurity"), settings.Security).trimmed();
    settings.ConnectTimeoutMs = Clamped(ini.ReadInteger(
        kSection, QStringLiteral("OpcUaConnectTimeout"), settings.ConnectTimeoutMs));
    settings.ServiceTimeoutMs = Clamped(ini.ReadInteger(
        kSection, QStringLiteral("OpcUaServiceTimeout"), settings.ServiceTimeoutMs));
    return settings;
}

TvykUaClientSettings TvykBigBagOpcUaSettings::ClientSettings(const QString& url) const {
    TvykUaClientSettings client;
    client.EndpointUrl = url;
    client.ApplicationName = QStringLiteral("vykBigBagWaage OPC-Client");
    client.ConnectTimeoutMs = ConnectTimeoutMs;
    client.ServiceTimeoutMs = ServiceTimeoutMs;
    client.RequestedSessionTimeoutMs = kSessionTimeoutMs;
    client.ReconnectIntervalMs = kReconnectIntervalMs;
    client.ReconnectMaxIntervalMs = kReconnectIntervalMs;
    if (Security.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0) {
        client.Security = TvykUaSecurityMode::NoneAnonymous;
    }
    return client;
}

std::unique_ptr<IvykUaClient> vykCreateBigBagUaClient(const TvykBigBagOpcUaSettings& settings,
                                                      const QString& url) {
    TvykUaClientSettings client = settings.ClientSettings(url);
    if (client.Security == TvykUaSecurityMode::NoneAnonymous) {
        TvykTrace::Main().LogWarning(
            QStringLiteral("OPC UA connection to %1 without security (SecurityPolicy None, "
                           "anonymous session) as set in [BigBag] OpcUaSecurity")
                .arg(url));
    } else {
        TvykTrace::Main().LogError(
            QStringLiteral("OPC UA security \"%1\" of [BigBag] OpcUaSecurity is not supported; "
                           "the PLC link stays closed")
                .arg(settings.Security));
    }
    // The socket work runs on a worker: a slow or stalled PLC must not freeze
    // the screen.
    return std::make_unique<TvykUaWorkerClient>(std::move(client));
}
