/*
 * Checks the function that derives the state of the BigBag buttons from the situation of the line
 * and from the previous button state. Bereit builds a situation in which one place is ready, and
 * most cases change a single detail of it, so that a different result points to that detail. The
 * previous state matters because some rules leave a button as it was. The first test runs a table
 * of situations against the enabled and visible flags, and the second follows the captions through
 * changes of sub-mode.
 */
#include "core/BigBagButtonRules.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace {

using M = TvykBigBagModus;
using Flags = std::array<bool, kBigBagPlaetze>;

// Place 1 holds a confirmed BigBag of R1006, the article of an open position.
TBigBagAnlagenLage Bereit(M AModus) {
    TBigBagAnlagenLage lage;
    lage.Modus = AModus;
    lage.Erreichbar = true;
    lage.PlcStatus = 0;
    // The article of the place stands second, so a match has to search the list beyond its first
    // entry.
    lage.OffeneArtikel = {QStringLiteral("R1007"), QStringLiteral("R1006")};
    TBigBagPlatzLage& platz = lage.Plaetze[1];
    // What the PLC mirrors and what the terminal assigned agree here. A case below makes them
    // differ, which blocks the place.
    platz.MirrorArtikelNr = platz.ArtikelNr = QStringLiteral("R1006");
    platz.MirrorChargencode = QStringLiteral("1000050");
    platz.Artikelbezeichnung = QStringLiteral("Weizenmehl Type 550");
    platz.Status = 2;
    return lage;
}

struct Case {
    const char* name;
    // A function, so that each case builds a fresh situation and can alter it without touching the
    // others.
    std::function<TBigBagAnlagenLage()> lage;
    // Expected enabled flags of the main buttons, indexed by place from 0.
    Flags haupt;
    Flags zweit;
    bool zweitSichtbar;
    bool automatik;  // "Automatisch Wiegen" enabled
    bool automatikSichtbar;
    bool abbrechen;  // "Automatik abbrechen" enabled
    bool wiegePanel;
};

constexpr Flags kKeiner{false, false, false, false};
// Index 1 is the place that Bereit fills. Its captions call it "BigBag 2", because they count from
// 1.
constexpr Flags kPlatz1{false, true, false, false};

TEST(BigBagButtonRulesTest, EnablesThePlaceButtonsBySubModeLineAndPlaces) {
    // The buttons before the notice: all enabled and visible, so that every
    // rule that leaves one as it is shows here.
    TBigBagKnoepfe bisher;
    for (auto* knoepfe : {&bisher.Haupt, &bisher.Zweit}) {
        for (TBigBagKnopf& knopf : *knoepfe) {
            knopf = {QStringLiteral("vorher"), true, true};
        }
    }
    bisher.Automatik = bisher.AutomatikAbbrechen = {QStringLiteral("vorher"), true, true};

    // The values after each situation follow the order of the fields in Case. During an automatic
    // run, for instance, both buttons of place 1 stay enabled, "Automatisch Wiegen" is visible but
    // disabled, and "Automatik abbrechen" is enabled.
    const std::vector<Case> cases{
        {"weighing: the place with an open article, status 2 and no hand mode",
         [] { return Bereit(M::bbmWiegung); }, kPlatz1, kPlatz1, true, true, true, false, true},
        {"weighing while the PLC runs (status 1)",
         [] {
             auto lage = Bereit(M::bbmWiegung);
             lage.PlcStatus = 1;
             return lage;
         },
         kKeiner, kKeiner, true, true, true, false, true},
        {"weighing with the line offline and not in test mode",
         [] {
             auto lage = Bereit(M::bbmWiegung);
             // Offline, the place buttons are disabled but "Automatik abbrechen" is not touched:
             // it keeps the true of the previous state, whereas the same situation online gives
             // false.
             lage.Erreichbar = false;
             return lage;
         },
         kKeiner, kKeiner, true, true, true, true, true},
        {"weighing, place in hand mode",
         [] {
             auto lage = Bereit(M::bbmWiegung);
             lage.Plaetze[1].Handmodus = true;
             return lage;
         },
         kKeiner, kKeiner, true, true, true, false, true},
        {"weighing, place not confirmed (status 1)",
         [] {
             auto lage = Bereit(M::bbmWiegung);
             lage.Plaetze[1].Status = 1;
             return lage;
         },
         kKeiner, kKeiner, true, true, true, false, true},
        {"weighing, the PLC mirrors another article than the terminal assigned",
         [] {
             auto lage = Bereit(M::bbmWiegung);
             // R1007 has an open position too, so the place is refused for the mismatch alone and
             // not for want of a position.
             lage.Plaetze[1].MirrorArtikelNr = QStringLiteral("R1007");
             return lage;
         },
         kKeiner, kKeiner, true, true, true, false, true},
        {"weighing, no open position of the place's article",
         [] {
             auto lage = Bereit(M::bbmWiegung);
             // One position stays open, but for another article. The list is not empty, so only a
             // comparison of the articles can block the place.
             lage.OffeneArtikel = {QStringLiteral("R1007")};
             return lage;
         },
         kKeiner, kKeiner, true, true, true, false, true},
        {"weighing during an automatic run",
         [] {
             auto lage = Bereit(M::bbmWiegung);
             // A run in progress swaps the two automatic buttons: starting is disabled and
             // aborting is enabled. The place buttons stay as in the plain weighing case.
             lage.AutomatikLaeuft = true;
             return lage;
         },
         kPlatz1, kPlatz1, true, false, true, true, true},
        {"assigning: free places may be assigned, the taken one cleared",
         [] { return Bereit(M::bbmSiloBelegung); }, Flags{true, false, true, true}, kPlatz1, true,
         false, false, false, false},
        {"assigning: a batch left on the PLC alone can be cleared, not assigned",
         [] {
             auto lage = Bereit(M::bbmSiloBelegung);
             lage.Plaetze[3].MirrorChargencode = QStringLiteral("1000060");
             return lage;
         },
         Flags{true, false, true, true}, Flags{false, true, false, true}, true, false, false, false,
         false},
        {"assigning with the line offline and not in test mode",
         [] {
             auto lage = Bereit(M::bbmSiloBelegung);
             // Assigning hides the automatic buttons and the weighing panel even offline, although
             // both buttons were visible before.
             lage.Erreichbar = false;
             return lage;
         },
         kKeiner, kKeiner, true, false, false, false, false},
        {"filling by hand: a ready place, whatever the positions",
         [] {
             auto lage = Bereit(M::bbmManuelAbfuellen);
             // Weighing would block the place without an open position. Filling by hand does not
             // look at the positions, but it hides the second buttons.
             lage.OffeneArtikel.clear();
             return lage;
         },
         kPlatz1, kKeiner, false, true, true, true, true},
        {"running empty while the PLC runs still allows the ready place",
         [] {
             auto lage = Bereit(M::bbmLeerfahren);
             // The same status blocks the place when weighing, but not when running empty.
             lage.PlcStatus = 1;
             return lage;
         },
         kPlatz1, kKeiner, false, true, true, true, true},
        {"weighing while the view's own dose is under way",
         [] {
             auto lage = Bereit(M::bbmWiegung);
             // The view's own dose blocks the places and also the start of an automatic run.
             lage.DosierungLaeuft = true;
             return lage;
         },
         kKeiner, kKeiner, true, false, true, false, true},
        {"filling by hand while the view's own dose is under way",
         [] {
             auto lage = Bereit(M::bbmManuelAbfuellen);
             // The places are blocked as in weighing, but this sub-mode leaves the automatic
             // buttons as they were, so both stay enabled.
             lage.DosierungLaeuft = true;
             return lage;
         },
         kKeiner, kKeiner, false, true, true, true, true},
        {"running empty offline",
         [] {
             auto lage = Bereit(M::bbmLeerfahren);
             // Online, this sub-mode hides the second buttons. Offline their visibility is not
             // touched, so the true of the previous state shows through.
             lage.Erreichbar = false;
             return lage;
         },
         kKeiner, kKeiner, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        // The cases share the same checks, so a failure needs the name of its case to be
        // traceable.
        SCOPED_TRACE(c.name);
        const TBigBagKnoepfe k = BigBagKnoepfe(c.lage(), bisher);
        for (int platz = 0; platz < kBigBagPlaetze; ++platz) {
            EXPECT_EQ(k.Haupt[platz].Enabled, c.haupt[platz]) << "main button of place " << platz;
            EXPECT_EQ(k.Zweit[platz].Enabled, c.zweit[platz]) << "second button of place " << platz;
            EXPECT_EQ(k.Zweit[platz].Visible, c.zweitSichtbar) << "place " << platz;
            // The main buttons stay visible in each case, so the table has no column for that.
            EXPECT_TRUE(k.Haupt[platz].Visible);
        }
        EXPECT_EQ(k.Automatik.Enabled, c.automatik);
        EXPECT_EQ(k.Automatik.Visible, c.automatikSichtbar);
        EXPECT_EQ(k.AutomatikAbbrechen.Enabled, c.abbrechen);
        EXPECT_EQ(k.WiegePanelVisible, c.wiegePanel);
    }
}

TEST(BigBagButtonRulesTest, CaptionsFollowTheSubModeAndStayWhileTheLineIsUnreachable) {
    // Starts from an empty previous state, so these captions come from the sub-mode alone. Index 0
    // reads as BigBag 1 and index 3 as BigBag 4.
    TBigBagKnoepfe belegen = BigBagKnoepfe(Bereit(M::bbmSiloBelegung), {});
    EXPECT_EQ(belegen.Haupt[0].Caption, QStringLiteral("BigBag 1 belegen"));
    EXPECT_EQ(belegen.Zweit[3].Caption, QStringLiteral("Lösche Zuordnung BigBag 4"));

    auto offline = Bereit(M::bbmWiegung);
    offline.Erreichbar = false;
    // The sub-mode is weighing already, but the line is unreachable, so the captions of the
    // previous state are carried over.
    const TBigBagKnoepfe still = BigBagKnoepfe(offline, belegen);
    EXPECT_EQ(still.Haupt[0].Caption, QStringLiteral("BigBag 1 belegen"));

    // The same previous state with the line reachable: now the captions change to those for
    // weighing.
    const TBigBagKnoepfe wiegen = BigBagKnoepfe(Bereit(M::bbmWiegung), belegen);
    EXPECT_EQ(wiegen.Haupt[1].Caption, QStringLiteral("BigBag 2 verwenden"));
    EXPECT_EQ(wiegen.Zweit[1].Caption, QStringLiteral("BigBag 2 verwenden \r\n Mengeneingabe"));
    EXPECT_EQ(BigBagKnoepfe(Bereit(M::bbmManuelAbfuellen), {}).Haupt[2].Caption,
              QStringLiteral("BigBag 3 manuell abfüllen"));
    EXPECT_EQ(BigBagKnoepfe(Bereit(M::bbmLeerfahren), {}).Haupt[3].Caption,
              QStringLiteral("BigBag 4 leer fahren"));
}

}  // namespace
