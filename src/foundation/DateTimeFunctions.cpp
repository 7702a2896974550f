/*
 * Converts, compares and classifies dates and times for callers that treat a QDateTime as plain
 * calendar and clock fields. Conversions rebuild the value from its date and time, so the time
 * spec it arrived with has no influence. Many functions answer an invalid input with an empty
 * result, while EasterSunday throws for a year outside its range. The special-day functions share
 * one table that lives as long as the process: it is filled by AddSpecialDay, emptied by
 * ClearSpecialDayList and must be filled before IsSpecialDay can find an entry.
 */
#include "foundation/DateTimeFunctions.h"

#include "foundation/Exceptions.h"
#include "foundation/TypUmwandlung.h"

#include <QHash>
#include <QTime>
#include <QTimeZone>

#include <algorithm>

namespace {

QHash<QDateTime, QString>& SpecialDays() {
    static QHash<QDateTime, QString> days;
    return days;
}

// Reads two characters at a fixed column. A position past the end yields empty text and so 0,
// which is why "08:30" gets 0 seconds.
int PartOrZero(const QString& text, qsizetype pos) {
    bool ok = false;
    const int value = text.mid(pos, 2).toInt(&ok);
    return ok ? value : 0;
}

}  // namespace

QDateTime TvykDateTimeFunctions::DateTimeToUTCDateTime(const QDateTime& ADateTime) {
    if (!ADateTime.isValid()) {
        return {};
    }
    return QDateTime(ADateTime.date(), ADateTime.time(), Qt::LocalTime).toUTC();
}

QDateTime TvykDateTimeFunctions::UTCDateTimeToDateTime(const QDateTime& ADateTime) {
    if (!ADateTime.isValid()) {
        return {};
    }
    return QDateTime(ADateTime.date(), ADateTime.time(), Qt::UTC).toLocalTime();
}

// The time is added to whatever clock time ADate already carries, so pass midnight to get exactly
// AZeit. Parts outside QTime's range, such as hour 24, give an invalid result.
QDateTime TvykDateTimeFunctions::AddTimeToDate(const QDateTime& ADate, const QString& AZeit) {
    const QTime time(PartOrZero(AZeit, 0), PartOrZero(AZeit, 3), PartOrZero(AZeit, 6));
    if (!time.isValid() || !ADate.isValid()) {
        return {};
    }
    return ADate.addMSecs(time.msecsSinceStartOfDay());
}

bool TvykDateTimeFunctions::Between(const QDateTime& AValue, const QDateTime& AStart,
                                    const QDateTime& AEnd) {
    return AStart <= AValue && AValue <= AEnd;
}

bool TvykDateTimeFunctions::BetweenExclusive(const QDateTime& AValue, const QDateTime& AStart,
                                             const QDateTime& AEnd) {
    return AStart < AValue && AValue < AEnd;
}

// Both comparisons are strict, so periods that merely touch do not overlap: 8-10 and 10-12 fail on
// 10 > 10.
bool TvykDateTimeFunctions::UeberschneidetSichZeitraum(const QDateTime& AVon1,
                                                       const QDateTime& ABis1,
                                                       const QDateTime& AVon2,
                                                       const QDateTime& ABis2) {
    return AVon1 < ABis2 && ABis1 > AVon2;
}

// The order of the list decides; ADefault is returned unchecked and may itself be invalid.
QDateTime TvykDateTimeFunctions::Coalesce(const QList<QDateTime>& AValues,
                                          const QDateTime& ADefault) {
    const auto it = std::find_if(AValues.begin(), AValues.end(),
                                 [](const QDateTime& value) { return value.isValid(); });
    return it != AValues.end() ? *it : ADefault;
}

QDateTime TvykDateTimeFunctions::MaxDate(const QDateTime& d1, const QDateTime& d2) {
    return d1 > d2 ? d1 : d2;
}

QDateTime TvykDateTimeFunctions::MinDate(const QDateTime& d1, const QDateTime& d2) {
    return d1 < d2 ? d1 : d2;
}

int TvykDateTimeFunctions::RechneDauer(const QDateTime& AVon, const QDateTime& ABis) {
    if (!AVon.isValid() || !ABis.isValid()) {
        return 0;
    }
    // Counts full 24-hour spans, so 47 hours give 1.
    const qint64 days = AVon.msecsTo(ABis) / 86400000;
    // Clamping before the cast keeps the value within int; a reversed period gives 0.
    return static_cast<int>(std::clamp<qint64>(days, 0, 9999));
}

QDate TvykDateTimeFunctions::FirstOfQuarter(const QDate& ADate) {
    if (!ADate.isValid()) {
        return {};
    }
    // Integer division drops the month within the quarter: August gives 7 / 3 * 3 + 1 = 7, so 1
    // July.
    return QDate(ADate.year(), (ADate.month() - 1) / 3 * 3 + 1, 1);
}

QDate TvykDateTimeFunctions::EndOfQuarter(const QDate& ADate) {
    // An invalid date stays invalid through both additions. August goes from 1 July to 1 October
    // and back to 30 September.
    return FirstOfQuarter(ADate).addMonths(3).addDays(-1);
}

QDate TvykDateTimeFunctions::EasterSunday(int AYear) {
    if (AYear < 1584 || AYear > 3899) {
        throw EvykFehler(
            QStringLiteral("function EasterSunday: parameter Year must be between 1583 and 3900 "
                           "but is %1")
                .arg(AYear));
    }
    // Gauss's Easter rule for the Gregorian calendar.
    const int a = AYear % 19;
    const int b = AYear % 4;
    const int c = AYear % 7;
    const int k = AYear / 100;
    const int p = (8 * k + 13) / 25;
    const int q = k / 4;
    const int m = (15 + k - p - q) % 30;
    const int n = (4 + k - q) % 7;
    const int d = (19 * a + m) % 30;
    const int e = (2 * b + 4 * c + 6 * d + n) % 7;
    // For 2024, d = 4 and e = 5 give 31 March.
    int day = 22 + d + e;  // day of March; above 31 it runs into April
    if (day > 31) {
        day -= 31;
        // The rule's two exceptions move Easter a week earlier. 1981 (d = 29, e = 6) goes from 26
        // to 19 April, 1954 (d = 28, e = 6) from 25 to 18 April. Testing d and e separates the
        // latter from d = 29, e = 5, which also reaches 25 but stays.
        if (day == 26) {
            day = 19;
        } else if (day == 25 && d == 28 && e == 6 && (11 * m + 11) % 30 < 19) {
            day = 18;
        }
        return QDate(AYear, 4, day);
    }
    return QDate(AYear, 3, day);
}

// Hour 24 passes here, although AddTimeToDate returns an invalid value for it.
bool TvykDateTimeFunctions::vykZeitCheck(const QString& AZeitString) {
    if (AZeitString.size() != 5 || AZeitString[2] != u':') {
        return false;
    }
    bool hoursOk = false;
    bool minutesOk = false;
    const int hours = AZeitString.left(2).toInt(&hoursOk);
    const int minutes = AZeitString.mid(3, 2).toInt(&minutesOk);
    return hoursOk && minutesOk && hours >= 0 && hours <= 24 && minutes >= 0 && minutes <= 59;
}

// The digits are the unshifted clock time in either case; ApplyLocalBias only selects the suffix.
QString TvykDateTimeFunctions::TimeToUtcTimeStr(const QDateTime& ADatumZeit, bool ApplyLocalBias) {
    const QDateTime local(ADatumZeit.date(), ADatumZeit.time(), Qt::LocalTime);
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    const int offset = local.offsetFromUtc();
    if (!ApplyLocalBias || offset == 0) {
        return text + u'Z';
    }
    // The sign is written separately, so the parts come from the absolute value: -12600 seconds
    // become "-03:30".
    const int minutes = qAbs(offset) / 60;
    return text + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QChar(u'0'))
               .arg(minutes % 60, 2, 10, QChar(u'0'));
}

void TvykDateTimeFunctions::AddSpecialDay(const QDateTime& ADate, const QString& ADayText) {
    // The key includes the time of day, so lookups must use the same one. Adding a key again
    // replaces its text.
    SpecialDays().insert(ADate, ADayText);
}

void TvykDateTimeFunctions::ClearSpecialDayList() {
    SpecialDays().clear();
}

TvykSpecialDayResult TvykDateTimeFunctions::IsSpecialDay(const QDateTime& ADate) {
    if (!ADate.isValid()) {
        return {};
    }
    // Weekends are decided first, so an entry falling on a Saturday or Sunday is never reported.
    switch (ADate.date().dayOfWeek()) {
        case Qt::Saturday:
            return {TvykSpecialDayType::sdtWeekEnd, QStringLiteral("Samstag")};
        case Qt::Sunday:
            return {TvykSpecialDayType::sdtWeekEnd, QStringLiteral("Sonntag")};
        default:
            break;
    }
    const auto it = SpecialDays().constFind(ADate);
    if (it != SpecialDays().constEnd()) {
        return {TvykSpecialDayType::sdtSpecial, *it};
    }
    return {};
}
