/*
 * Checks that the byte-based value reader and the general text conversion agree on the same field
 * definition and text. Small helpers run either path and pack success flag, value and error text
 * into one record, so that the tests can compare them side by side. A random test then compares
 * short decimals with the standard library bit by bit, and a last one reuses one variant for
 * several reads. The date-time cases depend on the Berlin zone that the fixture sets for the
 * length of a test.
 */
#include "foundation/BerlinTime.h"
#include "foundation/DatasetValueText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <charconv>
#include <cstring>
#include <random>
#include <string>

namespace {

TvykFieldDef Field(TFieldType type) {
    TvykFieldDef def;
    def.Name = QStringLiteral("V");
    def.DataType = type;
    return def;
}

// Outcome of one conversion. Value matters when Ok is true, Error when it is false.
struct Reading {
    bool Ok = false;
    QVariant Value;
    QString Error;
};

// A new reader for each call, so no state of an earlier case can influence the result. The
// conversion writes straight into the record's Value and Error.
Reading ByReader(const TvykFieldDef& def, const char* text) {
    TvykDatasetValueReader reader;
    Reading r;
    r.Ok = reader.FromUtf8(def, text, r.Value, r.Error);
    return r;
}

Reading ByText(const TvykFieldDef& def, const char* text) {
    Reading r;
    r.Ok = TvykDatasetValueText::FromText(def, QString::fromUtf8(text), r.Value, r.Error);
    return r;
}

// The zone is set when the fixture is built, before the test body, and put back when it is
// destroyed.
class DatasetValueReader : public ::testing::Test {
protected:
    BerlinTime m_berlin;  // offsets in the texts have a known local meaning
};

// The reader reads numbers, Booleans and zoned date-times from the bytes on a way
// of its own; it must give exactly what the general text conversion gives (value,
// type, local clock time and offset), and refuse what it refuses.
TEST_F(DatasetValueReader, FastFormsAgreeWithTheGeneralConversion) {
    // The flag ok is the expected outcome for both paths. Many cases sit in pairs around a limit:
    // 2147483647 fits a 32-bit integer and 2147483648 does not, 2000 is a leap year and 1900 is
    // not, and +14:00 is taken while +15:00 is refused.
    const struct {
        TFieldType type;
        const char* text;
        bool ok;
    } cases[] = {
        {TFieldType::ftDateTime, "2024-01-15T10:00:00Z", true},
        {TFieldType::ftDateTime, "2024-07-01T02:45:30.123+05:30", true},
        {TFieldType::ftDateTime, "2024-02-29T23:59:59.999-01:00", true},
        {TFieldType::ftDateTime, "2000-02-29T00:00:00Z", true},
        {TFieldType::ftDateTime, "0001-01-01T00:00:00Z", true},
        {TFieldType::ftDateTime, "9999-12-31T23:59:59.999+14:00", true},
        {TFieldType::ftDateTime, "1899-12-30T00:00:00Z", true},
        {TFieldType::ftDateTime, "2024-03-31T01:30:00Z", true},    // in the spring gap
        {TFieldType::ftDateTime, "2024-10-27T00:30:00Z", true},    // in the autumn fold
        {TFieldType::ftDateTime, "2024-07-01T10:00:00,5Z", true},  // comma fraction
        {TFieldType::ftDateTime, "2024-07-01T10:00:00.1234567Z", true},
        {TFieldType::ftDateTime, " 2024-07-01T10:00:00Z\n", true},
        {TFieldType::ftDateTime, "2024-07-01T10:00:00", true},  // local clock time
        {TFieldType::ftDateTime, "2023-02-29T00:00:00Z", false},
        {TFieldType::ftDateTime, "1900-02-29T00:00:00Z", false},
        {TFieldType::ftDateTime, "2024-04-31T00:00:00Z", false},
        {TFieldType::ftDateTime, "2024-13-01T00:00:00Z", false},
        {TFieldType::ftDateTime, "0000-01-01T00:00:00Z", false},
        {TFieldType::ftDateTime, "2024-07-01T24:00:00Z", false},
        {TFieldType::ftDateTime, "2024-07-01T23:60:00Z", false},
        {TFieldType::ftDateTime, "2024-07-01T23:59:60Z", false},
        {TFieldType::ftDateTime, "2024-07-01T10:00:00.Z", false},
        {TFieldType::ftDateTime, "2024-07-01T10:00:00+15:00", false},
        {TFieldType::ftDateTime, "2024-07-01T10:00:00+01:60", false},
        {TFieldType::ftDateTime, "2024-07-01T10:00:00ZZ", false},
        {TFieldType::ftFloat, "0", true},
        {TFieldType::ftFloat, "-0", true},
        {TFieldType::ftFloat, "+1.5", true},
        {TFieldType::ftFloat, "12.125", true},
        {TFieldType::ftFloat, "0.1", true},
        {TFieldType::ftFloat, "123456789012345", true},
        {TFieldType::ftFloat, "1234567890123456", true},
        {TFieldType::ftFloat, "0.000000000000001", true},
        {TFieldType::ftFloat, "0.30000000000000004", true},
        {TFieldType::ftFloat, "1e-5", true},
        {TFieldType::ftFloat, "1.5E3", true},
        {TFieldType::ftFloat, "1.7976931348623157e308", true},
        {TFieldType::ftFloat, " 3.25 ", true},
        {TFieldType::ftFloat, "2,5", false},
        {TFieldType::ftFloat, ".5", false},
        {TFieldType::ftFloat, "5.", false},
        {TFieldType::ftFloat, "-", false},
        {TFieldType::ftFloat, "1.5.2", false},
        {TFieldType::ftFloat, "inf", false},
        {TFieldType::ftInteger, "-3", true},
        {TFieldType::ftInteger, "+7", true},
        {TFieldType::ftInteger, " 42 ", true},
        {TFieldType::ftInteger, "2147483647", true},
        {TFieldType::ftInteger, "2147483648", false},
        {TFieldType::ftSmallint, "-32769", false},
        {TFieldType::ftLargeint, "9007199254740993", true},
        {TFieldType::ftLargeint, "9223372036854775808", false},
        {TFieldType::ftInteger, "12a", false},
        {TFieldType::ftBoolean, "True", true},
        {TFieldType::ftBoolean, "fAlSe", true},
        {TFieldType::ftBoolean, "0.0", true},
        {TFieldType::ftBoolean, "2.5", true},
        {TFieldType::ftBoolean, "yes", false},
        {TFieldType::ftInteger, "", true},  // empty: null
        {TFieldType::ftDateTime, "  ", true},
    };
    for (const auto& c : cases) {
        const TvykFieldDef def = Field(c.type);
        const Reading fast = ByReader(def, c.text);
        const Reading general = ByText(def, c.text);
        EXPECT_EQ(fast.Ok, c.ok) << c.text << ": " << fast.Error.toStdString();
        EXPECT_EQ(general.Ok, c.ok) << c.text;
        if (!fast.Ok) {
            // Refused texts must also give the same message, so a caller cannot tell which path
            // read the value. The value is not compared then.
            EXPECT_EQ(fast.Error, general.Error) << c.text;
            continue;
        }
        // The type is checked on its own because QVariant can compare numbers of different types
        // as equal.
        EXPECT_EQ(fast.Value.typeId(), general.Value.typeId()) << c.text;
        EXPECT_EQ(fast.Value, general.Value) << c.text;
        // Two QDateTime values are equal when they name the same instant, whatever their offsets,
        // so clock time and offset need checks of their own. In the autumn fold 00:30 UTC and
        // 01:30 UTC both show 02:30 in Berlin, and the offset, 7200 or 3600 seconds, tells them
        // apart.
        if (fast.Value.typeId() == QMetaType::QDateTime) {
            const QDateTime a = fast.Value.toDateTime();
            const QDateTime b = general.Value.toDateTime();
            EXPECT_EQ(a.date(), b.date()) << c.text;
            EXPECT_EQ(a.time(), b.time()) << c.text;
            EXPECT_EQ(a.offsetFromUtc(), b.offsetFromUtc()) << c.text;
        }
    }
    // Summer in Berlin: 10:00 UTC is 12:00 local.
    const Reading summer = ByReader(Field(TFieldType::ftDateTime), "2024-07-01T10:00:00Z");
    EXPECT_EQ(summer.Value.toDateTime().time(), QTime(12, 0));
    EXPECT_EQ(summer.Value.toDateTime().offsetFromUtc(), 7200);
}

// Short decimals are read without from_chars; every one must come out as the very
// same double that from_chars gives.
TEST_F(DatasetValueReader, ShortDecimalsReadBitForBitLikeFromChars) {
    // The fixed seed gives the same texts in every run, so a failure can be repeated.
    std::mt19937_64 random(20261218);
    const TvykFieldDef def = Field(TFieldType::ftFloat);
    TvykDatasetValueReader reader;
    int mismatches = 0;
    // Stops after five mismatches to keep the output short if the reading is wrong in general.
    for (int i = 0; i < 50000 && mismatches < 5; ++i) {
        // One to fifteen digits: a whole number below 10^15 is held exactly by a double, whose
        // exact range reaches 2^53, about 9.007 * 10^15.
        const int digits = 1 + int(random() % 15);
        std::string text = random() % 4 == 0 ? "-" : "";
        for (int d = 0; d < digits; ++d) {
            text += char('0' + random() % 10);
        }
        // Number of digits behind the point. With 0 or all digits no point is inserted, since
        // forms such as "5." and ".5" are refused. Counting from the end leaves a minus sign out
        // of it: "-12345" with 2 becomes "-123.45".
        const int point = int(random() % std::uint64_t(digits + 1));
        if (point > 0 && point < digits) {
            text.insert(text.size() - std::size_t(point), 1, '.');
        }
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        QVariant value;
        QString error;
        ASSERT_TRUE(reader.FromUtf8(def, text.c_str(), value, error)) << text;
        const double read = value.toDouble();
        // Compares the bytes because == treats 0.0 and -0.0 as equal, and a text such as "-0" must
        // keep its sign.
        if (std::memcmp(&read, &expected, sizeof read) != 0) {
            ++mismatches;
            ADD_FAILURE() << text << " read as " << read << ", from_chars gives " << expected;
        }
    }
}

// A field listed twice in a row: the later element's value replaces the earlier
// one, also when the earlier one was of another type.
TEST_F(DatasetValueReader, AFilledSlotIsReplaced) {
    TvykDatasetValueReader reader;
    QString error;
    // Starts with a string, so the integer read next has to change the type of the slot and not
    // just its content.
    QVariant slot = QStringLiteral("alt");
    ASSERT_TRUE(reader.FromUtf8(Field(TFieldType::ftInteger), "5", slot, error));
    EXPECT_EQ(slot.typeId(), QMetaType::LongLong);
    EXPECT_EQ(slot.toLongLong(), 5);
    ASSERT_TRUE(reader.FromUtf8(Field(TFieldType::ftString), "neu", slot, error));
    // Same type twice in a row: the longer text must replace "neu" completely.
    ASSERT_TRUE(reader.FromUtf8(Field(TFieldType::ftString), "neuer", slot, error));
    EXPECT_EQ(slot.toString(), QStringLiteral("neuer"));
    ASSERT_TRUE(
        reader.FromUtf8(Field(TFieldType::ftDateTime), "2024-01-15T10:00:00Z", slot, error));
    ASSERT_TRUE(
        reader.FromUtf8(Field(TFieldType::ftDateTime), "2024-01-15T11:00:00Z", slot, error));
    // 11:00 UTC is 12:00 in Berlin in January. A value left over from the read before would show
    // 11:00.
    EXPECT_EQ(slot.toDateTime().time(), QTime(12, 0));
}

}  // namespace
