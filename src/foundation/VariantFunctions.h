#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>

// Loosely typed field and parameter values to typed values. An invalid QVariant
// and a QVariant holding a null value both count as null. Texts are read in the
// operator's German number format (",", "." grouping); a text that is no German
// number is tried once more with "." as decimal point ("1.5"). Nothing here
// throws: a value that cannot be converted gives the default.
class TvykVariantFunctions {
public:
    TvykVariantFunctions() = delete;

    // Text of the value: numbers and dates in the German format, Booleans
    // "True"/"False"; ADefault for null.
    static QString vykVarToStrDef(const QVariant& Value, const QString& ADefault);
    static QString vykVarToStr(const QVariant& Value) { return vykVarToStrDef(Value, QString()); }

    // Dates count as days since 30 December 1899 (the day count of the datasets).
    static double vykVarToFloatDef(const QVariant& Value, double ADefault);
    static double vykVarToFloat(const QVariant& Value) { return vykVarToFloatDef(Value, 0.0); }

    // Fractions round to the nearest integer (ties to even); a value outside the
    // 32-bit range or one that is no number gives ADefault.
    static std::int32_t vykVarToIntDef(const QVariant& Value, std::int32_t ADefault);
    static std::int32_t vykVarToInt(const QVariant& Value) { return vykVarToIntDef(Value, 0); }

    // Numbers are true when not 0; texts "True"/"False" in any case or numbers.
    static bool vykVarToBoolDef(const QVariant& Value, bool ADefault);
    static bool vykVarToBool(const QVariant& Value) { return vykVarToBoolDef(Value, false); }

    // Date-time values as they are; numbers and number texts as day counts. The
    // day count 0 and anything not convertible give an invalid QDateTime.
    static QDateTime vykVarToDateTime(const QVariant& Value);
    static QDate vykVarToDate(const QVariant& Value);
    static QDateTime vykVarToDateTimeDef(const QVariant& Value, const QDateTime& ADefault);

    // True for null values and empty texts.
    static bool VarIsEmptyOrNull(const QVariant& AValue);

    // Day count since 30 December 1899 with the time as fraction, and back.
    static double DateTimeToDayCount(const QDateTime& AValue);
    static QDateTime DayCountToDateTime(double ADays);
};
