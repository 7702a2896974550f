#pragma once

#include "platform/opcua/UaClient.h"

#include <QString>

#include <memory>

class MemIniFile;

// The PLC link's settings, keys of the ini file's section "BigBag":
//   OpcUaEndpoint        the PLC's address, default "opc.tcp://127.0.0.1:4840"
//   OpcUaSecurity        "None" (default): no signing, no encryption, anonymous
//                        session - what the PLC speaks; nothing else is offered
//   OpcUaConnectTimeout  ms for connecting, default 1000
//   OpcUaServiceTimeout  ms for one read or write, default 500
struct TvykBigBagOpcUaSettings {
    static inline const QString kDefaultEndpoint = QStringLiteral("opc.tcp://127.0.0.1:4840");

    QString Endpoint = kDefaultEndpoint;
    QString Security = QStringLiteral("None");
    int ConnectTimeoutMs = 1000;
    int ServiceTimeoutMs = 500;

    static TvykBigBagOpcUaSettings Read(const MemIniFile& ini);

    // Client settings for the endpoint url (the component's Url). Security None
    // is selected only when the setting says so, and then a warning goes to the
    // trace.
    TvykUaClientSettings ClientSettings(const QString& url) const;
};

// The OPC UA client of the BigBag component.
std::unique_ptr<IvykUaClient> vykCreateBigBagUaClient(const TvykBigBagOpcUaSettings& settings,
                                                      const QString& url);
