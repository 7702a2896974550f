#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

// Numbers and dates to and from text in fixed forms that do not depend on the
// process locale. Server messages and datasets use these forms on the wire.
class TvykTypUmwandlungFunction {
public:
    TvykTypUmwandlungFunction() = delete;

    // General number format: at most 15 significant digits, "." as decimal point,
    // no grouping; exponent form below 0.0001 and from 10^15 on ("1E-5", "1E20").
    static QString vykFloatToStr(double AValue);
    // vykFloatToStr's text as ASCII into buffer, which must hold
    // vykFloatTextCapacity characters; returns the length.
    static int vykFloatToChars(double AValue, char* buffer);
    static constexpr int vykFloatTextCapacity = 32;
    // As vykFloatToStr with another decimal separator.
    static QString vykFloatToStrSeperator(double AValue, QChar ADecimalSeparator,
                                          QChar AThousandSeparator = QChar());

    // Reads [blanks][sign]digits[.digits][(E|e)[sign]digits][blanks]; anything
    // else, an empty text or a value out of range gives ADefault.
    static double vykStrToFloatDef(const QString& AString, double ADefault);
    static double vykStrToFloat(const QString& AString) { return vykStrToFloatDef(AString, 0.0); }
    static bool vykStrToFloatTry(const QString& AString, double& AValue);
    // As vykStrToFloatDef with ADecimalSeparator in place of "."; grouping
    // separators are never accepted, so AThousandSeparator only documents the form.
    static double vykStrToFloatDefExt(const QString& AString, double ADefault,
                                      QChar ADecimalSeparator, QChar AThousandSeparator);

    // Year from characters 1-4, month 6-7, day 9-10; the characters between and
    // after them are not looked at. Invalid QDate for anything that is no date.
    static QDate StrToDateYYYY_MM_DD(const QString& AString);
    // Day 1-2, month 4-5, year 7-10; invalid QDate for anything that is no date.
    static QDate StrToDateDD_MM_YYYY(const QString& AString);
    // "yyyymmdd" as a positive integer; invalid QDate otherwise.
    static QDate StrToDateYYYYMMDD(const QString& AStr);
    // "hh:nn:ss"; "24:00..." is the last millisecond of the day. A part that is
    // no number counts 0; an impossible time gives an invalid QTime.
    static QTime TimeStringToDateTime(const QString& ATime);
    // "ww/yyyy": the Monday of that ISO week (current year when the year part is
    // no number). Invalid QDate for an empty text or a week that is no number.
    static QDate WeekYearToDate(const QString& AWeekYear);

    static QString DateToStrYYYY_MM_DD(const QDate& ADate);
    static QString DateToStrYYYY_MM_DD_Quoted(const QDate& ADate);
    static QString DateToStrYYYYMMDD(const QDate& ADate);
    static QString DateTimeToStrYYYY_MM_DD(const QDateTime& ADate);
    static QString DateToStrForMemTableFilter(const QDate& ADate);
    static QString DateWeekOfYearStringWeekYear(const QDate& ADate);
    static QString DateWeekOfYearStringYearWeek(const QDate& ADate);

    // True only for "J" or "j".
    static bool vykStrToBoolean(const QString& AValue);
    // Binary digits of a positive value, padded with "0" to 8 characters; a
    // longer binary text is cut to its first 8 digits.
    static QString vykIntTo8BitBinaerStr(int AValue);
};
