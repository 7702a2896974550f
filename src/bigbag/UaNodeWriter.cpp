/*
 * Converts text, numbers, lists and other QVariant values into the OPC UA type a PLC variable
 * already holds, and writes them. WriteNodeValue reads the variable first, takes type and value
 * rank from the value found, and hands both to StrToUaVariant, which splits arrays and passes each
 * element through ToScalar to the conversion for its type. The converters share one convention:
 * success returns a QVariant of the matching C++ type, failure returns nullopt with the reason in
 * *error. A successful write therefore costs two service calls, and a variable that cannot be read
 * is not written.
 */
#include "bigbag/UaNodeWriter.h"

#include "bigbag/PlcValues.h"
#include "platform/opcua/UaStatusCode.h"

#include <QDateTime>
#include <QLocale>
#include <QUuid>

#include <cmath>
#include <limits>

namespace {

using T = TvykUaBuiltinType;

// The bounds differ in signedness so that one struct can hold both the Int64 minimum and the
// UInt64 maximum.
struct IntegerRange {
    qlonglong min;
    qulonglong max;
};

// Doubles as the test for integer types: ToScalar calls ToInteger exactly when this returns a
// range, so a new integer type needs an entry here and a case in Typed. A StatusCode is handled as
// its plain 32-bit number.
std::optional<IntegerRange> RangeOf(T type) {
    switch (type) {
        case T::SByte:
            return IntegerRange{-128, 127};
        case T::Byte:
            return IntegerRange{0, 255};
        case T::Int16:
            return IntegerRange{-32768, 32767};
        case T::UInt16:
            return IntegerRange{0, 65535};
        case T::Int32:
            return IntegerRange{std::numeric_limits<qint32>::min(),
                                std::numeric_limits<qint32>::max()};
        case T::UInt32:
        case T::StatusCode:
            return IntegerRange{0, std::numeric_limits<quint32>::max()};
        case T::Int64:
            return IntegerRange{std::numeric_limits<qint64>::min(),
                                std::numeric_limits<qint64>::max()};
        case T::UInt64:
            return IntegerRange{0, std::numeric_limits<quint64>::max()};
        default:
            return std::nullopt;
    }
}

bool IsText(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}

QString Describe(const QVariant& value) {
    return IsText(value) ? value.toString() : vykPlcToText(value);
}

// Lets a converter store the reason and leave in one statement. error is written without a check
// and must not be null.
std::optional<QVariant> Fail(QString* error, const QString& text) {
    *error = text;
    return std::nullopt;
}

// Expects a number already checked against RangeOf, because the casts cut silently: 300 as quint8
// would become 44. The default case serves UInt64.
QVariant Typed(T type, qlonglong signedValue, qulonglong unsignedValue, bool negative) {
    switch (type) {
        case T::SByte:
            return QVariant::fromValue<qint8>(static_cast<qint8>(signedValue));
        case T::Byte:
            return QVariant::fromValue<quint8>(static_cast<quint8>(unsignedValue));
        case T::Int16:
            return QVariant::fromValue<qint16>(static_cast<qint16>(signedValue));
        case T::UInt16:
            return QVariant::fromValue<quint16>(static_cast<quint16>(unsignedValue));
        case T::Int32:
            return QVariant::fromValue<qint32>(static_cast<qint32>(signedValue));
        case T::UInt32:
        case T::StatusCode:
            return QVariant::fromValue<quint32>(static_cast<quint32>(unsignedValue));
        case T::Int64:
            return QVariant::fromValue<qint64>(signedValue);
        default:
            return negative ? QVariant() : QVariant::fromValue<quint64>(unsignedValue);
    }
}

// Carries the number in two forms, since neither 64-bit type covers both ranges: the range check
// compares signedValue when negative is set and unsignedValue otherwise. RangeOf is dereferenced
// untested, so type must be one it knows.
std::optional<QVariant> ToInteger(const QVariant& value, T type, QString* error) {
    const IntegerRange range = *RangeOf(type);
    const QString typeName = vykUaBuiltinTypeName(type);
    bool negative = false;
    qlonglong signedValue = 0;
    qulonglong unsignedValue = 0;
    bool ok = false;
    if (IsText(value)) {
        const QString text = value.toString();
        // The sign picks the parser, because toLongLong would refuse the upper half of the UInt64
        // range. "-0" parses to 0, leaves negative false and so fits unsigned types too.
        if (text.startsWith(QLatin1Char('-'))) {
            signedValue = QLocale::c().toLongLong(text, &ok);
            negative = signedValue < 0;
            unsignedValue = negative ? 0 : static_cast<qulonglong>(signedValue);
        } else {
            unsignedValue = QLocale::c().toULongLong(text, &ok);
            // Wraps above the Int64 maximum: 18446744073709551615 becomes -1 here. negative stays
            // false, so the range check still uses unsignedValue, and an Int64 target refuses the
            // number.
            signedValue = static_cast<qlonglong>(unsignedValue);
        }
    } else if (value.typeId() == QMetaType::Bool) {
        unsignedValue = value.toBool() ? 1 : 0;
        signedValue = static_cast<qlonglong>(unsignedValue);
        ok = true;
    } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        // Nothing is rounded: 3.0 passes, 2.5 is refused, and NaN fails because it does not equal
        // itself. The limit lies just under 2^63, about 9.22e18.
        ok = std::trunc(number) == number && std::abs(number) < 9.2e18;
        signedValue = static_cast<qlonglong>(number);
        negative = signedValue < 0;
        unsignedValue = negative ? 0 : static_cast<qulonglong>(signedValue);
    } else if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong) {
        unsignedValue = value.toULongLong(&ok);
        signedValue = static_cast<qlonglong>(unsignedValue);
    } else {
        signedValue = value.toLongLong(&ok);
        negative = signedValue < 0;
        unsignedValue = negative ? 0 : static_cast<qulonglong>(signedValue);
    }
    if (!ok) {
        return Fail(error,
                    QStringLiteral("'%1' is not a valid %2 value").arg(Describe(value), typeName));
    }
    // -129 for an SByte is below -128 and refused; 300 for a Byte exceeds 255. Unsigned types have
    // the minimum 0, so a negative number is too small for them.
    const bool tooSmall = negative && signedValue < range.min;
    const bool tooLarge = !negative && unsignedValue > range.max;
    if (tooSmall || tooLarge) {
        return Fail(error,
                    QStringLiteral("'%1' is out of range for %2").arg(Describe(value), typeName));
    }
    return Typed(type, signedValue, unsignedValue, negative);
}

std::optional<QVariant> ToBoolean(const QVariant& value, QString* error) {
    if (value.typeId() == QMetaType::Bool) {
        return QVariant(value.toBool());
    }
    // Numbers that are not text are true unless zero, so the double 0.5 gives true, while the text
    // "0.5" is refused further down because it is no whole number.
    if (!IsText(value)) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok ? std::optional(QVariant(number != 0.0))
                  : Fail(error,
                         QStringLiteral("'%1' is not a valid Boolean value").arg(Describe(value)));
    }
    const QString text = value.toString();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        return QVariant(true);
    }
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        return QVariant(false);
    }
    bool ok = false;
    const qlonglong number = QLocale::c().toLongLong(text, &ok);
    if (!ok) {
        return Fail(error, QStringLiteral("'%1' is not a valid Boolean value").arg(text));
    }
    return QVariant(number != 0);  // the terminal writes -1 for true and 0 for false
}

std::optional<QVariant> ToFloating(const QVariant& value, T type, QString* error) {
    // Stays false for a bool, which neither branch below converts, so a bool is refused for Float
    // and Double instead of becoming 0 or 1.
    bool ok = false;
    double number = 0.0;
    if (IsText(value)) {
        number = QLocale::c().toDouble(value.toString(), &ok);
    } else if (value.typeId() != QMetaType::Bool) {
        number = value.toDouble(&ok);
    }
    if (!ok) {
        return Fail(error, QStringLiteral("'%1' is not a valid %2 value")
                               .arg(Describe(value), vykUaBuiltinTypeName(type)));
    }
    if (type == T::Double) {
        return QVariant(number);
    }
    // A finite double beyond about 3.4e38, such as 1e39, has no finite float and is refused.
    // Infinity and NaN pass, since a float can hold them.
    if (std::isfinite(number) && std::abs(number) > std::numeric_limits<float>::max()) {
        return Fail(error, QStringLiteral("'%1' is out of range for Float").arg(Describe(value)));
    }
    return QVariant(static_cast<float>(number));
}

// Converts one value whose text the caller has already trimmed. Integer types leave before the
// switch, which therefore lists only the others.
std::optional<QVariant> ToScalar(const QVariant& value, T type, QString* error) {
    if (RangeOf(type)) {
        return ToInteger(value, type, error);
    }
    switch (type) {
        case T::Boolean:
            return ToBoolean(value, error);
        case T::Float:
        case T::Double:
            return ToFloating(value, type, error);
        case T::String:
        case T::XmlElement: {
            const QString text = Describe(value);
            // An empty text goes as the empty string, not as the null string.
            return QVariant(text.isNull() ? QStringLiteral("") : text);
        }
        case T::DateTime: {
            const QDateTime time = value.typeId() == QMetaType::QDateTime
                                       ? value.toDateTime()
                                       : QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
            return time.isValid() ? std::optional(QVariant(time))
                                  : Fail(error, QStringLiteral("'%1' is not a valid DateTime value")
                                                    .arg(Describe(value)));
        }
        // Text is sent as its UTF-8 bytes and not decoded from hex or Base64, so "41" becomes two
        // bytes.
        case T::ByteString:
            return QVariant(value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                                    : value.toString().toUtf8());
        case T::Guid: {
            // QUuid turns text it cannot parse into the null UUID, so the check below refuses a
            // null Guid as well.
            const QUuid uuid(value.toString());
            return uuid.isNull()
                       ? Fail(error,
                              QStringLiteral("'%1' is not a valid Guid value").arg(Describe(value)))
                       : std::optional(QVariant(uuid));
        }
        default:
            return Fail(error, TvykUaNodeWriter::kNotSupported);
    }
}

// A list passes unchanged; StrToUaVariant trims its elements one at a time.
QVariant Trimmed(const QVariant& value) {
    return IsText(value) ? QVariant(value.toString().trimmed()) : value;
}

// Gives a list in the log the same [a|b|c] form that StrToUaVariant reads.
QString ValueText(const QVariant& value) {
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& element : value.toList()) {
            parts << Describe(element);
        }
        return QLatin1Char('[') + parts.join(QLatin1Char('|')) + QLatin1Char(']');
    }
    return Describe(value);
}

}  // namespace

std::optional<TvykUaVariant> TvykUaNodeWriter::StrToUaVariant(const QVariant& value,
                                                              TvykUaBuiltinType type, int valueRank,
                                                              QString* error) {
    // Decided before the value is looked at, so these targets are refused whatever is passed. A
    // scalar ByteString has rank -1 in OPC UA and goes on.
    if ((type == T::ByteString && valueRank >= 0) || valueRank > 1 || type == T::ExtensionObject) {
        *error = kNotSupported;
        return std::nullopt;
    }
    const QVariant trimmed = Trimmed(value);
    QVariantList pieces;
    bool isArray = false;
    if (trimmed.typeId() == QMetaType::QVariantList) {
        pieces = trimmed.toList();
        isArray = true;
    } else if (IsText(trimmed) && trimmed.toString().startsWith(QLatin1Char('['))) {
        QString text = trimmed.toString().mid(1);
        // Only the first "]" is removed, and a missing one is accepted: "[1|2]" and "[1|2" both
        // give 1 and 2.
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close >= 0) {
            text.remove(close, 1);
        }
        // Empty parts are kept, so "[1||3]" yields three pieces; the empty one is refused for a
        // number type but becomes an empty string for String.
        for (const QString& piece : text.split(QLatin1Char('|'))) {
            pieces << QVariant(piece);
        }
        isArray = true;
    }
    if (!isArray) {
        const auto scalar = ToScalar(trimmed, type, error);
        return scalar ? std::optional(TvykUaVariant::Scalar(type, *scalar)) : std::nullopt;
    }
    QVariantList elements;
    // One bad element refuses the whole array, with that element's reason in *error. An empty list
    // skips the loop and gives an empty array.
    for (const QVariant& piece : pieces) {
        const auto element = ToScalar(Trimmed(piece), type, error);
        if (!element) {
            return std::nullopt;
        }
        elements << *element;
    }
    return TvykUaVariant::Array(type, elements);
}

void TvykUaNodeWriter::Log(TvykLogType kind, const QString& text) const {
    if (m_log) {
        m_log(kind, text);
    }
}

// Reports at two levels: a bad identifier, a failed service call or a value that does not convert
// is logged as ltFehler, a bad status of the variable itself as ltInformation. An inactive writer
// returns false without logging.
bool TvykUaNodeWriter::WriteNodeValue(const QString& nodeId, const QVariant& value) {
    if (!m_active) {
        return false;
    }
    const auto failed = [&](const QString& message) {
        Log(TvykLogType::ltFehler, QStringLiteral("NOde: ") + nodeId + QStringLiteral(" Value: ") +
                                       ValueText(value) + QStringLiteral("    ") + message);
        return false;
    };
    const auto node = TvykUaNodeId::Parse(nodeId);
    if (!node) {
        return failed(QStringLiteral("Invalid node identifier"));
    }
    const TvykUaReadResult read =
        m_client.Read({{*node, kUaAttributeValue}}, TvykUaTimestampsToReturn::Neither);
    if (!read.Service.IsGood()) {
        return failed(read.Service.Text());
    }
    const TvykUaDataValue* current = read.Values.empty() ? nullptr : &read.Values.front();
    // Without a non-null value there is no type to convert to. current must be tested first, as
    // the later conditions dereference it.
    if (current == nullptr || !vykUaIsGood(current->Status) || !current->Value ||
        current->Value->IsNull()) {
        // BadNothingToDo stands in when the answer holds no data value; a null value with a good
        // status logs that good status.
        Log(TvykLogType::ltInformation,
            vykUaStatusText(current != nullptr ? current->Status : UaStatus::BadNothingToDo));
        return false;
    }
    QString error;
    // If the PLC holds an Int16, the text "12" becomes a qint16; if it holds a String, it stays
    // text.
    const auto converted =
        StrToUaVariant(value, current->Value->Type, current->Value->ValueRank(), &error);
    if (!converted) {
        return failed(error);
    }
    const TvykUaWriteResult write = m_client.Write(*node, kUaAttributeValue, *converted);
    if (!write.Service.IsGood()) {
        return failed(write.Service.Text());
    }
    // The service call can succeed while the server refuses this one variable, so its own status
    // is checked separately.
    if (!vykUaIsGood(write.Status)) {
        Log(TvykLogType::ltInformation,
            QStringLiteral("The value not was written successfully :-("));
        Log(TvykLogType::ltInformation, vykUaStatusText(write.Status));
        return false;
    }
    return true;
}
