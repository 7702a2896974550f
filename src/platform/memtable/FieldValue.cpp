/*
 * Brings values into the one form in which a field keeps them, turns them into text and puts them
 * in order. vykConvertFieldValue takes the kind from the field type, returns a value that already
 * has the stored form unchanged, and otherwise passes it to the converter of that kind. A
 * converter that cannot read its input ends in Misfit, which throws TvykDataSetError, so a caller
 * gets a fitting value, null or an exception. The functions keep no state between calls.
 */
#include "platform/memtable/FieldValue.h"

#include <QDateTime>
#include <QLocale>

#include <limits>
#include <utility>

namespace {

// Cuts the value to 50 characters so that a long text does not flood the message. The noreturn
// attribute lets vykConvertFieldValue end with this call and no return statement.
[[noreturn]] void Misfit(const TvykFieldDef& def, const QVariant& value) {
    throw TvykDataSetError(
        QStringLiteral("Wert '%1' passt nicht zum Feld '%2' (Typ %3)")
            .arg(value.toString().left(50), def.Name, vykFieldTypeName(def.DataType)));
}

}  // namespace

std::pair<qint64, qint64> vykIntegerFieldRange(TFieldType type) {
    switch (type) {
        case TFieldType::ftSmallint:
            return {-32768, 32767};
        case TFieldType::ftWord:
            return {0, 65535};
        case TFieldType::ftShortint:
            return {-128, 127};
        case TFieldType::ftByte:
            return {0, 255};
        case TFieldType::ftLongWord:
            return {0, 4294967295LL};
        case TFieldType::ftInteger:
        case TFieldType::ftAutoInc:
            return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
        // ftLargeint, like a type that is no integer type, gets the full qint64 range, so a check
        // against it cannot fail.
        default:
            return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    }
}

namespace {

bool IsText(const QVariant& value) {
    return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
}

QVariant ToInteger(const TvykFieldDef& def, const QVariant& value) {
    bool ok = false;
    qint64 number = 0;
    if (value.typeId() == QMetaType::Bool) {
        number = value.toBool() ? 1 : 0;
        ok = true;
    } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        // A double has to be a whole number: 3.0 becomes 3, while 3.5 differs from its truncated
        // value 3 and is refused instead of being rounded.
        ok = d == static_cast<double>(static_cast<qint64>(d));
        number = static_cast<qint64>(d);
    } else if (IsText(value)) {
        number = value.toString().trimmed().toLongLong(&ok);
    } else {
        number = value.toLongLong(&ok);
    }
    // The range is checked after the parsing, whatever type the value came in: 40000 fits an
    // ftWord field but not an ftSmallint one.
    const auto [low, high] = vykIntegerFieldRange(def.DataType);
    if (!ok || number < low || number > high) {
        Misfit(def, value);
    }
    return QVariant::fromValue<qlonglong>(number);
}

QVariant ToFloat(const TvykFieldDef& def, const QVariant& value) {
    bool ok = false;
    // Text is read in the C locale, so "1.5" means the same number under every user locale.
    const double number = IsText(value) ? QLocale::c().toDouble(value.toString().trimmed(), &ok)
                                        : value.toDouble(&ok);
    if (!ok) {
        Misfit(def, value);
    }
    return number;
}

QVariant ToBoolean(const TvykFieldDef& def, const QVariant& value) {
    if (IsText(value)) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            return true;
        }
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            return false;
        }
        // Text other than true or false is read as a number: "2" gives true, "0.0" gives false,
        // and "yes" ends in Misfit.
        bool ok = false;
        const double number = QLocale::c().toDouble(text, &ok);
        if (!ok) {
            Misfit(def, value);
        }
        return number != 0.0;
    }
    if (!value.canConvert<bool>()) {
        Misfit(def, value);
    }
    return value.toBool();
}

QDateTime ToDateTimeValue(const TvykFieldDef& def, const QVariant& value) {
    QDateTime result;
    if (value.typeId() == QMetaType::QDateTime) {
        result = value.toDateTime();  // kept in its own zone: the same instant either way
    } else if (value.typeId() == QMetaType::QDate) {
        result = value.toDate().startOfDay();
    } else if (IsText(value)) {
        result = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
    }
    // Numbers and other types match no branch and leave the result invalid, so this one check
    // catches them together with unreadable text and invalid dates.
    if (!result.isValid()) {
        Misfit(def, value);
    }
    return result;
}

QVariant ToDate(const TvykFieldDef& def, const QVariant& value) {
    if (value.typeId() == QMetaType::QDate && value.toDate().isValid()) {
        return value.toDate();
    }
    if (IsText(value)) {
        const QDate date = QDate::fromString(value.toString().trimmed(), Qt::ISODate);
        if (date.isValid()) {
            return date;
        }
    }
    // A date-time, or text that QDate cannot read, takes this way. The date is the one in the
    // value's own zone, and input that is no date-time either throws.
    return ToDateTimeValue(def, value).date();
}

QVariant ToTime(const TvykFieldDef& def, const QVariant& value) {
    if (value.typeId() == QMetaType::QTime && value.toTime().isValid()) {
        return value.toTime();
    }
    if (IsText(value)) {
        const QTime time = QTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
        if (time.isValid()) {
            return time;
        }
    }
    return ToDateTimeValue(def, value).time();
}

// The value of a variant known to hold a T, read in place: the stored-form check
// runs for every value a reader appends, and QVariant's conversions would copy.
template <typename T>
const T& Held(const QVariant& value) {
    return *static_cast<const T*>(value.constData());
}

// Besides having the right type, an integer has to lie in the field's range and a date or time has
// to be valid; otherwise the caller goes on to the converter, which refuses the value with a
// message.
bool HasStoredForm(TvykValueKind kind, const QVariant& value, TFieldType type) {
    const int typeId = value.typeId();
    switch (kind) {
        case TvykValueKind::Integer: {
            if (typeId != QMetaType::LongLong) {
                return false;
            }
            const auto [low, high] = vykIntegerFieldRange(type);
            // The type check above has to come first, because Held casts the variant's storage
            // without a check of its own.
            const qint64 number = Held<qlonglong>(value);
            return number >= low && number <= high;
        }
        case TvykValueKind::Text:
            return typeId == QMetaType::QString;
        case TvykValueKind::Float:
            return typeId == QMetaType::Double;
        case TvykValueKind::Boolean:
            return typeId == QMetaType::Bool;
        case TvykValueKind::Date:
            return typeId == QMetaType::QDate && Held<QDate>(value).isValid();
        case TvykValueKind::Time:
            return typeId == QMetaType::QTime && Held<QTime>(value).isValid();
        case TvykValueKind::DateTime:
            return typeId == QMetaType::QDateTime && Held<QDateTime>(value).isValid();
        case TvykValueKind::Bytes:
            return typeId == QMetaType::QByteArray;
        default:
            return false;
    }
}

}  // namespace

QVariant vykConvertFieldValue(const TvykFieldDef& def, const QVariant& value) {
    // Comes before the kind is looked at, so null is accepted even for a type of kind None. A
    // variant that is valid but null becomes an invalid one, which is the form of null that the
    // tables test for with isValid.
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    const TvykValueKind kind = vykFieldValueKind(def.DataType);
    if (HasStoredForm(kind, value, def.DataType)) {
        return value;  // already in the form the field keeps
    }
    switch (kind) {
        case TvykValueKind::Text:
            return value.toString();
        case TvykValueKind::Integer:
            return ToInteger(def, value);
        case TvykValueKind::Float:
            return ToFloat(def, value);
        case TvykValueKind::Boolean:
            return ToBoolean(def, value);
        case TvykValueKind::Date:
            return ToDate(def, value);
        case TvykValueKind::Time:
            return ToTime(def, value);
        case TvykValueKind::DateTime:
            return ToDateTimeValue(def, value);
        case TvykValueKind::Bytes:
            return value.typeId() == QMetaType::QString ? value.toString().toUtf8()
                                                        : value.toByteArray();
        case TvykValueKind::None:
            break;
    }
    Misfit(def, value);
}

void vykConvertFieldValueInPlace(const TvykFieldDef& def, QVariant& value) {
    vykConvertFieldValueInPlace(def, vykFieldValueKind(def.DataType), value);
}

// The kind has to belong to def.DataType: it serves the quick check here, whereas the conversion
// looks the kind up again.
void vykConvertFieldValueInPlace(const TvykFieldDef& def, TvykValueKind kind, QVariant& value) {
    if (!value.isValid() || !HasStoredForm(kind, value, def.DataType)) {
        value = vykConvertFieldValue(def, value);
    }
}

QString vykFieldValueText(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QDateTime:
            return value.toDateTime().toString(Qt::ISODateWithMs);
        case QMetaType::QTime:
            return value.toTime().toString(Qt::ISODateWithMs);
        case QMetaType::QDate:
            return value.toDate().toString(Qt::ISODate);
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::Double:
            return QString::number(value.toDouble(), 'g', 15);
        default:
            return value.toString();  // empty for null
    }
}

int vykCompareFieldValues(const QVariant& a, const QVariant& b) {
    if (!a.isValid() || !b.isValid()) {
        // With one side null the difference decides: null against 5 gives 0 - 1 = -1, so null
        // comes first; two nulls give 0.
        return int(a.isValid()) - int(b.isValid());
    }
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less) {
        return -1;
    }
    if (order == QPartialOrdering::Greater) {
        return 1;
    }
    if (order == QPartialOrdering::Equivalent) {
        return 0;
    }
    // Reached when QVariant finds no order between the two, as with a NaN; the text then decides.
    return a.toString().compare(b.toString());
}
