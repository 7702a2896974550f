/*
 * Checks the arithmetic behind a weighing: the tolerance band, the open difference, the judgement
 * of a scale reading, the condition for printing, the minimum tare and the choice of scale. The
 * rules are free functions over plain structs, so each test starts from a good case and changes
 * one or two values at a time. Amounts are compared with what was weighed earlier added in, which
 * is why most expected numbers derive from the shared position.
 */
#include "core/WeighingRules.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Demand 10, 4 weighed, band 9.8 to 10.2.
constexpr TPositionsMengen kPosition{10.0, 4.0, 9.8, 10.2};

// The net weight is added to the 4 already weighed and the sum is held against the band: 4 + 5.8 =
// 9.8 just passes. The difference is demand minus that sum, 10 - 9.8 = 0.2, and turns negative
// when too much is on. A net of 0 counts as no weighing: white, with no difference. A negative net
// is red, with 10 - 4 + 1 = 7 still open.
TEST(WeighingRules, ToleranceColours) {
    struct Case {
        double netto;
        bool inBand;
        QColor farbe;
        std::optional<double> differenz;
    };
    const Case cases[] = {
        {0.0, false, TWiegeFarben::Weiss, std::nullopt}, {6.0, true, TWiegeFarben::Gruen, 0.0},
        {5.8, true, TWiegeFarben::Gruen, 0.2},   // lower bound inclusive
        {6.2, true, TWiegeFarben::Gruen, -0.2},  // upper bound inclusive
        {6.3, false, TWiegeFarben::Rot, -0.3},           {5.7, false, TWiegeFarben::Rot, 0.3},
        {-1.0, false, TWiegeFarben::Rot, 7.0},
    };
    for (const Case& c : cases) {
        const TToleranzErgebnis e = PruefeToleranz(kPosition, c.netto);
        EXPECT_EQ(e.InToleranz, c.inBand) << c.netto;
        EXPECT_EQ(e.Farbe, c.farbe) << c.netto;
        // Fatal on purpose: if one side has a value and the other has none, going on would
        // dereference an empty optional.
        ASSERT_EQ(e.Differenz.has_value(), c.differenz.has_value()) << c.netto;
        if (c.differenz) {
            EXPECT_NEAR(*e.Differenz, *c.differenz, 1e-9) << c.netto;
        }
    }
}

// AnzeigeDifferenz has a number even at net 0, where PruefeToleranz gives none: 10 - 4 - 0 = 6.
TEST(WeighingRules, DifferenzWithoutNetWeightIsWhatIsStillOpen) {
    struct Case {
        TPositionsMengen pos;
        double netto;
        double differenz;
    };
    const Case cases[] = {
        {kPosition, 0.0, 6.0},                     // nothing on the scale yet
        {{12.5, 0.0, 12.375, 12.625}, 0.0, 12.5},  // nothing weighed before either
        {kPosition, 6.0, 0.0},
        {kPosition, 7.0, -1.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(AnzeigeDifferenz(c.pos, c.netto), c.differenz, 1e-9) << c.netto;
    }
}

TEST(WeighingRules, ReadingGivesNetStockAndBackground) {
    struct Case {
        const char* name;
        TLesung lesung;
        double netto;
        double korrektur;
        std::optional<QString> warnung;
        QColor hintergrund;
    };
    // Gross 7 minus tare 1 gives net 6, which fills the position exactly. Stock is 10 with a
    // tolerance of 0.3, and the minimum tare of 0 switches that check off.
    const TLesung basis{7.0, 1.0, true, 10.0, 0.3, 0.0, kPosition};
    // Returns a changed copy, so basis stays the same for the rows that follow.
    auto mit = [&](std::function<void(TLesung&)> change) {
        TLesung l = basis;
        change(l);
        return l;
    };
    // A tare below the minimum turns the background red even though net 6 lies in the band. Stock
    // is judged separately: with 5.8 in stock the correction is 6 - 5.8 = 0.2, within 0.3, so no
    // warning. With 5.5 it is 0.5, which is still reported as the correction but now brings the
    // warning, and the background stays black.
    const Case cases[] = {
        {"inside band, black", basis, 6.0, 0.0, std::nullopt, TWiegeFarben::Schwarz},
        {"outside band, white", mit([](TLesung& l) { l.Brutto = 8.0; }), 7.0, 0.0, std::nullopt,
         TWiegeFarben::Weiss},
        {"net 0, white", mit([](TLesung& l) { l.Brutto = 1.0; }), 0.0, 0.0, std::nullopt,
         TWiegeFarben::Weiss},
        {"tare below minimum, red", mit([](TLesung& l) { l.MinimumTara = 1.5; }), 6.0, 0.0,
         std::nullopt, TWiegeFarben::Rot},
        {"tare at minimum", mit([](TLesung& l) { l.MinimumTara = 1.0; }), 6.0, 0.0, std::nullopt,
         TWiegeFarben::Schwarz},
        {"over stock within tolerance: correction", mit([](TLesung& l) { l.MengeFV = 5.8; }), 6.0,
         0.2, std::nullopt, TWiegeFarben::Schwarz},
        {"over stock beyond tolerance: warning", mit([](TLesung& l) { l.MengeFV = 5.5; }), 6.0, 0.5,
         QStringLiteral("Lagerbestand    5,500 reicht nicht!"), TWiegeFarben::Schwarz},
        {"no batch loaded: no stock judgement", mit([](TLesung& l) {
             // With stock at 0 a loaded batch would be 6 short; the cleared flag keeps both
             // correction and warning away.
             l.ChargeGeladen = false;
             l.MengeFV = 0;
         }),
         6.0, 0.0, std::nullopt, TWiegeFarben::Schwarz},
    };
    for (const Case& c : cases) {
        const TLesungsBewertung b = BewerteLesung(c.lesung);
        EXPECT_NEAR(b.Netto, c.netto, 1e-9) << c.name;
        EXPECT_NEAR(b.Korrektur, c.korrektur, 1e-9) << c.name;
        EXPECT_EQ(b.Bestandswarnung, c.warnung) << c.name;
        EXPECT_EQ(b.Hintergrund, c.hintergrund) << c.name;
    }
}

TEST(WeighingRules, PrintEnablingRule) {
    // Stable, tare taken, net 6 of an open 6, stock 10, barcode scanned, tare 1.
    const TDruckBedingung gut{true, true, 6.0, 4.0, 10.2, 10.0, 0.3, QStringLiteral("100001000001"),
                              1.0,  0.02};
    struct Case {
        const char* name;
        std::function<void(TDruckBedingung&)> change;
        bool expected;
    };
    const Case cases[] = {
        {"all conditions hold", [](TDruckBedingung&) {}, true},
        {"unstable reading", [](TDruckBedingung& b) { b.Stabil = false; }, false},
        {"tare not yet taken", [](TDruckBedingung& b) { b.TaraGenommen = false; }, false},
        {"net 0", [](TDruckBedingung& b) { b.Netto = 0; }, false},
        {"net negative", [](TDruckBedingung& b) { b.Netto = -0.1; }, false},
        {"total exactly on the upper bound", [](TDruckBedingung& b) { b.Netto = 6.2; }, true},
        {"total above the upper bound", [](TDruckBedingung& b) { b.Netto = 6.2001; }, false},
        {"below the lower bound may still be saved", [](TDruckBedingung& b) { b.Netto = 1; }, true},
        {"over stock within its tolerance", [](TDruckBedingung& b) { b.MengeFV = 5.7; },
         true},  // limit 6.0001
        {"over stock beyond its tolerance", [](TDruckBedingung& b) { b.MengeFV = 5.69; },
         false},  // limit 5.9901
        {"no barcode", [](TDruckBedingung& b) { b.Barcode.clear(); }, false},
        {"tare below minimum", [](TDruckBedingung& b) { b.Tara = 0.01; }, false},
        {"tare exactly the minimum", [](TDruckBedingung& b) { b.Tara = 0.02; }, true},
        {"no minimum: tare plays no part",
         [](TDruckBedingung& b) {
             // A minimum of 0 disables the check, so even a tare of 0 passes.
             b.MinimumTara = 0;
             b.Tara = 0;
         },
         true},
    };
    for (const Case& c : cases) {
        // Each row changes its own copy; the good case must stay intact for the next one.
        TDruckBedingung b = gut;
        c.change(b);
        EXPECT_EQ(CanPrint(b), c.expected) << c.name;
    }
}

TEST(WeighingRules, MinimumTareInKilograms) {
    EXPECT_TRUE(PruefeMinimumTara(0.02, 0.02).Success);
    // The minimum is looked at first: at 0 neither a missing nor a negative reading matters.
    EXPECT_TRUE(PruefeMinimumTara(std::nullopt, 0.0).Success) << "no minimum, no reading needed";
    EXPECT_TRUE(PruefeMinimumTara(-3.0, 0.0).Success);
    const TvykFunctionResult low = PruefeMinimumTara(0.0199, 0.02);
    EXPECT_FALSE(low.Success);
    // The text names the required minimum, 0.02 shown as 0,020, and not the 0.0199 that was read.
    EXPECT_EQ(low.Info, QStringLiteral("Taragewicht von 0,020 unterschritten"));
    const TvykFunctionResult none = PruefeMinimumTara(std::nullopt, 0.02);
    EXPECT_FALSE(none.Success);
    EXPECT_FALSE(none.Info.isEmpty());
}

// The first argument is the scale asked for, the other two say whether scale 1 and scale 2 are
// there. A missing scale gives 0 with no switch to the other: asking for 2 when just 1 exists
// yields 0.
TEST(WeighingRules, ScaleInUse) {
    EXPECT_EQ(WaageInBenutzung(1, true, false), 1);
    EXPECT_EQ(WaageInBenutzung(2, true, true), 2);
    EXPECT_EQ(WaageInBenutzung(0, false, true), 0) << "scale 2 alone is never chosen";
    EXPECT_EQ(WaageInBenutzung(2, true, false), 0);
    EXPECT_EQ(WaageInBenutzung(1, false, false), 0);
    EXPECT_EQ(MsgKeineWaage(false, false), QStringLiteral("Keine Waage konfiguriert!"));
    EXPECT_TRUE(MsgKeineWaage(false, true).contains(QStringLiteral("Waage 1")));
}

TEST(WeighingRules, StockWarningHasNoThousandsSeparator) {
    // The number fills a field of eight characters: 1234,500 fits exactly, whereas 5,500 in the
    // reading test gets three leading spaces.
    EXPECT_EQ(MsgBestandReichtNicht(1234.5), QStringLiteral("Lagerbestand 1234,500 reicht nicht!"));
}

}  // namespace
