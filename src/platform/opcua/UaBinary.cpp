/*
 * Converts OPC UA built-in values to and from their binary wire form. The writer appends to one
 * growing buffer, and its composite writers are built from the primitive ones: WriteDataValue puts
 * a mask byte in front of WriteVariant, which encodes elements through WriteScalar. The reader
 * moves a single position over a borrowed byte view, and Take is where bytes are checked and
 * consumed. ReadVariantAt, ReadDataValueAt, ReadScalar and SkipDiagnosticInfoAt can call one
 * another, so they pass a depth along. The viewed bytes must outlive the reader.
 */
#include "platform/opcua/UaBinary.h"

#include <QtEndian>

#include <bit>
#include <cstring>
#include <limits>

namespace {

// 100 ns ticks between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kEpochOffsetMs = 11644473600000LL;
// One millisecond holds 10000 ticks of 100 ns. The epoch offset above is in milliseconds, so it is
// added before scaling up to ticks and subtracted after scaling down.
constexpr std::int64_t kTicksPerMs = 10000;
// Nesting of Variants, DataValues and DiagnosticInfos accepted from a peer.
constexpr int kMaxDepth = 8;

// The low six bits choose the layout of the identifier. The two flags share the same byte and
// announce fields that follow the identifier in an ExpandedNodeId.
enum NodeIdEncoding : std::uint8_t {
    kTwoByte = 0x00,
    kFourByte = 0x01,
    kNumeric = 0x02,
    kString = 0x03,
    kGuid = 0x04,
    kByteString = 0x05,
    kNamespaceUriFlag = 0x80,
    kServerIndexFlag = 0x40,
};

// Bits of the leading DataValue byte; a field is on the wire only when its bit is set. The fields
// do not follow in bit order, see ReadDataValueAt.
enum DataValueMask : std::uint8_t {
    kHasValue = 0x01,
    kHasStatus = 0x02,
    kHasSourceTimestamp = 0x04,
    kHasServerTimestamp = 0x08,
    kHasSourcePicoseconds = 0x10,
    kHasServerPicoseconds = 0x20,
};

// A Variant starts with one byte: bits 0 to 5 hold the built-in type, bit 6 announces dimensions
// and bit 7 an array.
constexpr std::uint8_t kVariantArrayFlag = 0x80;
constexpr std::uint8_t kVariantDimensionsFlag = 0x40;
constexpr std::uint8_t kVariantTypeMask = 0x3F;

QString TypeError(TvykUaBuiltinType type) {
    return QStringLiteral("The data type %1 cannot be written").arg(vykUaBuiltinTypeName(type));
}

}  // namespace

// ---------------------------------------------------------------------------
// Writer

template <typename T>
void TvykUaBinaryWriter::WriteLittleEndian(T value) {
    // The value is put into wire order first and then copied byte by byte, so the result is the
    // same on any host: the 16-bit value 0x1234 is appended as 34 12.
    const T little = qToLittleEndian(value);
    m_data.append(reinterpret_cast<const char*>(&little), sizeof(T));
}

void TvykUaBinaryWriter::WriteUInt8(std::uint8_t value) {
    m_data.append(static_cast<char>(value));
}

// The bit pattern is sent as an integer so that it gets the same byte order handling: 1.0f is
// 0x3F800000 and goes out as 00 00 80 3F.
void TvykUaBinaryWriter::WriteFloat(float value) {
    WriteUInt32(std::bit_cast<std::uint32_t>(value));
}

void TvykUaBinaryWriter::WriteDouble(double value) {
    WriteUInt64(std::bit_cast<std::uint64_t>(value));
}

void TvykUaBinaryWriter::WriteString(const QString& value) {
    if (value.isNull()) {
        WriteInt32(-1);
        return;
    }
    // The length prefix must count UTF-8 bytes rather than characters, hence the conversion first:
    // a single "é" is written with length 2. An empty but non-null string gets length 0.
    WriteByteString(value.toUtf8());
}

// A null array is written with length 0, like an empty one. The null form, length -1, comes from
// WriteNullByteString.
void TvykUaBinaryWriter::WriteByteString(const QByteArray& value) {
    WriteInt32(static_cast<std::int32_t>(value.size()));
    m_data.append(value);
}

void TvykUaBinaryWriter::WriteDateTime(const QDateTime& value) {
    // An invalid time becomes 0 ticks, which ReadDateTime turns back into an invalid QDateTime.
    if (!value.isValid()) {
        WriteInt64(0);
        return;
    }
    // For 1970-01-01 UTC the milliseconds are 0, so the result is 11644473600000 * 10000 =
    // 116444736000000000 ticks.
    WriteInt64((value.toMSecsSinceEpoch() + kEpochOffsetMs) * kTicksPerMs);
}

// The first three fields are little-endian numbers, but the last eight bytes are copied in their
// stored order. ReadGuid mirrors this split.
void TvykUaBinaryWriter::WriteGuid(const QUuid& value) {
    WriteUInt32(value.data1);
    WriteUInt16(value.data2);
    WriteUInt16(value.data3);
    m_data.append(reinterpret_cast<const char*>(value.data4), 8);
}

void TvykUaBinaryWriter::WriteNodeId(const TvykUaNodeId& value) {
    switch (value.IdKind()) {
        case TvykUaNodeId::Kind::Numeric:
            // Picks the shortest form that fits, so the tests must run from narrow to wide.
            // Namespace 0 with id 85 gives 00 55. Namespace 2 with id 300 gives 01 02 2C 01. The
            // two-byte form has no room for a namespace, so namespace 1 with id 5 already needs
            // the four-byte form.
            if (value.NamespaceIndex() == 0 && value.NumericId() <= 0xFF) {
                WriteUInt8(kTwoByte);
                WriteUInt8(static_cast<std::uint8_t>(value.NumericId()));
            } else if (value.NamespaceIndex() <= 0xFF && value.NumericId() <= 0xFFFF) {
                WriteUInt8(kFourByte);
                WriteUInt8(static_cast<std::uint8_t>(value.NamespaceIndex()));
                WriteUInt16(static_cast<std::uint16_t>(value.NumericId()));
            } else {
                WriteUInt8(kNumeric);
                WriteUInt16(value.NamespaceIndex());
                WriteUInt32(value.NumericId());
            }
            return;
        case TvykUaNodeId::Kind::String:
            WriteUInt8(kString);
            WriteUInt16(value.NamespaceIndex());
            WriteString(value.StringId());
            return;
        case TvykUaNodeId::Kind::Guid:
            WriteUInt8(kGuid);
            WriteUInt16(value.NamespaceIndex());
            // Guid identifiers are kept as text in the node id, so the text is parsed here to get
            // the 16 wire bytes.
            WriteGuid(QUuid(value.StringId()));
            return;
        case TvykUaNodeId::Kind::Opaque:
            WriteUInt8(kByteString);
            WriteUInt16(value.NamespaceIndex());
            WriteByteString(value.OpaqueId());
            return;
    }
}

void TvykUaBinaryWriter::WriteNullExtensionObject() {
    WriteNodeId(TvykUaNodeId());
    WriteUInt8(0);
}

void TvykUaBinaryWriter::WriteExtensionObject(const TvykUaExtensionObject& value) {
    WriteNodeId(value.TypeId);
    WriteUInt8(value.Encoding);
    // Encoding 0 means that no body follows, so not even a length may be written. Otherwise the
    // body goes out as length-prefixed bytes, whatever its format.
    if (value.Encoding != 0) {
        WriteByteString(value.Body);
    }
}

void TvykUaBinaryWriter::WriteQualifiedName(std::uint16_t ns, const QString& name) {
    WriteUInt16(ns);
    WriteString(name);
}

// Writes one bare element without a type byte; WriteVariant has already written that once for the
// whole scalar or array. The type argument, not the type stored in the QVariant, decides how many
// bytes go out.
bool TvykUaBinaryWriter::WriteScalar(TvykUaBuiltinType type, const QVariant& value,
                                     QString* error) {
    using T = TvykUaBuiltinType;
    switch (type) {
        case T::Boolean:
            WriteBoolean(value.toBool());
            return true;
        case T::SByte:
            WriteInt8(static_cast<std::int8_t>(value.toInt()));
            return true;
        case T::Byte:
            WriteUInt8(static_cast<std::uint8_t>(value.toUInt()));
            return true;
        case T::Int16:
            WriteInt16(static_cast<std::int16_t>(value.toInt()));
            return true;
        case T::UInt16:
            WriteUInt16(static_cast<std::uint16_t>(value.toUInt()));
            return true;
        case T::Int32:
            WriteInt32(value.toInt());
            return true;
        case T::UInt32:
        case T::StatusCode:
            WriteUInt32(value.toUInt());
            return true;
        case T::Int64:
            WriteInt64(value.toLongLong());
            return true;
        case T::UInt64:
            WriteUInt64(value.toULongLong());
            return true;
        case T::Float:
            WriteFloat(value.toFloat());
            return true;
        case T::Double:
            WriteDouble(value.toDouble());
            return true;
        case T::String:
        case T::XmlElement:
            WriteString(value.toString());
            return true;
        case T::DateTime:
            WriteDateTime(value.toDateTime());
            return true;
        case T::Guid:
            WriteGuid(value.toUuid());
            return true;
        case T::ByteString:
            WriteByteString(value.toByteArray());
            return true;
        // Types without a case, such as NodeId or ExtensionObject, end here with nothing appended
        // for the element, although ReadScalar can read them.
        default:
            if (error != nullptr) {
                *error = TypeError(type);
            }
            return false;
    }
}

// Writes the type byte, then one element or a counted array, then the dimensions. When an element
// is refused, the bytes appended so far stay in the buffer; nothing is rolled back.
bool TvykUaBinaryWriter::WriteVariant(const TvykUaVariant& value, QString* error) {
    const auto typeBits = static_cast<std::uint8_t>(value.Type);
    if (value.Type == TvykUaBuiltinType::Null) {
        WriteUInt8(0);
        return true;
    }
    if (!value.IsArray) {
        WriteUInt8(typeBits);
        return WriteScalar(value.Type, value.Value, error);
    }
    const QVariantList elements = value.Value.toList();
    // A single dimension would only repeat the element count, so dimensions are sent from two
    // upwards.
    const bool multi = value.ArrayDimensions.size() > 1;
    // With Int32, type id 6, a flat array starts with 0x86 and a matrix with 0xC6.
    WriteUInt8(typeBits | kVariantArrayFlag | (multi ? kVariantDimensionsFlag : 0));
    WriteInt32(static_cast<std::int32_t>(elements.size()));
    for (const QVariant& element : elements) {
        if (!WriteScalar(value.Type, element, error)) {
            return false;
        }
    }
    if (multi) {
        WriteInt32(static_cast<std::int32_t>(value.ArrayDimensions.size()));
        for (std::int32_t dimension : value.ArrayDimensions) {
            WriteInt32(dimension);
        }
    }
    return true;
}

bool TvykUaBinaryWriter::WriteDataValue(const TvykUaVariant& value, QString* error) {
    WriteUInt8(kHasValue);
    return WriteVariant(value, error);
}

// ---------------------------------------------------------------------------
// Reader

void TvykUaBinaryReader::Fail(const QString& reason) {
    // Only the first reason is kept, since later ones are mostly consequences of it. Ok() is
    // derived from this text, so a reason must not be empty or the failure would go unnoticed.
    if (m_error.isEmpty()) {
        m_error = reason;
    }
    // Jumping to the end leaves Remaining() at 0.
    m_pos = m_data.size();
}

// On success, points bytes at the current position and moves past count bytes. On failure, bytes
// is left untouched, so callers must look at the result before using it.
bool TvykUaBinaryReader::Take(qsizetype count, const char** bytes) {
    if (!Ok()) {
        return false;
    }
    if (count < 0 || count > Remaining()) {
        // The message is built before Fail moves the position, so it names the byte where the read
        // began.
        Fail(QStringLiteral("Message truncated at byte %1 (need %2, have %3)")
                 .arg(m_pos)
                 .arg(count)
                 .arg(Remaining()));
        return false;
    }
    *bytes = m_data.data() + m_pos;
    m_pos += count;
    return true;
}

template <typename T>
T TvykUaBinaryReader::ReadLittleEndian() {
    const char* bytes = nullptr;
    if (!Take(sizeof(T), &bytes)) {
        return T{};
    }
    return qFromLittleEndian<T>(bytes);
}

std::uint8_t TvykUaBinaryReader::ReadUInt8() {
    const char* bytes = nullptr;
    return Take(1, &bytes) ? static_cast<std::uint8_t>(*bytes) : 0;
}

float TvykUaBinaryReader::ReadFloat() {
    return std::bit_cast<float>(ReadUInt32());
}

double TvykUaBinaryReader::ReadDouble() {
    return std::bit_cast<double>(ReadUInt64());
}

// Copies the bytes out of the view, so the result does not depend on the lifetime of the message.
// A failed read gives a null array.
QByteArray TvykUaBinaryReader::ReadBytes(qsizetype count) {
    const char* bytes = nullptr;
    return Take(count, &bytes) ? QByteArray(bytes, count) : QByteArray();
}

QByteArray TvykUaBinaryReader::ReadByteString() {
    const std::int32_t length = ReadInt32();
    // Both the null marker and a failed length read give a null array; callers that need to tell
    // them apart check Ok().
    if (length == -1 || !Ok()) {
        return QByteArray();
    }
    if (length < -1) {
        // The four length bytes are already consumed, so stepping back by 4 reports where the
        // length field starts.
        Fail(QStringLiteral("Invalid length %1 at byte %2").arg(length).arg(m_pos - 4));
        return QByteArray();
    }
    if (length == 0) {
        // Returns an empty array that is not null, because ReadString uses isNull() to tell a null
        // string from an empty one.
        return QByteArray("");
    }
    return ReadBytes(length);
}

QString TvykUaBinaryReader::ReadString() {
    const QByteArray bytes = ReadByteString();
    if (bytes.isNull()) {
        return QString();
    }
    return bytes.isEmpty() ? QStringLiteral("") : QString::fromUtf8(bytes);
}

QDateTime TvykUaBinaryReader::ReadDateTime() {
    const std::int64_t ticks = ReadInt64();
    // Zero and the largest value are the limits that OPC UA uses for "no time". They and negative
    // counts give an invalid QDateTime.
    if (ticks <= 0 || ticks == std::numeric_limits<std::int64_t>::max()) {
        return QDateTime();
    }
    // The division drops anything finer than a millisecond: 15000 ticks count as 1 ms.
    return QDateTime::fromMSecsSinceEpoch(ticks / kTicksPerMs - kEpochOffsetMs, Qt::UTC);
}

QUuid TvykUaBinaryReader::ReadGuid() {
    const std::uint32_t data1 = ReadUInt32();
    const std::uint16_t data2 = ReadUInt16();
    const std::uint16_t data3 = ReadUInt16();
    const QByteArray data4 = ReadBytes(8);
    // After a failed read data4 is empty, so this check must come before its eight bytes are
    // indexed.
    if (!Ok()) {
        return QUuid();
    }
    const auto* b = reinterpret_cast<const uchar*>(data4.constData());
    return QUuid(data1, data2, data3, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}

TvykUaNodeId TvykUaBinaryReader::ReadNodeId() {
    // Drops the two ExpandedNodeId flags, which lets ReadExpandedNodeId reuse this method for the
    // identifier part.
    const std::uint8_t encoding = ReadUInt8() & 0x3F;
    switch (encoding) {
        case kTwoByte:
            return TvykUaNodeId::Numeric(0, ReadUInt8());
        case kFourByte: {
            // The namespace is read into a local first because C++ does not fix the order in which
            // function arguments are evaluated, and the namespace precedes the id on the wire. The
            // cases below do the same.
            const std::uint8_t ns = ReadUInt8();
            return TvykUaNodeId::Numeric(ns, ReadUInt16());
        }
        case kNumeric: {
            const std::uint16_t ns = ReadUInt16();
            return TvykUaNodeId::Numeric(ns, ReadUInt32());
        }
        case kString: {
            const std::uint16_t ns = ReadUInt16();
            return TvykUaNodeId::String(ns, ReadString());
        }
        case kGuid: {
            const std::uint16_t ns = ReadUInt16();
            // The text form without braces is what WriteNodeId later parses back into a QUuid.
            return TvykUaNodeId::Guid(ns, ReadGuid().toString(QUuid::WithoutBraces));
        }
        case kByteString: {
            const std::uint16_t ns = ReadUInt16();
            return TvykUaNodeId::Opaque(ns, ReadByteString());
        }
        default:
            Fail(QStringLiteral("Invalid NodeId encoding 0x%1")
                     .arg(encoding, 2, 16, QLatin1Char('0')));
            return TvykUaNodeId();
    }
}

QString TvykUaBinaryReader::ReadExpandedNodeId() {
    // Peeks at the encoding byte without consuming it, since ReadNodeId reads the same byte and
    // discards the flags. The bounds test is needed because this access bypasses Take.
    const std::uint8_t flags =
        Ok() && Remaining() > 0 ? static_cast<std::uint8_t>(m_data[m_pos]) : 0;
    const TvykUaNodeId node = ReadNodeId();
    QString text = node.ToString();
    // On the wire the URI and then the server index follow the identifier, but in the text they
    // come before it. Each is read in wire order and put in front, giving "svr=1;nsu=uri;" and
    // then the node id.
    if ((flags & kNamespaceUriFlag) != 0) {
        text = QStringLiteral("nsu=") + ReadString() + QLatin1Char(';') + text;
    }
    if ((flags & kServerIndexFlag) != 0) {
        text = QStringLiteral("svr=%1;").arg(ReadUInt32()) + text;
    }
    return text;
}

QString TvykUaBinaryReader::ReadQualifiedName() {
    const std::uint16_t ns = ReadUInt16();
    const QString name = ReadString();
    // Namespace 2 with name Speed gives "2:Speed"; names in namespace 0 get no prefix.
    return ns == 0 ? name : QStringLiteral("%1:%2").arg(ns).arg(name);
}

QString TvykUaBinaryReader::ReadLocalizedText() {
    const std::uint8_t mask = ReadUInt8();
    // Bit 0x01 announces a locale and bit 0x02 the text. The locale is not returned, but it must
    // still be consumed to reach the text.
    if ((mask & 0x01) != 0) {
        ReadString();  // locale
    }
    return (mask & 0x02) != 0 ? ReadString() : QString();
}

TvykUaExtensionObject TvykUaBinaryReader::ReadExtensionObject() {
    TvykUaExtensionObject object;
    object.TypeId = ReadNodeId();
    object.Encoding = ReadUInt8();
    // Only 0 (no body), 1 (binary body) and 2 (XML body) are accepted. The body is returned as raw
    // bytes and is not decoded here.
    if (object.Encoding > 2) {
        Fail(QStringLiteral("Invalid ExtensionObject encoding %1").arg(object.Encoding));
        return object;
    }
    if (object.Encoding != 0) {
        object.Body = ReadByteString();
    }
    return object;
}

// Reads one element without a type byte. The depth is that of the enclosing Variant, and the
// nesting types pass on depth + 1.
QVariant TvykUaBinaryReader::ReadScalar(TvykUaBuiltinType type, int depth) {
    using T = TvykUaBuiltinType;
    switch (type) {
        case T::Boolean:
            return QVariant(ReadBoolean());
        case T::SByte:
            return QVariant::fromValue<qint8>(ReadInt8());
        case T::Byte:
            return QVariant::fromValue<quint8>(ReadUInt8());
        case T::Int16:
            return QVariant::fromValue<qint16>(ReadInt16());
        case T::UInt16:
            return QVariant::fromValue<quint16>(ReadUInt16());
        case T::Int32:
            return QVariant::fromValue<qint32>(ReadInt32());
        case T::UInt32:
        case T::StatusCode:
            return QVariant::fromValue<quint32>(ReadUInt32());
        case T::Int64:
            return QVariant::fromValue<qint64>(ReadInt64());
        case T::UInt64:
            return QVariant::fromValue<quint64>(ReadUInt64());
        case T::Float:
            return QVariant(ReadFloat());
        case T::Double:
            return QVariant(ReadDouble());
        case T::String:
        case T::XmlElement:
            return QVariant(ReadString());
        case T::DateTime:
            return QVariant(ReadDateTime());
        case T::Guid:
            return QVariant(ReadGuid());
        case T::ByteString:
            return QVariant(ReadByteString());
        case T::NodeId:
            return QVariant(ReadNodeId().ToString());
        case T::ExpandedNodeId:
            return QVariant(ReadExpandedNodeId());
        case T::QualifiedName:
            return QVariant(ReadQualifiedName());
        case T::LocalizedText:
            return QVariant(ReadLocalizedText());
        case T::ExtensionObject:
            return QVariant::fromValue(ReadExtensionObject());
        case T::DataValue: {
            // Only the inner value is kept; its status and timestamps are read and dropped. A
            // DataValue without a value gives an invalid QVariant.
            const TvykUaDataValue inner = ReadDataValueAt(depth + 1);
            return inner.Value ? QVariant::fromValue(*inner.Value) : QVariant();
        }
        case T::Variant:
            return QVariant::fromValue(ReadVariantAt(depth + 1));
        case T::DiagnosticInfo:
            SkipDiagnosticInfoAt(depth + 1);
            return QVariant();
        case T::Null:
            return QVariant();
    }
    // Reached only for a type that no case names; ReadVariantAt has already refused ids above
    // DiagnosticInfo.
    Fail(QStringLiteral("Invalid built-in type %1").arg(static_cast<int>(type)));
    return QVariant();
}

TvykUaVariant TvykUaBinaryReader::ReadVariant() {
    return ReadVariantAt(0);
}

TvykUaVariant TvykUaBinaryReader::ReadVariantAt(int depth) {
    TvykUaVariant variant;
    // The check comes before any byte is read, which bounds the recursion for chains of nested
    // Variants. Depths 0 to 8 pass and 9 fails.
    if (depth > kMaxDepth) {
        Fail(QStringLiteral("Variant nested too deeply"));
        return variant;
    }
    const std::uint8_t mask = ReadUInt8();
    const std::uint8_t typeId = mask & kVariantTypeMask;
    if (typeId > static_cast<std::uint8_t>(TvykUaBuiltinType::DiagnosticInfo)) {
        Fail(QStringLiteral("Invalid Variant type %1").arg(typeId));
        return variant;
    }
    variant.Type = static_cast<TvykUaBuiltinType>(typeId);
    if ((mask & kVariantArrayFlag) == 0) {
        variant.Value = ReadScalar(variant.Type, depth);
        return variant;
    }
    variant.IsArray = true;
    const std::int32_t count = ReadArrayLength();
    QVariantList elements;
    // ReadArrayLength gives no negative count and none above the bytes remaining, so a huge
    // claimed length is refused before this reserve.
    elements.reserve(count);
    for (std::int32_t i = 0; i < count && Ok(); ++i) {
        elements.append(ReadScalar(variant.Type, depth));
    }
    variant.Value = elements;
    if ((mask & kVariantDimensionsFlag) != 0) {
        // Each dimension is an Int32, so the length is checked against 4 bytes per entry.
        const std::int32_t dimensions = ReadArrayLength(4);
        // The product is only compared with count: held at count + 1 once it
        // passes count, each step stays below 2^62 and cannot overflow.
        qint64 product = 1;
        for (std::int32_t i = 0; i < dimensions && Ok(); ++i) {
            const std::int32_t length = ReadInt32();
            variant.ArrayDimensions.append(length);
            // With count 6, dimensions 2 and 3 give 2, then 6, and match. Dimensions 4 and 3 give
            // 4, then min(12, 7) = 7, and fail. A negative length sets -1, which stays to the end
            // and can never equal count.
            product = length < 0 || product < 0
                          ? -1
                          : std::min<qint64>(product * length, qint64{count} + 1);
        }
        // A null or empty dimension list is accepted and leaves a plain array.
        if (Ok() && dimensions > 0 && product != count) {
            Fail(QStringLiteral("Array dimensions do not match %1 elements").arg(count));
        }
    }
    return variant;
}

TvykUaDataValue TvykUaBinaryReader::ReadDataValue() {
    return ReadDataValueAt(0);
}

TvykUaDataValue TvykUaBinaryReader::ReadDataValueAt(int depth) {
    TvykUaDataValue value;
    const std::uint8_t mask = ReadUInt8();
    if ((mask & kHasValue) != 0) {
        // There is no depth check here: a DataValue nests only through its Variant, which makes
        // the check. Each DataValue inside a Variant therefore uses up two levels.
        value.Value = ReadVariantAt(depth + 1);
    }
    if ((mask & kHasStatus) != 0) {
        value.Status = ReadUInt32();
    }
    if ((mask & kHasSourceTimestamp) != 0) {
        value.SourceTimestamp = ReadDateTime();
    }
    // Source picoseconds come right after the source timestamp, ahead of the server timestamp,
    // although their bit is higher. They are read only to keep the position right, and the same
    // goes for the server picoseconds.
    if ((mask & kHasSourcePicoseconds) != 0) {
        ReadUInt16();
    }
    if ((mask & kHasServerTimestamp) != 0) {
        value.ServerTimestamp = ReadDateTime();
    }
    if ((mask & kHasServerPicoseconds) != 0) {
        ReadUInt16();
    }
    return value;
}

void TvykUaBinaryReader::SkipDiagnosticInfo() {
    SkipDiagnosticInfoAt(0);
}

// Consumes a DiagnosticInfo without keeping anything, so that the fields after it can be read. A
// set mask bit means that the field is present.
void TvykUaBinaryReader::SkipDiagnosticInfoAt(int depth) {
    if (depth > kMaxDepth) {
        Fail(QStringLiteral("DiagnosticInfo nested too deeply"));
        return;
    }
    const std::uint8_t mask = ReadUInt8();
    // SymbolicId, NamespaceUri, Locale and LocalizedText are Int32 indexes.
    for (std::uint8_t bit : {0x01, 0x02, 0x08, 0x04}) {
        if ((mask & bit) != 0) {
            ReadInt32();
        }
    }
    // After the indexes come the additional text, the inner status code and finally a nested
    // DiagnosticInfo, which must be skipped in this order.
    if ((mask & 0x10) != 0) {
        ReadString();
    }
    if ((mask & 0x20) != 0) {
        ReadUInt32();
    }
    if ((mask & 0x40) != 0) {
        SkipDiagnosticInfoAt(depth + 1);
    }
}

std::int32_t TvykUaBinaryReader::ReadArrayLength(qsizetype minElementSize) {
    const std::int32_t length = ReadInt32();
    if (!Ok() || length == -1) {
        return 0;
    }
    // The length is widened before the multiplication. With 4 bytes per element and 39 bytes left,
    // a length of 10 needs 40 and is refused, while 9 passes.
    if (length < -1 || static_cast<qsizetype>(length) * minElementSize > Remaining()) {
        Fail(QStringLiteral("Invalid array length %1 at byte %2").arg(length).arg(m_pos - 4));
        return 0;
    }
    return length;
}

// The header's inline readers and writers use these; other translation units
// must find them even when this one inlined every use of its own.
template void TvykUaBinaryWriter::WriteLittleEndian<std::uint16_t>(std::uint16_t);
template void TvykUaBinaryWriter::WriteLittleEndian<std::int16_t>(std::int16_t);
template void TvykUaBinaryWriter::WriteLittleEndian<std::uint32_t>(std::uint32_t);
template void TvykUaBinaryWriter::WriteLittleEndian<std::int32_t>(std::int32_t);
template void TvykUaBinaryWriter::WriteLittleEndian<std::uint64_t>(std::uint64_t);
template void TvykUaBinaryWriter::WriteLittleEndian<std::int64_t>(std::int64_t);
// The readers are told apart only by their return type, so each one names it explicitly. The 8-bit
// reads go through ReadUInt8 and need no entry.
template std::uint16_t TvykUaBinaryReader::ReadLittleEndian<std::uint16_t>();
template std::int16_t TvykUaBinaryReader::ReadLittleEndian<std::int16_t>();
template std::uint32_t TvykUaBinaryReader::ReadLittleEndian<std::uint32_t>();
template std::int32_t TvykUaBinaryReader::ReadLittleEndian<std::int32_t>();
template std::uint64_t TvykUaBinaryReader::ReadLittleEndian<std::uint64_t>();
template std::int64_t TvykUaBinaryReader::ReadLittleEndian<std::int64_t>();
