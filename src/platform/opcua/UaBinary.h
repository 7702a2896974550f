#pragma once

#include "platform/opcua/UaTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cstdint>

// UA Binary encoding: little-endian numbers, length-prefixed UTF-8 strings,
// DateTime as 100 ns ticks since 1601-01-01 UTC.

class TvykUaBinaryWriter {
public:
    const QByteArray& Data() const { return m_data; }
    QByteArray TakeData() { return std::move(m_data); }

    void WriteBoolean(bool value) { WriteUInt8(value ? 1 : 0); }
    void WriteUInt8(std::uint8_t value);
    void WriteInt8(std::int8_t value) { WriteUInt8(static_cast<std::uint8_t>(value)); }
    void WriteUInt16(std::uint16_t value) { WriteLittleEndian(value); }
    void WriteInt16(std::int16_t value) { WriteLittleEndian(value); }
    void WriteUInt32(std::uint32_t value) { WriteLittleEndian(value); }
    void WriteInt32(std::int32_t value) { WriteLittleEndian(value); }
    void WriteUInt64(std::uint64_t value) { WriteLittleEndian(value); }
    void WriteInt64(std::int64_t value) { WriteLittleEndian(value); }
    void WriteFloat(float value);
    void WriteDouble(double value);
    // A null QString is written as the null string (length -1).
    void WriteString(const QString& value);
    void WriteByteString(const QByteArray& value);
    void WriteNullByteString() { WriteInt32(-1); }
    void WriteDateTime(const QDateTime& value);
    void WriteGuid(const QUuid& value);
    void WriteNodeId(const TvykUaNodeId& value);
    // The empty ExtensionObject (null type id, no body).
    void WriteNullExtensionObject();
    void WriteExtensionObject(const TvykUaExtensionObject& value);
    void WriteQualifiedName(std::uint16_t ns, const QString& name);
    // Returns false with a reason when the value cannot be encoded as its type
    // (for example a built-in type that this client does not write).
    bool WriteVariant(const TvykUaVariant& value, QString* error);
    // A DataValue carrying only a value (no status, no timestamps).
    bool WriteDataValue(const TvykUaVariant& value, QString* error);
    void WriteRaw(QByteArrayView bytes) { m_data.append(bytes); }

private:
    template <typename T>
    void WriteLittleEndian(T value);
    bool WriteScalar(TvykUaBuiltinType type, const QVariant& value, QString* error);

    QByteArray m_data;
};

// Reads UA Binary data. Every read checks the remaining length; the first
// failure is kept (Ok() turns false, Error() says why) and all later reads give
// default values, so a decoder reads a whole structure and checks once.
class TvykUaBinaryReader {
public:
    explicit TvykUaBinaryReader(QByteArrayView data) : m_data(data) {}

    bool Ok() const { return m_error.isEmpty(); }
    const QString& Error() const { return m_error; }
    void Fail(const QString& reason);
    qsizetype Position() const { return m_pos; }
    qsizetype Remaining() const { return m_data.size() - m_pos; }

    bool ReadBoolean() { return ReadUInt8() != 0; }
    std::uint8_t ReadUInt8();
    std::int8_t ReadInt8() { return static_cast<std::int8_t>(ReadUInt8()); }
    std::uint16_t ReadUInt16() { return ReadLittleEndian<std::uint16_t>(); }
    std::int16_t ReadInt16() { return ReadLittleEndian<std::int16_t>(); }
    std::uint32_t ReadUInt32() { return ReadLittleEndian<std::uint32_t>(); }
    std::int32_t ReadInt32() { return ReadLittleEndian<std::int32_t>(); }
    std::uint64_t ReadUInt64() { return ReadLittleEndian<std::uint64_t>(); }
    std::int64_t ReadInt64() { return ReadLittleEndian<std::int64_t>(); }
    float ReadFloat();
    double ReadDouble();
    QString ReadString();
    QByteArray ReadByteString();
    QDateTime ReadDateTime();
    QUuid ReadGuid();
    TvykUaNodeId ReadNodeId();
    // The ExpandedNodeId in text form (namespace URI and server index included).
    QString ReadExpandedNodeId();
    QString ReadQualifiedName();
    QString ReadLocalizedText();
    TvykUaExtensionObject ReadExtensionObject();
    TvykUaVariant ReadVariant();
    TvykUaDataValue ReadDataValue();
    void SkipDiagnosticInfo();
    QByteArray ReadBytes(qsizetype count);

    // Length of an array whose elements take at least minElementSize bytes each;
    // -1 (null array) gives 0. A length that the remaining data cannot hold fails.
    std::int32_t ReadArrayLength(qsizetype minElementSize = 1);

private:
    template <typename T>
    T ReadLittleEndian();
    bool Take(qsizetype count, const char** bytes);
    QVariant ReadScalar(TvykUaBuiltinType type, int depth);
    TvykUaVariant ReadVariantAt(int depth);
    TvykUaDataValue ReadDataValueAt(int depth);
    void SkipDiagnosticInfoAt(int depth);

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    QString m_error;
};
