/*
 * Builds node identifiers and variants and turns node identifiers into the OPC UA text form and
 * back. Parse splits off the namespace, then picks one of the factories by the kind letter;
 * ToString writes the same form from the stored kind. Each factory fills only the fields of its
 * kind and leaves the others at their defaults, which the defaulted comparison relies on, as it
 * compares every field.
 */
#include "platform/opcua/UaTypes.h"

#include <QUuid>

#include <array>

QString vykUaBuiltinTypeName(TvykUaBuiltinType type) {
    static constexpr std::array<const char*, 26> kNames{
        "Null",          "Boolean",       "SByte",           "Byte",           "Int16",
        "UInt16",        "Int32",         "UInt32",          "Int64",          "UInt64",
        "Float",         "Double",        "String",          "DateTime",       "Guid",
        "ByteString",    "XmlElement",    "NodeId",          "ExpandedNodeId", "StatusCode",
        "QualifiedName", "LocalizedText", "ExtensionObject", "DataValue",      "Variant",
        "DiagnosticInfo"};
    const auto index = static_cast<std::size_t>(type);
    // Ids from outside the table still give a usable text: 26 becomes "Type26".
    return index < kNames.size() ? QString::fromLatin1(kNames[index])
                                 : QStringLiteral("Type%1").arg(index);
}

TvykUaNodeId TvykUaNodeId::Numeric(std::uint16_t ns, std::uint32_t id) {
    TvykUaNodeId node;
    node.m_ns = ns;
    node.m_numeric = id;
    return node;
}

TvykUaNodeId TvykUaNodeId::String(std::uint16_t ns, QString id) {
    TvykUaNodeId node;
    node.m_kind = Kind::String;
    node.m_ns = ns;
    node.m_string = std::move(id);
    return node;
}

// The text is kept as given, so two spellings of one GUID, with and without braces for instance,
// compare as different nodes.
TvykUaNodeId TvykUaNodeId::Guid(std::uint16_t ns, QString guidText) {
    TvykUaNodeId node;
    node.m_kind = Kind::Guid;
    node.m_ns = ns;
    node.m_string = std::move(guidText);
    return node;
}

TvykUaNodeId TvykUaNodeId::Opaque(std::uint16_t ns, QByteArray id) {
    TvykUaNodeId node;
    node.m_kind = Kind::Opaque;
    node.m_ns = ns;
    node.m_opaque = std::move(id);
    return node;
}

std::optional<TvykUaNodeId> TvykUaNodeId::Parse(const QString& text) {
    std::uint16_t ns = 0;
    QString rest = text;
    if (rest.startsWith(QLatin1String("ns="))) {
        // Only the first semicolon ends the namespace, so later ones stay part of a string
        // identifier. In "ns=3;i=85" it is at index 4: mid(3, 1) gives "3" and the rest is "i=85".
        const qsizetype semicolon = rest.indexOf(QLatin1Char(';'));
        if (semicolon < 0) {
            return std::nullopt;
        }
        bool ok = false;
        const uint value = rest.mid(3, semicolon - 3).toUInt(&ok);
        // The index must fit 16 bits; 70000 is refused rather than cut down to 4464.
        if (!ok || value > 0xFFFF) {
            return std::nullopt;
        }
        ns = static_cast<std::uint16_t>(value);
        rest = rest.mid(semicolon + 1);
    }
    // Needs a kind letter and "=", but not an identifier: "s=" passes and gives an empty string
    // identifier, while "i=" fails later in toUInt.
    if (rest.size() < 2 || rest.at(1) != QLatin1Char('=')) {
        return std::nullopt;
    }
    const QChar kind = rest.at(0);
    const QString id = rest.mid(2);
    if (kind == QLatin1Char('i')) {
        bool ok = false;
        const uint value = id.toUInt(&ok);
        return ok ? std::optional(Numeric(ns, value)) : std::nullopt;
    }
    if (kind == QLatin1Char('s')) {
        return String(ns, id);
    }
    if (kind == QLatin1Char('g')) {
        // Serves as a check only; the node keeps the original text, not the parsed value.
        const QUuid uuid(id);
        return uuid.isNull() ? std::nullopt : std::optional(Guid(ns, id));
    }
    if (kind == QLatin1Char('b')) {
        // Strict decoding: a character outside the Base64 alphabet makes Parse fail instead of
        // being skipped. "AQI=" gives the bytes 01 02.
        auto decoded =
            QByteArray::fromBase64Encoding(id.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? std::optional(Opaque(ns, *decoded)) : std::nullopt;
    }
    return std::nullopt;
}

QString TvykUaNodeId::ToString() const {
    // Namespace 0 is left out, and Parse takes a missing prefix as 0, so the text reads back to
    // the same namespace.
    const QString prefix = m_ns == 0 ? QString() : QStringLiteral("ns=%1;").arg(m_ns);
    switch (m_kind) {
        case Kind::Numeric:
            return prefix + QStringLiteral("i=%1").arg(m_numeric);
        case Kind::String:
            return prefix + QStringLiteral("s=") + m_string;
        case Kind::Guid:
            return prefix + QStringLiteral("g=") + m_string;
        case Kind::Opaque:
            return prefix + QStringLiteral("b=") + QString::fromLatin1(m_opaque.toBase64());
    }
    return prefix;
}

int TvykUaVariant::ValueRank() const {
    if (!IsArray) {
        return -1;
    }
    // Dimensions {2, 3} give 2; an empty list or a single entry counts as a plain one-dimensional
    // array.
    return ArrayDimensions.size() > 1 ? static_cast<int>(ArrayDimensions.size()) : 1;
}

TvykUaVariant TvykUaVariant::Scalar(TvykUaBuiltinType type, QVariant value) {
    TvykUaVariant variant;
    variant.Type = type;
    variant.Value = std::move(value);
    return variant;
}

// Leaves ArrayDimensions empty, so ValueRank gives 1 until the caller fills in several dimensions.
TvykUaVariant TvykUaVariant::Array(TvykUaBuiltinType type, QVariantList elements) {
    TvykUaVariant variant;
    variant.Type = type;
    variant.IsArray = true;
    variant.Value = std::move(elements);
    return variant;
}
