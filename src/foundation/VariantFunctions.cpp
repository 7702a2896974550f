/*
 * Reads QVariant values as text, number, flag or date, with a default from the caller where a
 * value is null or cannot be converted. ToFloat is the common path for numbers, flags and day
 * counts and accepts text in German or plain form. Dates travel as a day count whose whole part is
 * the day and whose fraction is the time, so DateTimeToDayCount and DayCountToDateTime must keep
 * the same base and sign rule.
 */
#include "foundation/VariantFunctions.h"

#include "foundation/GermanLocale.h"
#include "foundation/TypUmwandlung.h"

#include <QLocale>
#include <QTime>

#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr double kMSecsPerDay = 86400000.0;

const QDate& DayCountBase() {
    // Day 0 of the count; 1 January 2024 is day 45292. Moving the base would shift every converted
    // date.
    static const QDate base(1899, 12, 30);
    return base;
}

bool IsNull(const QVariant& value) {
    return !value.isValid() || value.isNull();
}

std::optional<double> TextToFloat(const QString& text) {
    bool ok = false;
    // The German reading comes first and wins when a text is valid in both forms. The plain form
    // is only the fallback.
    const double german = vykGermanLocale().toDouble(text.trimmed(), &ok);
    // Keeps texts that name an infinity or NaN from counting as numbers.
    if (ok && std::isfinite(german)) {
        return german;
    }
    double plain = 0.0;
    if (TvykTypUmwandlungFunction::vykStrToFloatTry(text, plain)) {
        return plain;
    }
    return std::nullopt;
}

std::optional<double> ToFloat(const QVariant& value) {
    // Text needs its own branch because QVariant's conversion does not know the decimal comma, and
    // dates because QVariant does not turn them into a double.
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool() ? 1.0 : 0.0;
        case QMetaType::QString:
            return TextToFloat(value.toString());
        case QMetaType::QByteArray:
            return TextToFloat(QString::fromUtf8(value.toByteArray()));
        case QMetaType::QDateTime:
            return TvykVariantFunctions::DateTimeToDayCount(value.toDateTime());
        case QMetaType::QDate:
            return TvykVariantFunctions::DateTimeToDayCount(value.toDate().startOfDay());
        default:
            break;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

}  // namespace

double TvykVariantFunctions::DateTimeToDayCount(const QDateTime& AValue) {
    if (!AValue.isValid()) {
        return 0.0;
    }
    // 18:00 on 29 December 1899 is day -1 with fraction 0.75 and becomes -1.75. Adding the
    // fraction would give -0.25, which reads back as 06:00 on the base day.
    const double days = static_cast<double>(DayCountBase().daysTo(AValue.date()));
    const double fraction = AValue.time().msecsSinceStartOfDay() / kMSecsPerDay;
    // Before the base day the fraction still counts forwards within the day.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime TvykVariantFunctions::DayCountToDateTime(double ADays) {
    // 0 stands for "no date", matching what DateTimeToDayCount returns for an invalid value;
    // midnight of the base day therefore cannot be expressed. The limit of 3e6 days is about 8200
    // years either way.
    if (ADays == 0.0 || !std::isfinite(ADays) || std::fabs(ADays) > 3e6) {
        return {};
    }
    const double wholeDays = std::trunc(ADays);
    // trunc goes towards zero, so -1.75 splits into day -1 and 0.75 of a day, the reverse of the
    // sign rule above. Rounding can reach a full 86400000 ms, which addMSecs carries into the next
    // day.
    const auto msecs = static_cast<int>(std::llround(std::fabs(ADays - wholeDays) * kMSecsPerDay));
    const QDate date = DayCountBase().addDays(static_cast<qint64>(wholeDays));
    return QDateTime(date, QTime(0, 0)).addMSecs(msecs);
}

QString TvykVariantFunctions::vykVarToStrDef(const QVariant& Value, const QString& ADefault) {
    if (IsNull(Value)) {
        return ADefault;
    }
    switch (Value.typeId()) {
        case QMetaType::Bool:
            return Value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::Double:
        case QMetaType::Float:
            // Written with a comma and without grouping: 1234.5 becomes "1234,5".
            return TvykTypUmwandlungFunction::vykFloatToStrSeperator(Value.toDouble(), u',');
        case QMetaType::QDate:
            return vykGermanLocale().toString(Value.toDate(), QStringLiteral("dd.MM.yyyy"));
        case QMetaType::QTime:
            return vykGermanLocale().toString(Value.toTime(), QStringLiteral("HH:mm:ss"));
        case QMetaType::QDateTime: {
            const QDateTime dateTime = Value.toDateTime();
            // A time of exactly midnight is taken as a pure date and left out of the text.
            const bool dateOnly = dateTime.time() == QTime(0, 0);
            return vykGermanLocale().toString(
                dateTime,
                dateOnly ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        }
        default:
            return Value.toString();
    }
}

double TvykVariantFunctions::vykVarToFloatDef(const QVariant& Value, double ADefault) {
    if (IsNull(Value)) {
        return ADefault;
    }
    return ToFloat(Value).value_or(ADefault);
}

std::int32_t TvykVariantFunctions::vykVarToIntDef(const QVariant& Value, std::int32_t ADefault) {
    if (IsNull(Value)) {
        return ADefault;
    }
    const auto number = ToFloat(Value);
    if (!number) {
        return ADefault;
    }
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(*number);
    // The comparison is made in double, before the cast, because casting a value outside the range
    // is undefined. 3000000000 gives ADefault.
    if (rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max()) {
        return ADefault;
    }
    return static_cast<std::int32_t>(rounded);
}

bool TvykVariantFunctions::vykVarToBoolDef(const QVariant& Value, bool ADefault) {
    if (IsNull(Value) || (Value.typeId() == QMetaType::QString && Value.toString().isEmpty())) {
        return ADefault;
    }
    if (Value.typeId() == QMetaType::QString) {
        // Only these two words are recognised. Other text must be a number: "1" is true, "0" is
        // false, and "J" gives ADefault, unlike in vykStrToBoolean.
        const QString text = Value.toString().trimmed();
        if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) {
            return true;
        }
        if (text.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0) {
            return false;
        }
    }
    const auto number = ToFloat(Value);
    return number ? *number != 0.0 : ADefault;
}

QDateTime TvykVariantFunctions::vykVarToDateTimeDef(const QVariant& Value,
                                                    const QDateTime& ADefault) {
    if (IsNull(Value)) {
        return ADefault;
    }
    // Real dates are returned directly, without the detour through a double and its rounding.
    if (Value.typeId() == QMetaType::QDateTime) {
        return Value.toDateTime();
    }
    if (Value.typeId() == QMetaType::QDate) {
        return Value.toDate().startOfDay();
    }
    // Text is read as a day count, not as a date: "45292" is 1 January 2024, while "2024-01-01"
    // gives ADefault. A count of 0 gives an invalid QDateTime, not ADefault.
    const auto number = ToFloat(Value);
    return number ? DayCountToDateTime(*number) : ADefault;
}

QDateTime TvykVariantFunctions::vykVarToDateTime(const QVariant& Value) {
    return vykVarToDateTimeDef(Value, QDateTime());
}

QDate TvykVariantFunctions::vykVarToDate(const QVariant& Value) {
    // An invalid QDateTime yields an invalid QDate, so failure needs no separate check.
    return vykVarToDateTime(Value).date();
}

bool TvykVariantFunctions::VarIsEmptyOrNull(const QVariant& AValue) {
    // Text made only of blanks is not empty here.
    return IsNull(AValue) || (AValue.typeId() == QMetaType::QString && AValue.toString().isEmpty());
}
