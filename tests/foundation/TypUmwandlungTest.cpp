/*
 * Tests the conversions between values and text: floating-point numbers, dates, ISO weeks, times
 * and a few small forms. The number tests mostly run under a German locale with a decimal comma,
 * to prove that the formatting and parsing ignore the process settings. Tables pair each input
 * with its result, and unreadable text is expected to give the caller's default or an invalid date
 * or time.
 */
#include "foundation/TypUmwandlung.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

using F = TvykTypUmwandlungFunction;

// Runs a test under a German process locale, where the decimal separator is ",",
// and restores the previous locale afterwards.
class GermanLocale : public testing::Test {
protected:
    // Changes both the C locale and Qt's default, since number code may depend on either. Both old
    // values are stored before the first change, so TearDown can restore them even when the test
    // is skipped.
    void SetUp() override {
        // The returned pointer belongs to the C library and may be overwritten by the next
        // setlocale call, so the text is copied into a string.
        m_previousC = std::setlocale(LC_ALL, nullptr);
        m_previousQt = QLocale();
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
            GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
        }
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override {
        std::setlocale(LC_ALL, m_previousC.c_str());
        QLocale::setDefault(m_previousQt);
    }

private:
    std::string m_previousC;
    QLocale m_previousQt;
};

using FloatTextTest = GermanLocale;

TEST_F(FloatTextTest, FormatsWithPointAndFifteenDigits) {
    ASSERT_EQ(std::localeconv()->decimal_point[0], ',');  // the trap is armed
    // Plain notation covers 0.0001 up to just below 1E15; outside that range the exponent form is
    // used, without a plus sign or leading zeros. Negative zero loses its sign, and trailing zeros
    // are dropped.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1234.5, "1234.5"},
        {1.5, "1.5"},
        {2, "2"},
        {-0.25, "-0.25"},
        {0, "0"},
        {-0.0, "0"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {1.5e-6, "1.5E-6"},
        {1e20, "1E20"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {1234567.0, "1234567"},
        {0.1 + 0.2, "0.3"},  // 15 significant digits absorb the binary error
        {1.0 / 3.0, "0.333333333333333"},
        {123456789012345678.0, "1.23456789012346E17"},
        {-1.25e-7, "-1.25E-7"},
        {100, "100"},
        {9.9999999999999999e14, "1E15"},  // rounds up into the exponent range
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::vykFloatToStr(c.value), QString::fromLatin1(c.text)) << c.text;
    }
    // The separator given here replaces the point, independent of the locale.
    EXPECT_EQ(F::vykFloatToStrSeperator(1234.5, u','), QStringLiteral("1234,5"));
}

TEST_F(FloatTextTest, ParsesPointGrammarOnly) {
    // Outer blanks and a sign are allowed, and a point needs digits on both sides, so "1." and
    // ".5" give the default 7. A comma is refused in any role, and "1e400" fails because it
    // exceeds the range of a double.
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"2.5", 2.5},       {"  2.5  ", 2.5}, {"-0.25", -0.25}, {"+3", 3},   {"1E3", 1000},
        {"1.5e-6", 1.5e-6}, {"0", 0},         {"007", 7},       {"1,5", 7},  {"1.000,5", 7},
        {"1,000.5", 7},     {"abc", 7},       {"", 7},          {"   ", 7},  {"1.", 7},
        {".5", 7},          {"1e", 7},        {"1e400", 7},     {"1.5x", 7}, {"- 1", 7},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(F::vykStrToFloatDef(QString::fromLatin1(c.text), 7), c.expected)
            << '"' << c.text << '"';
    }
    // The form without a default falls back to 0.
    EXPECT_DOUBLE_EQ(F::vykStrToFloat(QStringLiteral("x")), 0);
}

TEST_F(FloatTextTest, RoundTripsEveryFormattedValue) {
    for (double value : {1234.5, -0.000123, 1e-300, 6.02214076e23, 70750.4989, 0.1}) {
        const QString text = F::vykFloatToStr(value);
        // NaN equals nothing, so a failed parse cannot pass as a match. The values have at most 15
        // significant digits, so the text loses nothing.
        EXPECT_DOUBLE_EQ(F::vykStrToFloatDef(text, std::nan("")), value) << text.toStdString();
    }
}

TEST(FloatTextExt, UsesTheGivenDecimalSeparator) {
    EXPECT_DOUBLE_EQ(F::vykStrToFloatDefExt(QStringLiteral("1,5"), 7, u',', u'.'), 1.5);
    EXPECT_DOUBLE_EQ(F::vykStrToFloatDefExt(QStringLiteral("1.5"), 7, u',', u'.'), 7);
    // The grouping character is not skipped: a text with thousands separators gives the default,
    // even when they are placed correctly.
    EXPECT_DOUBLE_EQ(F::vykStrToFloatDefExt(QStringLiteral("1.000,5"), 7, u',', u'.'), 7);
    EXPECT_DOUBLE_EQ(F::vykStrToFloatDefExt(QStringLiteral("1.5"), 7, u'.', u','), 1.5);
}

TEST(DateText, ReadsYearMonthDayByPosition) {
    // The parts are taken by position, so other separators and a trailing time do no harm.
    // Impossible days, a text that is too short and year 0 give an invalid date, and two invalid
    // QDate values compare equal.
    const struct {
        const char* text;
        QDate expected;
    } cases[] = {
        {"2024-05-06", QDate(2024, 5, 6)},
        {"2024/05/06", QDate(2024, 5, 6)},
        {"2024-05-06T12:00:00", QDate(2024, 5, 6)},
        {"2024-02-29", QDate(2024, 2, 29)},
        {"2024-02-30", QDate()},
        {"2023-02-29", QDate()},
        {"2024-13-01", QDate()},
        {"2024-xx-01", QDate()},
        {"2024-05", QDate()},
        {"", QDate()},
        {"0000-01-01", QDate()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::StrToDateYYYY_MM_DD(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

TEST(DateText, OtherDateForms) {
    EXPECT_EQ(F::StrToDateDD_MM_YYYY(QStringLiteral("06.05.2024")), QDate(2024, 5, 6));
    EXPECT_FALSE(F::StrToDateDD_MM_YYYY(QStringLiteral("31.04.2024")).isValid());
    EXPECT_EQ(F::StrToDateYYYYMMDD(QStringLiteral("20240506")), QDate(2024, 5, 6));
    // This form expects eight digits without separators, so the dashed date is refused rather than
    // misread.
    EXPECT_FALSE(F::StrToDateYYYYMMDD(QStringLiteral("2024-05-06")).isValid());
    EXPECT_FALSE(F::StrToDateYYYYMMDD(QStringLiteral("20241306")).isValid());

    EXPECT_EQ(F::DateToStrYYYY_MM_DD(QDate(2024, 5, 6)), QStringLiteral("2024-05-06"));
    // An invalid date is written as zeros in the same layout instead of an empty text.
    EXPECT_EQ(F::DateToStrYYYY_MM_DD(QDate()), QStringLiteral("0000-00-00"));
    EXPECT_EQ(F::DateToStrYYYY_MM_DD_Quoted(QDate(2024, 5, 6)), QStringLiteral("'2024-05-06'"));
    EXPECT_EQ(F::DateToStrYYYYMMDD(QDate()), QStringLiteral("00000000"));
    EXPECT_EQ(F::DateTimeToStrYYYY_MM_DD(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10))),
              QStringLiteral("2024-05-06 07:08:09.010"));
    EXPECT_EQ(F::DateToStrForMemTableFilter(QDate(2024, 5, 6)), QStringLiteral("'06.05.2024'"));
    // The zero date comes without the quotes that a valid date gets.
    EXPECT_EQ(F::DateToStrForMemTableFilter(QDate()), QStringLiteral("00.00.0000"));
}

TEST(DateText, IsoWeeks) {
    // 1 January 2021 belongs to week 53 of 2020.
    EXPECT_EQ(F::DateWeekOfYearStringWeekYear(QDate(2021, 1, 1)), QStringLiteral("53/2020"));
    EXPECT_EQ(F::DateWeekOfYearStringYearWeek(QDate(2024, 3, 4)), QStringLiteral("2024/10"));
    EXPECT_EQ(F::DateWeekOfYearStringWeekYear(QDate()), QStringLiteral("0"));
    // The result is the Monday of the week. Week 1 of 2021 starts on 4 January, because the days
    // before it still belong to week 53 of 2020.
    EXPECT_EQ(F::WeekYearToDate(QStringLiteral("01/2021")), QDate(2021, 1, 4));
    EXPECT_EQ(F::WeekYearToDate(QStringLiteral("53/2020")), QDate(2020, 12, 28));
    EXPECT_FALSE(F::WeekYearToDate(QString()).isValid());
    EXPECT_FALSE(F::WeekYearToDate(QStringLiteral("xx/2021")).isValid());
}

TEST(DateText, TimesAndSmallForms) {
    // QTime has no 24:00, so the end of the day becomes its last millisecond; 25:00:00 stays
    // invalid.
    EXPECT_EQ(F::TimeStringToDateTime(QStringLiteral("24:00")), QTime(23, 59, 59, 999));
    EXPECT_EQ(F::TimeStringToDateTime(QStringLiteral("12:34:56")), QTime(12, 34, 56));
    EXPECT_EQ(F::TimeStringToDateTime(QStringLiteral("12:34")), QTime(12, 34, 0));
    EXPECT_FALSE(F::TimeStringToDateTime(QStringLiteral("25:00:00")).isValid());

    EXPECT_TRUE(F::vykStrToBoolean(QStringLiteral("j")));
    // The full word is not accepted as true, although "j" is.
    EXPECT_FALSE(F::vykStrToBoolean(QStringLiteral("Ja")));
    EXPECT_EQ(F::vykIntTo8BitBinaerStr(5), QStringLiteral("00000101"));
    EXPECT_EQ(F::vykIntTo8BitBinaerStr(0), QStringLiteral("00000000"));
    // 512 is 1000000000 in binary, ten digits, of which the first eight are kept; the low byte
    // would be all zeros.
    EXPECT_EQ(F::vykIntTo8BitBinaerStr(512), QStringLiteral("10000000"));
}

}  // namespace
