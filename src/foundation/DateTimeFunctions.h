#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

enum class TvykSpecialDayType { sdtNormal, sdtWeekEnd, sdtSpecial };

struct TvykSpecialDayResult {
    TvykSpecialDayType DayType = TvykSpecialDayType::sdtNormal;
    QString DayText;
};

// Date arithmetic and the local/UTC conversion. An invalid QDate/QDateTime is
// the "no date" value.
class TvykDateTimeFunctions {
public:
    TvykDateTimeFunctions() = delete;

    // The wall-clock value taken as local time, converted to UTC by the local
    // zone's rules at that moment (daylight-saving time included).
    static QDateTime DateTimeToUTCDateTime(const QDateTime& ADateTime);
    // The wall-clock value taken as UTC, converted to local time.
    static QDateTime UTCDateTimeToDateTime(const QDateTime& ADateTime);

    // Adds "hh:nn:ss" (a part that is no number counts 0); an impossible time
    // gives an invalid result.
    static QDateTime AddTimeToDate(const QDateTime& ADate, const QString& AZeit);
    static bool Between(const QDateTime& AValue, const QDateTime& AStart, const QDateTime& AEnd);
    static bool BetweenExclusive(const QDateTime& AValue, const QDateTime& AStart,
                                 const QDateTime& AEnd);
    static bool UeberschneidetSichZeitraum(const QDateTime& AVon1, const QDateTime& ABis1,
                                           const QDateTime& AVon2, const QDateTime& ABis2);
    // First valid value, else ADefault.
    static QDateTime Coalesce(const QList<QDateTime>& AValues, const QDateTime& ADefault);
    static QDateTime MaxDate(const QDateTime& d1, const QDateTime& d2);
    static QDateTime MinDate(const QDateTime& d1, const QDateTime& d2);
    // Whole days from AVon to ABis, limited to 0..9999.
    static int RechneDauer(const QDateTime& AVon, const QDateTime& ABis);
    static QDate FirstOfQuarter(const QDate& ADate);
    static QDate EndOfQuarter(const QDate& ADate);
    // Gregorian Easter Sunday; throws EvykFehler for a year outside 1584..3899.
    static QDate EasterSunday(int AYear);
    // True for "hh:nn" with hours 0..24 and minutes 0..59.
    static bool vykZeitCheck(const QString& AZeitString);
    // "yyyy-mm-ddThh:nn:ss.zzz" followed by the local UTC offset ("+02:00") when
    // ApplyLocalBias and the offset is not 0, else by "Z". The value is not shifted.
    static QString TimeToUtcTimeStr(const QDateTime& ADatumZeit, bool ApplyLocalBias);

    // Special days, kept for the running program (main thread only).
    static void AddSpecialDay(const QDateTime& ADate, const QString& ADayText);
    static void ClearSpecialDayList();
    static TvykSpecialDayResult IsSpecialDay(const QDateTime& ADate);
};
