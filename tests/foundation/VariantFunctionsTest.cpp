/*
 * Pins how TvykVariantFunctions, called through the alias V, turns QVariant values into floats,
 * integers, booleans, texts and dates. The Def forms return the caller's default for null or
 * unreadable input, while the forms without a default fall back to a neutral value such as 0 or an
 * invalid date. Numeric texts are tried in German format first. Dates and numbers convert into
 * each other through a day count whose day 0 is 1899-12-30.
 */
#include "foundation/VariantFunctions.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

using V = TvykVariantFunctions;

// A valid QVariant that holds nullptr, unlike QVariant(), which holds no type at all; the
// converters have to treat both as null.
const QVariant kNull = QVariant::fromValue(nullptr);

TEST(VariantToFloat, DefaultsAndTexts) {
    // "1.234,5" loses its thousands dot and gives 1234.5, while "1.5" has no group of three digits
    // after the dot and is read with a decimal point. 1900-01-01 lies two days after day 0, and
    // 06:00 on 1899-12-31 is 1 + 6/24 = 1.25.
    const struct {
        QVariant value;
        double expected;  // with default 7
    } cases[] = {
        {QVariant(), 7},
        {kNull, 7},
        {QVariant(QStringLiteral("abc")), 7},
        {QVariant(QString()), 7},
        {QVariant(QStringLiteral("1,5")), 1.5},  // operator format
        {QVariant(QStringLiteral("1.234,5")), 1234.5},
        {QVariant(QStringLiteral("1.5")), 1.5},  // no German number: "." grammar
        {QVariant(QStringLiteral(" 2,5 ")), 2.5},
        {QVariant(QByteArray("3,25")), 3.25},
        {QVariant(2.75), 2.75},
        {QVariant(42), 42},
        {QVariant(qint64(1) << 40), 1099511627776.0},
        {QVariant(true), 1},
        {QVariant(QDate(1900, 1, 1)), 2},
        {QVariant(QDateTime(QDate(1899, 12, 31), QTime(6, 0))), 1.25},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(V::vykVarToFloatDef(c.value, 7), c.expected)
            << c.value.toString().toStdString();
    }
    EXPECT_EQ(V::vykVarToFloat(kNull), 0);
    EXPECT_EQ(V::vykVarToFloat(QVariant(QStringLiteral("abc"))), 0);
}

// Values from the server never throw out of a handler: they fall back to the default.
TEST(VariantToInt, NeverThrows) {
    EXPECT_NO_THROW(V::vykVarToInt(QVariant(QStringLiteral("abc"))));
    EXPECT_EQ(V::vykVarToIntDef(QVariant(QStringLiteral("abc")), -1), -1);
    EXPECT_EQ(V::vykVarToIntDef(QVariant(1e12), -1), -1);  // out of range, not wrapped
    EXPECT_EQ(V::vykVarToIntDef(kNull, -1), -1);
    EXPECT_EQ(V::vykVarToInt(QVariant(QStringLiteral("1.000"))), 1000);
    EXPECT_EQ(V::vykVarToInt(QVariant(2.5)), 2);  // ties to even
    EXPECT_EQ(V::vykVarToInt(QVariant(3.5)), 4);
    EXPECT_EQ(V::vykVarToInt(QVariant(QStringLiteral("-17"))), -17);
    EXPECT_EQ(V::vykVarToInt(QVariant(qint64(123))), 123);
}

TEST(VariantToBool, TextsAndNumbers) {
    EXPECT_TRUE(V::vykVarToBoolDef(QVariant(), true));
    EXPECT_TRUE(V::vykVarToBoolDef(QVariant(QString()), true));
    EXPECT_TRUE(V::vykVarToBool(QVariant(QStringLiteral("TRUE"))));
    EXPECT_FALSE(V::vykVarToBoolDef(QVariant(QStringLiteral("false")), true));
    EXPECT_TRUE(V::vykVarToBool(QVariant(QStringLiteral("-1"))));
    EXPECT_FALSE(V::vykVarToBool(QVariant(0)));
    // The text is neither a known word nor a number, so the default decides; asking with both
    // defaults proves it.
    EXPECT_TRUE(V::vykVarToBoolDef(QVariant(QStringLiteral("vielleicht")), true));
    EXPECT_FALSE(V::vykVarToBoolDef(QVariant(QStringLiteral("vielleicht")), false));
}

TEST(VariantToStr, GermanTextsForTheOperator) {
    EXPECT_EQ(V::vykVarToStrDef(kNull, QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(V::vykVarToStr(QVariant()), QString());
    EXPECT_EQ(V::vykVarToStr(QVariant(1234.5)), QStringLiteral("1234,5"));
    EXPECT_EQ(V::vykVarToStr(QVariant(12)), QStringLiteral("12"));
    EXPECT_EQ(V::vykVarToStr(QVariant(true)), QStringLiteral("True"));
    EXPECT_EQ(V::vykVarToStr(QVariant(QDate(2024, 5, 6))), QStringLiteral("06.05.2024"));
    EXPECT_EQ(V::vykVarToStr(QVariant(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)))),
              QStringLiteral("06.05.2024 07:08:09"));
    // Midnight drops the time part, so a date-time at 00:00 reads like a plain date.
    EXPECT_EQ(V::vykVarToStr(QVariant(QDateTime(QDate(2024, 5, 6), QTime(0, 0)))),
              QStringLiteral("06.05.2024"));
    EXPECT_EQ(V::vykVarToStr(QVariant(QStringLiteral("Text"))), QStringLiteral("Text"));
}

TEST(VariantToDate, DayCountsAndDates) {
    const QDateTime noon(QDate(2024, 5, 6), QTime(12, 0));
    EXPECT_EQ(V::vykVarToDateTime(QVariant(noon)), noon);
    EXPECT_EQ(V::vykVarToDateTime(QVariant(V::DateTimeToDayCount(noon))), noon);
    EXPECT_EQ(V::vykVarToDate(QVariant(QDate(2024, 5, 6))), QDate(2024, 5, 6));
    EXPECT_EQ(V::vykVarToDate(QVariant(45418)), QDate(2024, 5, 6));
    EXPECT_FALSE(V::vykVarToDateTime(QVariant(QStringLiteral("2024-05-06"))).isValid());
    // A count of 0 is treated as no date here, although day 0 has a calendar day.
    EXPECT_FALSE(V::vykVarToDateTime(QVariant(0)).isValid());
    EXPECT_FALSE(V::vykVarToDateTime(kNull).isValid());
    EXPECT_EQ(V::vykVarToDateTimeDef(QVariant(QStringLiteral("x")), noon), noon);
    // In a negative count the whole part goes back in days, but the fraction still runs forward
    // within the day: -1.25 is one day before 1899-12-30, then 0.25 * 24 = 6 hours after midnight.
    EXPECT_EQ(V::DayCountToDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_DOUBLE_EQ(V::DateTimeToDayCount(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
}

TEST(VariantEmpty, NullsAndEmptyTexts) {
    EXPECT_TRUE(V::VarIsEmptyOrNull(QVariant()));
    EXPECT_TRUE(V::VarIsEmptyOrNull(kNull));
    EXPECT_TRUE(V::VarIsEmptyOrNull(QVariant(QString())));
    EXPECT_FALSE(V::VarIsEmptyOrNull(QVariant(QStringLiteral(" "))));
    EXPECT_FALSE(V::VarIsEmptyOrNull(QVariant(0)));
}

}  // namespace
