#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

// Value types of the OPC UA binary protocol as far as this client needs them.

// Built-in type ids of the UA Binary encoding (the low six bits of a Variant's
// encoding byte).
enum class TvykUaBuiltinType : std::uint8_t {
    Null = 0,
    Boolean = 1,
    SByte = 2,
    Byte = 3,
    Int16 = 4,
    UInt16 = 5,
    Int32 = 6,
    UInt32 = 7,
    Int64 = 8,
    UInt64 = 9,
    Float = 10,
    Double = 11,
    String = 12,
    DateTime = 13,
    Guid = 14,
    ByteString = 15,
    XmlElement = 16,
    NodeId = 17,
    ExpandedNodeId = 18,
    StatusCode = 19,
    QualifiedName = 20,
    LocalizedText = 21,
    ExtensionObject = 22,
    DataValue = 23,
    Variant = 24,
    DiagnosticInfo = 25,
};

// Name of a built-in type ("Int16"), for messages.
QString vykUaBuiltinTypeName(TvykUaBuiltinType type);

// Attribute ids used by the client.
inline constexpr std::uint32_t kUaAttributeValue = 13;

enum class TvykUaTimestampsToReturn : std::int32_t {
    Source = 0,
    Server = 1,
    Both = 2,
    Neither = 3
};

// A node identifier: numeric or string (the kinds this client sends); GUID and
// opaque identifiers that a server sends back are kept in their text form.
class TvykUaNodeId {
public:
    enum class Kind { Numeric, String, Guid, Opaque };

    TvykUaNodeId() = default;
    static TvykUaNodeId Numeric(std::uint16_t ns, std::uint32_t id);
    static TvykUaNodeId String(std::uint16_t ns, QString id);
    static TvykUaNodeId Guid(std::uint16_t ns, QString guidText);
    static TvykUaNodeId Opaque(std::uint16_t ns, QByteArray id);

    // Parses the OPC UA text form: "ns=3;s=...", "i=85", "ns=1;i=5", "ns=2;b=<base64>",
    // "ns=1;g=<guid>". Everything after "s=" is the identifier, so quotes, points
    // and brackets are kept as they stand.
    static std::optional<TvykUaNodeId> Parse(const QString& text);

    Kind IdKind() const { return m_kind; }
    std::uint16_t NamespaceIndex() const { return m_ns; }
    std::uint32_t NumericId() const { return m_numeric; }
    const QString& StringId() const { return m_string; }
    const QByteArray& OpaqueId() const { return m_opaque; }
    bool IsNull() const { return m_kind == Kind::Numeric && m_ns == 0 && m_numeric == 0; }

    QString ToString() const;
    bool operator==(const TvykUaNodeId& other) const = default;

private:
    Kind m_kind = Kind::Numeric;
    std::uint16_t m_ns = 0;
    std::uint32_t m_numeric = 0;
    QString m_string;  // string identifier or GUID text
    QByteArray m_opaque;
};

// An ExtensionObject kept undecoded: its type id and body.
struct TvykUaExtensionObject {
    TvykUaNodeId TypeId;
    std::uint8_t Encoding = 0;  // 0 no body, 1 binary body, 2 XML body
    QByteArray Body;
};

// A Variant: built-in type, scalar or one-/multi-dimensional array.
// Scalars are held as a QVariant of the matching C++ type (bool, qint8, quint8,
// qint16, quint16, qint32, quint32, qint64, quint64, float, double, QString,
// QDateTime, QUuid, QByteArray; NodeId, QualifiedName and LocalizedText as their
// text; StatusCode as quint32; ExtensionObject as TvykUaExtensionObject). Arrays
// hold a QVariantList of such scalars; an element of a Variant array is itself a
// TvykUaVariant.
struct TvykUaVariant {
    TvykUaBuiltinType Type = TvykUaBuiltinType::Null;
    bool IsArray = false;
    QList<std::int32_t> ArrayDimensions;  // only for multi-dimensional arrays
    QVariant Value;

    // -1 scalar, 1 one-dimensional array, n for n dimensions.
    int ValueRank() const;
    bool IsNull() const { return Type == TvykUaBuiltinType::Null; }

    static TvykUaVariant Scalar(TvykUaBuiltinType type, QVariant value);
    static TvykUaVariant Array(TvykUaBuiltinType type, QVariantList elements);
};

using TvykUaStatusCode = std::uint32_t;

// Severity bits 00: good; 01: uncertain; 10/11: bad.
inline bool vykUaIsGood(TvykUaStatusCode code) {
    return (code & 0xC0000000u) == 0;
}

struct TvykUaDataValue {
    std::optional<TvykUaVariant> Value;
    TvykUaStatusCode Status = 0;
    QDateTime SourceTimestamp;
    QDateTime ServerTimestamp;
};

struct TvykUaReadValueId {
    TvykUaNodeId NodeId;
    std::uint32_t AttributeId = kUaAttributeValue;
};

Q_DECLARE_METATYPE(TvykUaExtensionObject)
Q_DECLARE_METATYPE(TvykUaVariant)
