/*
 * Tests static date and time helpers: conversion between local time and UTC, ranges and quarters,
 * Easter, time texts and the list of special days. Some tests run in whatever zone the machine has
 * and compare against Qt's own offset, while the Berlin fixture allows fixed expected values. The
 * special days live in a list shared by all callers, so the test that fills it also clears it.
 */
#include "foundation/DateTimeFunctions.h"

#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <ctime>

namespace {

using D = TvykDateTimeFunctions;

TEST(LocalUtc, ConvertsByTheLocalRulesAndRoundTrips) {
    // One winter and one summer day, so that a zone with daylight-saving time is tested with both
    // offsets. The odd milliseconds show that nothing is rounded on the way.
    for (const QDateTime& local : {QDateTime(QDate(2024, 1, 15), QTime(12, 0, 0, 123)),
                                   QDateTime(QDate(2024, 7, 15), QTime(23, 30, 0, 7))}) {
        const QDateTime utc = D::DateTimeToUTCDateTime(local);
        EXPECT_EQ(utc.timeSpec(), Qt::UTC);
        // The offset that applies on that day, daylight-saving time included.
        EXPECT_EQ(QDateTime(utc.date(), utc.time(), Qt::UTC).secsTo(local.toUTC()), 0);
        EXPECT_EQ(utc.addSecs(local.offsetFromUtc()).time(), local.time());
        const QDateTime back = D::UTCDateTimeToDateTime(utc);
        EXPECT_EQ(back.date(), local.date());
        EXPECT_EQ(back.time(), local.time());
    }
    // A value marked local but holding UTC wall-clock time is read as UTC.
    const QDateTime wall(QDate(2024, 1, 1), QTime(0, 0), Qt::LocalTime);
    EXPECT_EQ(D::UTCDateTimeToDateTime(wall).toUTC().time(), QTime(0, 0));
    // An invalid input gives an invalid result, not some default date.
    EXPECT_FALSE(D::DateTimeToUTCDateTime(QDateTime()).isValid());
}

// Runs under a zone with daylight-saving time and restores the previous zone.
class BerlinTime : public testing::Test {
protected:
    void SetUp() override {
        m_previous = qgetenv("TZ");
        // Kept apart from the value, so that a variable that was not set is removed again instead
        // of being left empty.
        m_hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library read TZ again; changing the variable alone may leave the old rules
        // in use.
        tzset();
    }
    void TearDown() override {
        if (m_hadZone) {
            qputenv("TZ", m_previous);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }

private:
    QByteArray m_previous;
    bool m_hadZone = false;
};

TEST_F(BerlinTime, UsesTheOffsetOfThatDay) {
    const QDateTime winter(QDate(2024, 1, 15), QTime(12, 0, 0, 123));
    // Half past midnight at UTC+2 is 22:30 UTC on the day before, so the date has to move along
    // with the time.
    const QDateTime summer(QDate(2024, 7, 15), QTime(0, 30, 0, 7));
    EXPECT_EQ(D::DateTimeToUTCDateTime(winter),
              QDateTime(QDate(2024, 1, 15), QTime(11, 0, 0, 123), Qt::UTC));
    EXPECT_EQ(D::DateTimeToUTCDateTime(summer),
              QDateTime(QDate(2024, 7, 14), QTime(22, 30, 0, 7), Qt::UTC));
    const QDateTime back =
        D::UTCDateTimeToDateTime(QDateTime(QDate(2024, 7, 14), QTime(22, 30, 0, 7)));
    EXPECT_EQ(back.date(), summer.date());
    EXPECT_EQ(back.time(), summer.time());
    // With the bias the local clock time stays as it is and the offset of that day is appended.
    EXPECT_EQ(D::TimeToUtcTimeStr(summer, true), QStringLiteral("2024-07-15T00:30:00.007+02:00"));
}

TEST(DateArithmetic, RangesAndQuarters) {
    const QDateTime a(QDate(2024, 1, 1), QTime(0, 0));
    const QDateTime b(QDate(2024, 1, 11), QTime(12, 0));
    // A value equal to the lower bound is inside for Between and outside for BetweenExclusive.
    EXPECT_TRUE(D::Between(a, a, b));
    EXPECT_FALSE(D::BetweenExclusive(a, a, b));
    EXPECT_TRUE(D::UeberschneidetSichZeitraum(a, b, b.addDays(-1), b.addDays(1)));
    // Periods that merely touch, one ending at b where the other starts, do not overlap.
    EXPECT_FALSE(D::UeberschneidetSichZeitraum(a, b, b, b.addDays(1)));
    // Whole days: the 10.5 days from a to b count as 10. A reversed range gives 0, and 40 years,
    // 14610 days, are capped at 9999.
    EXPECT_EQ(D::RechneDauer(a, b), 10);
    EXPECT_EQ(D::RechneDauer(b, a), 0);
    EXPECT_EQ(D::RechneDauer(a, a.addYears(40)), 9999);
    EXPECT_EQ(D::MaxDate(a, b), b);
    EXPECT_EQ(D::MinDate(a, b), a);
    // The first valid value wins; the second argument is the fallback for an empty list.
    EXPECT_EQ(D::Coalesce({QDateTime(), b}, a), b);
    EXPECT_EQ(D::Coalesce({}, a), a);
    EXPECT_EQ(D::FirstOfQuarter(QDate(2024, 8, 20)), QDate(2024, 7, 1));
    EXPECT_EQ(D::EndOfQuarter(QDate(2024, 2, 1)), QDate(2024, 3, 31));
    EXPECT_EQ(D::AddTimeToDate(a, QStringLiteral("01:02:03")), a.addSecs(3723));
    EXPECT_FALSE(D::AddTimeToDate(a, QStringLiteral("25:00:00")).isValid());
}

TEST(DateArithmetic, EasterSundayWithItsExceptions) {
    EXPECT_EQ(D::EasterSunday(2024), QDate(2024, 3, 31));
    EXPECT_EQ(D::EasterSunday(2025), QDate(2025, 4, 20));
    EXPECT_EQ(D::EasterSunday(1981), QDate(1981, 4, 19));  // 26 April becomes 19
    EXPECT_EQ(D::EasterSunday(1954), QDate(1954, 4, 18));  // 25 April becomes 18
    EXPECT_EQ(D::EasterSunday(2049), QDate(2049, 4, 18));
    EXPECT_THROW(D::EasterSunday(1583), EvykFehler);
}

TEST(TimeTexts, CheckAndUtcText) {
    // Hour 24 is accepted with any minute tested here, which a QTime would refuse.
    EXPECT_TRUE(D::vykZeitCheck(QStringLiteral("24:59")));
    EXPECT_FALSE(D::vykZeitCheck(QStringLiteral("25:00")));
    EXPECT_FALSE(D::vykZeitCheck(QStringLiteral("12:60")));
    EXPECT_FALSE(D::vykZeitCheck(QStringLiteral("1200")));

    const QDateTime value(QDate(2024, 7, 1), QTime(8, 9, 10, 11));
    // Without the bias the clock time is not converted, it just gets a Z. The result is therefore
    // the same in every zone.
    EXPECT_EQ(D::TimeToUtcTimeStr(value, false), QStringLiteral("2024-07-01T08:09:10.011Z"));
    const int offset = QDateTime(value.date(), value.time(), Qt::LocalTime).offsetFromUtc();
    const QString withBias = D::TimeToUtcTimeStr(value, true);
    EXPECT_TRUE(withBias.startsWith(QStringLiteral("2024-07-01T08:09:10.011")));
    // The zone of the machine is unknown here: at offset 0 the text ends in Z, otherwise it has to
    // parse back to the same instant.
    if (offset == 0) {
        EXPECT_TRUE(withBias.endsWith(u'Z'));
    } else {
        EXPECT_EQ(QDateTime::fromString(withBias, Qt::ISODateWithMs).toUTC(),
                  QDateTime(value.date(), value.time(), Qt::LocalTime).toUTC());
    }
}

TEST(SpecialDays, WeekendsBeforeTheList) {
    D::ClearSpecialDayList();
    const QDateTime monday(QDate(2024, 5, 6), QTime(0, 0));
    const QDateTime saturday(QDate(2024, 5, 4), QTime(0, 0));
    D::AddSpecialDay(monday, QStringLiteral("Betriebsruhe"));
    // The weekend is decided before the list is searched, so this entry has no effect and the text
    // stays "Samstag".
    D::AddSpecialDay(saturday, QStringLiteral("ignoriert"));
    EXPECT_EQ(D::IsSpecialDay(monday).DayType, TvykSpecialDayType::sdtSpecial);
    EXPECT_EQ(D::IsSpecialDay(monday).DayText, QStringLiteral("Betriebsruhe"));
    EXPECT_EQ(D::IsSpecialDay(saturday).DayText, QStringLiteral("Samstag"));
    // An entry matches its exact date and time: one second past midnight is already a normal day.
    EXPECT_EQ(D::IsSpecialDay(monday.addSecs(1)).DayType, TvykSpecialDayType::sdtNormal);
    EXPECT_EQ(D::IsSpecialDay(QDateTime()).DayType, TvykSpecialDayType::sdtNormal);
    D::ClearSpecialDayList();
    EXPECT_EQ(D::IsSpecialDay(monday).DayType, TvykSpecialDayType::sdtNormal);
}

}  // namespace
