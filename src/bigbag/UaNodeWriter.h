#pragma once

#include "bigbag/BigBagLog.h"
#include "platform/opcua/UaClient.h"

#include <QString>
#include <QVariant>

#include <optional>

// Writes single PLC variables. Each write first reads the variable to learn its
// data type and sends the value with exactly that type.
class TvykUaNodeWriter {
public:
    static inline const QString kNotSupported =
        QStringLiteral("This data type is not supported in this example program");

    TvykUaNodeWriter(IvykUaClient& client, TvykBigBagLog log)
        : m_client(client), m_log(std::move(log)) {}

    // Writes only while active (the BigBag component is switched on).
    void SetActive(bool active) { m_active = active; }
    bool Active() const { return m_active; }

    // Writes one variable; true only when the PLC accepted the value. The value
    // keeps its type (bool, integer, double, text, date-time, bytes, list); text
    // is converted as StrToUaVariant describes.
    bool WriteNodeValue(const QString& nodeId, const QVariant& value);

    // Turns a value into an OPC UA value of the given built-in type and value
    // rank. Text is trimmed; text beginning with "[" is an array "[a|b|c]"; numbers
    // in text use "." as decimal point; a Boolean takes "-1"/"0", any integer
    // (non-zero is true) or "True"/"False". Refuses ByteString arrays, arrays of
    // more than one dimension, ExtensionObjects and the other structured types
    // with kNotSupported; other failures say what did not fit.
    static std::optional<TvykUaVariant> StrToUaVariant(const QVariant& value,
                                                       TvykUaBuiltinType type, int valueRank,
                                                       QString* error);

private:
    void Log(TvykLogType kind, const QString& text) const;

    IvykUaClient& m_client;
    TvykBigBagLog m_log;
    bool m_active = false;
};
