/*
 * Tests the decoding of GS1-128 element strings and of 13-digit in-store codes into article
 * number, dates, weight, batch and storage ids. The base decoder is told which identifier the text
 * must start with, then works through the elements from left to right and keeps what it cannot
 * read as rest. The other functions return single values, such as the goods receipt reference or a
 * quantity, or try several kinds of code. Failures are reported by a flag and a German message,
 * not by an exception.
 */
#include "foundation/EAN128.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>

namespace {

using Kind = TvykEANErkennungszeigen;

TEST(EAN128Test, DecodesElementStrings) {
    // The first case reads as 01 with 14 digits, whose leading zero is dropped in the article
    // number, then 15 with 251231 for 31 December 2025, then 3103 with 001250. The last digit of
    // 3103 is the number of decimals, so the weight is 1.250. Likewise 3302 with 000750 gives
    // 7.50. Success does not mean that everything was read: unread text stays in the rest code.
    const struct {
        const char* code;
        Kind kind;
        bool success;
        const char* ean;
        QDate mhd;
        const char* charge;
        double weight;
        const char* place;
        const char* rest;
    } cases[] = {
        // article, best-before, weight with 3 decimals
        {"0104012345678901152512313103001250", Kind::eeEan, true, "4012345678901",
         QDate(2025, 12, 31), "", 1.25, "", ""},
        // kilograms from 310n and 330n only: the pound weight 320n is no kilograms
        {"01040123456789013302000750", Kind::eeEan, true, "4012345678901", {}, "", 7.5, "", ""},
        {"01040123456789013202000750", Kind::eeEan, true, "4012345678901", {}, "", 0, "", ""},
        // 311 takes nothing but consumes its ten characters; other dates are skipped
        {"0104012345678901311100125017250101",
         Kind::eeEan,
         true,
         "4012345678901",
         {},
         "",
         0,
         "",
         ""},
        // a batch of up to 20 characters is taken as the last element
        {"010401234567890110AB-12", Kind::eeEan, true, "4012345678901", {}, "AB-12", 0, "", ""},
        // a longer batch is not: decoding stops with the batch as rest
        {"100123456789012345678901",
         Kind::eeCharge,
         true,
         "",
         {},
         "",
         0,
         "",
         "100123456789012345678901"},
        // place with leading zeros, then a batch
        {"950000012310ABC", Kind::eeLagerplatzId, true, "", {}, "ABC", 0, "00000123", ""},
        // an empty or non-numeric place id is refused
        {"95", Kind::eeLagerplatzId, false, "", {}, "", 0, "", "95"},
        {"95ABCDEFGH", Kind::eeLagerplatzId, false, "", {}, "", 0, "", "95ABCDEFGH"},
        // an unknown identifier stops decoding and is kept as rest
        {"960000004221XYZ", Kind::eeLagerortId, true, "", {}, "", 0, "00000042", "21XYZ"},
        // identifier 99 is not decoded
        {"991234", Kind::eeCustom, true, "", {}, "", 0, "", "991234"},
        {"1512", Kind::eeUnknowen, false, "", {}, "", 0, "", "1512"},
    };
    for (const auto& c : cases) {
        const auto r = TvykEAN128::DecodeGS1_128(c.code, c.kind);
        SCOPED_TRACE(c.code);
        EXPECT_EQ(r.Success, c.success) << r.Info.toStdString();
        EXPECT_EQ(r.EAN, c.ean);
        // For cases without a best-before date both sides are invalid dates, which compare as
        // equal.
        EXPECT_EQ(r.MHD, c.mhd);
        EXPECT_EQ(r.Charge, c.charge);
        EXPECT_DOUBLE_EQ(r.GewichtinKG, c.weight);
        EXPECT_EQ(r.vykLagerplatzID, c.place);
        EXPECT_EQ(r.RestCode, c.rest);
        // The original text is kept unchanged, also when decoding fails.
        EXPECT_EQ(r.orgCode, c.code);
    }
}

TEST(EAN128Test, ConversionErrorsFailAndKeepWhatWasDecoded) {
    // The message quotes the text that failed. For dates these are the six characters behind the
    // identifier: 240230 is 30 February, and day 00 is refused too. For weights the quote starts
    // with the decimals digit, so 3103 followed by 001 gives '3001', and seven decimals are
    // refused with '7001250'.
    const struct {
        const char* code;
        const char* info;
    } cases[] = {
        {"010401234567890115240230", "'240230' ist kein gültiges Datum"},
        {"010401234567890115250100", "'250100' ist kein gültiges Datum"},
        {"01040123456789011525x231", "'25x231' ist kein gültiger Zahlenwert"},
        {"01040123456789013103001", "'3001' ist kein gültiger Zahlenwert"},
        {"01040123456789013107001250", "'7001250' ist kein gültiger Zahlenwert"},
    };
    for (const auto& c : cases) {
        const auto r = TvykEAN128::DecodeGS1_128(c.code, Kind::eeEan);
        SCOPED_TRACE(c.code);
        EXPECT_FALSE(r.Success);
        EXPECT_EQ(r.Info, c.info);
        // The article number stands before the faulty element and survives the error; the date
        // stays unset.
        EXPECT_EQ(r.EAN, "4012345678901");
        EXPECT_FALSE(r.MHD.isValid());
    }
}

TEST(EAN128Test, RefusesWrongPrefixAndShortTexts) {
    // The kind sets the required start of the text: a batch needs 10, and this code starts with
    // 95.
    auto r = TvykEAN128::DecodeGS1_128("950001", Kind::eeCharge);
    EXPECT_FALSE(r.Success);
    EXPECT_EQ(r.Info, "Erkennungszeichen 10 unbekannt");
    // Only five characters follow the identifier 01, which needs 14.
    r = TvykEAN128::DecodeGS1_128("0140123", Kind::eeEan);
    EXPECT_FALSE(r.Success);
    EXPECT_EQ(r.Info, "Mindestdatenlänge für 01 (14) ungültig!");
}

TEST(EAN128Test, GoodsReceiptReferenceAsInteger) {
    // The reference is the first ten characters behind the 10: 0000123456 becomes 123456. In the
    // second case the characters 9100007 follow it and are dropped. Signs and blanks are refused,
    // although common number parsers would take them, and -1 is the value of a failed result.
    const struct {
        const char* code;
        bool success;
        int value;
    } cases[] = {
        {"100000123456", true, 123456},
        {"1000001234569100007", true, 123456},  // piece suffix behind the reference
        {"102147483647", true, 2147483647},
        {"102147483648", false, -1},  // more than 32 bits hold: refused, not wrapped
        {"109999999999", false, -1},
        {"10000012345678901234567", false, -1},  // 21 characters: batch not taken
        {"10+000012345", false, -1},
        {"10 000012345", false, -1},
        {"950000012345", false, -1},
    };
    for (const auto& c : cases) {
        const auto r = TvykEAN128::DecodeLagerzugangsreferenzFromBarcodeAsInteger(c.code);
        EXPECT_EQ(r.Success, c.success) << c.code;
        EXPECT_EQ(r.Value, c.value) << c.code;
    }
    // The text form cuts off the same suffix but keeps the leading zeros.
    EXPECT_EQ(TvykEAN128::DecodeLagerzugangsreferenzFromBarcode("1000001234569100007").Value,
              "0000123456");
}

TEST(EAN128Test, StorageIdsKeepLeadingZeros) {
    auto r = TvykEAN128::DecodeLagerPlatzIDFromBarcode("9500000042");
    EXPECT_TRUE(r.Success);
    EXPECT_EQ(r.Value, "00000042");
    // Each of the two functions accepts its own identifier: 96 names a storage location and is
    // refused where 95 is required.
    EXPECT_FALSE(TvykEAN128::DecodeLagerPlatzIDFromBarcode("9600000042").Success);
    r = TvykEAN128::DecodeLagerOrtIDFromBarcode("9600000042");
    EXPECT_TRUE(r.Success);
    EXPECT_EQ(r.Value, "00000042");
}

TEST(EAN128Test, Decode128PrefersTheReferenceThenTheArticle) {
    // A text starting with 10 is read as a reference, and the article number stays empty.
    auto r = TvykEAN128::Decode128("100000123456");
    EXPECT_TRUE(r.Success);
    EXPECT_EQ(r.LzrIdNr, 123456);
    EXPECT_EQ(r.EAN, "");

    // Starts with the article, so all elements are decoded. The batch at the end, 0000000777, is
    // returned as text and also as the reference number 777.
    r = TvykEAN128::Decode128("0104012345678901152512313103001250100000000777");
    EXPECT_TRUE(r.Success);
    EXPECT_EQ(r.EAN, "4012345678901");
    EXPECT_DOUBLE_EQ(r.Gewicht, 1.25);
    EXPECT_EQ(r.MHD, QDate(2025, 12, 31));
    EXPECT_EQ(r.Charge, "0000000777");
    EXPECT_EQ(r.LzrIdNr, 777);

    r = TvykEAN128::Decode128("Hallo");
    EXPECT_FALSE(r.Success);
    EXPECT_EQ(r.LzrIdNr, -1);
    // The message comes from the article attempt, the last one made after the reference did not
    // fit.
    EXPECT_EQ(r.Info, "Erkennungszeichen 01 unbekannt");
    EXPECT_FALSE(TvykEAN128::Decode128Ean("100000123456").Success);
    EXPECT_EQ(TvykEAN128::Decode128Ean("0104012345678901").Value, "4012345678901");
}

TEST(EAN128Test, Decode128MultiTakesTheFirstKindThatFits) {
    using Type = TvykEAN128::TDecodeValueType;
    // Storage ids keep their leading zeros in the value, while the reference has passed through an
    // integer and lost them: 0000123456 comes back as "123456".
    const struct {
        const char* code;
        bool success;
        Type type;
        const char* value;
    } cases[] = {
        {"9500000042", true, Type::bdvLagerplatz, "00000042"},
        {"9600000007", true, Type::bdvLagerort, "00000007"},
        {"100000123456", true, Type::bdvLzrIdNr, "123456"},
        {"0104012345678901", true, Type::bdvEan, "4012345678901"},
        {"Hallo", false, Type::bdvNone, ""},
    };
    for (const auto& c : cases) {
        const auto r = TvykEAN128::Decode128Multi(c.code);
        EXPECT_EQ(r.Success, c.success) << c.code;
        EXPECT_EQ(r.ValueType, c.type) << c.code;
        EXPECT_EQ(r.Value, c.value) << c.code;
    }
    // When no kind fits, one general message replaces those of the single attempts.
    EXPECT_EQ(TvykEAN128::Decode128Multi("Hallo").Info, "Barcode konnte nicht decodiert werden");
}

TEST(EAN128Test, InStoreCodes) {
    // Split by position into prefix 200, article 1234, value 01250 and one last digit. The value
    // has three implied decimals, so 01250 is 1.25; the last digit is not part of it.
    auto r = TvykEAN128::DecodeGS1_VMN13("2001234012503");
    EXPECT_TRUE(r.Success);
    EXPECT_EQ(r.Prefix, "200");
    EXPECT_EQ(r.ArtNr, "1234");
    EXPECT_DOUBLE_EQ(r.Value, 1.25);

    EXPECT_EQ(TvykEAN128::DecodeGS1_VMN13("200123401250").Info, "Barcode hat nicht 13 Stellen");
    EXPECT_EQ(TvykEAN128::DecodeGS1_VMN13("4001234012503").Info,
              "Barcode ist kein VMN13! Muss mit \"2\" beginnen");
    // The length and the leading 2 are right here, so the error comes from converting the five
    // value characters 0x250.
    r = TvykEAN128::DecodeGS1_VMN13("20012340x2503");
    EXPECT_FALSE(r.Success);
    EXPECT_EQ(r.Value, 0);
    EXPECT_EQ(r.Info, "'0x250' ist kein gültiger Zahlenwert");
}

TEST(EAN128Test, QuantityFromEitherKindOfCode) {
    double menge = -1;
    EXPECT_TRUE(TvykEAN128::DecodeMengeFromBarcode("2001234012503", menge));
    EXPECT_DOUBLE_EQ(menge, 1.25);
    EXPECT_TRUE(TvykEAN128::DecodeMengeFromBarcode("01040123456789013102000750", menge));
    EXPECT_DOUBLE_EQ(menge, 7.5);

    // A preset that no code here would yield shows that a failed call leaves the caller's variable
    // alone. The first code is a valid article, but without a weight there is no quantity.
    menge = -1;
    EXPECT_FALSE(TvykEAN128::DecodeMengeFromBarcode("0104012345678901", menge));
    EXPECT_FALSE(TvykEAN128::DecodeMengeFromBarcode("4001234012503", menge));
    EXPECT_EQ(menge, -1);
}

// Weights are read digit by digit: a German number format must not change them.
TEST(EAN128Test, NumbersIgnoreTheLocale) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Sets the C library's locale besides Qt's default. If the system lacks this locale, the call
    // changes nothing and the test still covers the Qt side.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    double menge = 0;
    const bool vmn = TvykEAN128::DecodeMengeFromBarcode("2001234012503", menge);
    const double weight =
        TvykEAN128::DecodeGS1_128("01040123456789013103001250", Kind::eeEan).GewichtinKG;
    // Both settings apply to the whole process, so they are put back before the results are
    // checked and before other tests run.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(previous);
    EXPECT_TRUE(vmn);
    EXPECT_DOUBLE_EQ(menge, 1.25);
    EXPECT_DOUBLE_EQ(weight, 1.25);
}

}  // namespace
