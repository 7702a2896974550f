/*
 * Checks the rules applied when a stock label is scanned: reading the barcode, looking up the
 * reference, testing expiry, and deciding whether the stock line may be used for a position. Each
 * rule gets its facts as values, including the current day, and returns a message or nothing. The
 * messages are compared in full, so wording, line breaks and number format are part of what is
 * fixed here. The case tables start from an acceptable state where possible and change only what a
 * case is about.
 */
#include "core/ScanRules.h"

#include <gtest/gtest.h>

namespace {

// Ten characters after the prefix hold the number: "1000010000019100" splits into "10",
// "0001000001" and "9100", giving 1000001. The kind is kept even when the number is unusable and
// 0; an unknown prefix gives neither.
TEST(ScanRules, ReadsPrefixAndNumber) {
    struct Case {
        const char* code;
        TBarcodeArt art;
        int nummer;
    };
    const Case cases[] = {
        {"100001000001", TBarcodeArt::baLagerzugang, 1000001},
        {"1000010000019100", TBarcodeArt::baLagerzugang, 1000001},  // with running number
        {"990000000042", TBarcodeArt::baWiegung, 42},
        {"10123", TBarcodeArt::baLagerzugang, 123},  // short, still an integer
        {"10ABC", TBarcodeArt::baLagerzugang, 0},    // no integer
        {"10", TBarcodeArt::baLagerzugang, 0},
        {"109999999999", TBarcodeArt::baLagerzugang, 0},  // does not fit an integer
        {"", TBarcodeArt::baUnbekannt, 0},
        {"200001000001", TBarcodeArt::baUnbekannt, 0},
        {"1", TBarcodeArt::baUnbekannt, 0},
    };
    for (const Case& c : cases) {
        const TBarcodeInfo info = ReadBarcode(QString::fromLatin1(c.code));
        EXPECT_EQ(info.Art, c.art) << c.code;
        EXPECT_EQ(info.Nummer, c.nummer) << c.code;
    }
}

TEST(ScanRules, UnknownPrefixMessageQuotesTheCode) {
    EXPECT_EQ(MsgKeineReferenz(QStringLiteral("ABC")),
              QStringLiteral("Kein Artikel- oder Referenznummer \"ABC\" gefunden!"));
}

TEST(ScanRules, ReferenceNotFoundNamesOtherStores) {
    const QString code = QStringLiteral("100001000031");
    const QString notFound = QStringLiteral("Referenznummer \"100001000031\" nicht gefunden!");
    struct Case {
        TLbsLadung ladung;
        std::optional<QString> expected;
    };
    // A second value above zero means found. Otherwise the third and fourth are the stocks B and
    // C, and each gets a line only when it is not zero. Amounts use German grouping and three
    // decimals, so 1234.5 becomes "1.234,500".
    const Case cases[] = {
        {{true, 2, 0, 0}, std::nullopt},
        {{false, 0, 0, 0}, notFound},
        {{true, 0, 0, 0}, notFound},
        {{true, 0, 1234.5, 0},
         notFound +
             QStringLiteral("\r\n\r\nLZR-ID 1000031 vorhanden\r\nLagerbestand B: 1.234,500")},
        {{true, 0, 0, 7},
         notFound + QStringLiteral("\r\n\r\nLZR-ID 1000031 vorhanden\r\nLagerbestand C: 7,000")},
        {{true, 0, 2, 3},
         notFound + QStringLiteral("\r\n\r\nLZR-ID 1000031 vorhanden\r\nLagerbestand B: "
                                   "2,000\r\nLagerbestand C: 3,000")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckReferenzGefunden(c.ladung, code, 1000031), c.expected);
    }
}

// The one expiry rule of every scan that takes stock.
TEST(ScanRules, AStockLineDatedBeforeTodayOrWithoutADateIsExpired) {
    // The first day of a year, so that the day before also changes month and year. February 30
    // yields an invalid QDate and is treated like a missing date.
    const QDate heute(2027, 1, 1);
    struct Case {
        QDate lewDatum;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {heute, std::nullopt},
        {heute.addDays(1), std::nullopt},
        {QDate(2026, 12, 31), QStringLiteral("LZR-ID ist abgelaufen!\r\n31.12.2026")},
        {QDate(1999, 3, 5), QStringLiteral("LZR-ID ist abgelaufen!\r\n05.03.1999")},
        {QDate(), QStringLiteral("LZR-ID ist abgelaufen!\r\n(kein Datum)")},
        {QDate(2027, 2, 30), QStringLiteral("LZR-ID ist abgelaufen!\r\n(kein Datum)")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckAbgelaufen(c.lewDatum, heute), c.expected)
            << c.lewDatum.toString().toStdString();
    }
}

// A scan that passes every check; each case spoils one fact.
TScanLage GuteLage() {
    TScanLage lage;
    lage.PositionGefunden = true;
    // Zero stands for no fixed storage place; the cases that need one set 11.
    lage.LpIdNrFix = 0;
    lage.ZeilenNachFilter = 1;
    lage.LzrIdNr = 1000001;
    lage.LewDatum = QDate(2026, 12, 20);
    lage.ChargenDatumMin = QDate(2026, 12, 20);
    lage.CharegeDatumMinLzr = 1000001;
    lage.MengeFV = 12.5;
    lage.LbsArtikelNr = QStringLiteral("R1001");
    return lage;
}

// Expiry is reported before an article that is not in the recipe. CheckGebinde does it the other
// way round, so the two orders must not be merged.
TEST(ScanRules, ChecksInTheirOrder) {
    const QDate heute(2026, 12, 17);
    struct Case {
        const char* name;
        std::function<void(TScanLage&)> change;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"accepted", [](TScanLage&) {}, std::nullopt},
        {"lot dated today is not expired", [&](TScanLage& l) { l.LewDatum = heute; }, std::nullopt},
        {"nothing at the fixed place",
         [](TScanLage& l) {
             l.LpIdNrFix = 11;
             l.PosLpKz = QStringLiteral("R-01");
             l.ZeilenNachFilter = 0;
         },
         QStringLiteral("LZR-ID 1000001 nicht auf Lagerplatz R-01 vorhanden!")},
        {"fixed place of a position not found is not checked",
         [](TScanLage& l) {
             // A fixed place with no rows left would be refused on its own. Without a position
             // that check is skipped, and the message about the article shows it.
             l.PositionGefunden = false;
             l.LpIdNrFix = 11;
             l.ZeilenNachFilter = 0;
         },
         QStringLiteral("Der Artikel \"R1001\" ist nicht in der Rezeptur!")},
        {"expired",
         [](TScanLage& l) {
             l.LewDatum = QDate(2026, 12, 16);
             l.ChargenDatumMin = QDate(2026, 12, 16);
         },
         QStringLiteral("LZR-ID ist abgelaufen!\r\n16.12.2026")},
        {"undated lot", [](TScanLage& l) { l.LewDatum = QDate(); },
         QStringLiteral("LZR-ID ist abgelaufen!\r\n(kein Datum)")},
        {"older lot",
         [](TScanLage& l) {
             // The oldest batch is dated the 18th and the scanned one the 20th. The message names
             // the older batch, 1000002, and not the scanned one.
             l.ChargenDatumMin = QDate(2026, 12, 18);
             l.CharegeDatumMinLzr = 1000002;
         },
         QStringLiteral("Es gibt Referenzen (LZR-ID: 1000002) mit einem geringeren Datum!")},
        {"no free batch anywhere is no older lot",
         [](TScanLage& l) {
             // Stock is set to 0 as well, so that the refusal comes from the later stock check and
             // proves that the missing date passed the check for older lots.
             l.ChargenDatumMin = QDate();
             l.MengeFV = 0;
         },
         QStringLiteral("Es ist kein Bestand auf diesem Lagerplatz!")},
        {"no stock at the fixed place",
         [](TScanLage& l) {
             l.LpIdNrFix = 11;
             l.PosLpKz = QStringLiteral("R-01");
             // A negative stock counts as none. With a fixed place the message gains a line that
             // names it.
             l.MengeFV = -0.5;
         },
         QStringLiteral("Es ist kein Bestand auf diesem Lagerplatz!\r\nLagerplatz: R-01")},
        {"foreign article is reported after the stock checks",
         [](TScanLage& l) { l.PositionGefunden = false; },
         QStringLiteral("Der Artikel \"R1001\" ist nicht in der Rezeptur!")},
        {"expiry wins over a foreign article",
         [](TScanLage& l) {
             l.PositionGefunden = false;
             l.LewDatum = QDate(2026, 1, 1);
         },
         QStringLiteral("LZR-ID ist abgelaufen!\r\n01.01.2026")},
    };
    for (const Case& c : cases) {
        TScanLage lage = GuteLage();
        c.change(lage);
        EXPECT_EQ(CheckScan(lage, heute), c.expected) << c.name;
    }
}

TEST(ScanRules, WarningsBeforeTheScaleView) {
    EXPECT_EQ(AllergenWarnung(QStringLiteral("A")), QStringLiteral("ACHTUNG! Allergene!"));
    // Only the capital letter triggers the warning.
    EXPECT_EQ(AllergenWarnung(QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(AllergenWarnung(QString()), std::nullopt);

    TBestandLage lage{2.5, 2.5, 10.25, QStringLiteral("R-01"), 1000001};
    EXPECT_EQ(MengenWarnung(lage), std::nullopt) << "open quantity equal to the stock suffices";
    // Now 3 is open against 2.5 in stock. The message shows the stock at the place and the total
    // with a decimal comma and no padding zeros.
    lage.MengeOffen = 3;
    EXPECT_EQ(MengenWarnung(lage),
              QStringLiteral("Menge des Lagerbestandes reicht nicht aus!\r\nBestand Lagerplatz "
                             "(R-01) : 2,5\r\nGesamtbestand LZR-ID (1000001): 10,25"));
    // Raised along with the stock so that the warning still appears. Seven digits must be written
    // out; the default format of QString::number would give 1.23457e+06.
    lage.MengeOffen = 2e6;
    lage.MengeFV = 1234567;
    // Ends the test here if there is no warning, because the next line dereferences the result.
    ASSERT_TRUE(MengenWarnung(lage).has_value());
    EXPECT_TRUE(MengenWarnung(lage)->contains(QStringLiteral(": 1234567\r\n")));

    EXPECT_EQ(MsgBereitsGewogen(QStringLiteral("Salz")),
              QStringLiteral("Der Artikel \"Salz\" wurde bereits fertig gewogen!"));
}

}  // namespace
