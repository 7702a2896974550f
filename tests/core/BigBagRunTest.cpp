#include "core/BigBagRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using P = TBigBagRunPhase;
using M = TvykBigBagModus;
using S = TBigBagAutomatik::TSchritt;
using Flags = std::array<bool, kBigBagPlaetze>;

TEST(BigBagRun, TakesTheFinishedNoticeOfItsPlaceOnceAndOnlyWhileItAwaitsIt) {
    TBigBagRun run;
    EXPECT_FALSE(run.TakeFinish(2)) << "a stray notice before any start";
    ASSERT_TRUE(run.Begin(M::bbmWiegung, 2));
    run.SetPosition(7, 70);
    EXPECT_FALSE(run.TakeFinish(2)) << "a notice while the start still runs";
    run.Started();
    EXPECT_FALSE(run.TakeFinish(1)) << "a notice of another place";
    EXPECT_TRUE(run.TakeFinish(2));
    EXPECT_EQ(run.Phase(), P::Confirming);
    EXPECT_FALSE(run.TakeFinish(2)) << "the repeated notice during the confirm";
    EXPECT_FALSE(run.Aborted()) << "an abort notice cannot undo a taken dose";
    EXPECT_EQ(run.Daten().PapIdNr, 70);
    run.Ended();
    EXPECT_TRUE(run.Idle());
    EXPECT_FALSE(run.TakeFinish(2)) << "a late repeat after the end";
}

TEST(BigBagRun, RefusesASecondStartInEveryPhaseOfARun) {
    struct Case {
        const char* name;
        std::function<void(TBigBagRun&)> into;
        P phase;
    };
    const std::vector<Case> cases{
        {"starting", [](TBigBagRun&) {}, P::Starting},
        {"awaiting", [](TBigBagRun& r) { r.Started(); }, P::AwaitingFinish},
        {"confirming",
         [](TBigBagRun& r) {
             r.Started();
             r.TakeFinish(0);
         },
         P::Confirming},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBigBagRun run;
        ASSERT_TRUE(run.Begin(M::bbmLeerfahren, 0));
        c.into(run);
        ASSERT_EQ(run.Phase(), c.phase);
        for (M modus : {M::bbmWiegung, M::bbmManuelAbfuellen, M::bbmLeerfahren}) {
            EXPECT_FALSE(run.Begin(modus, 3));
        }
        EXPECT_EQ(run.Daten().Lagerort, 0);
        EXPECT_EQ(run.Daten().Modus, M::bbmLeerfahren);
    }
}

TEST(BigBagRun, ARefusedOrAbortedStartFreesTheRun) {
    TBigBagRun refused;
    refused.Begin(M::bbmWiegung, 1);
    refused.Refused();
    EXPECT_TRUE(refused.Idle());

    TBigBagRun aborted;
    aborted.Begin(M::bbmWiegung, 1);
    aborted.Started();
    EXPECT_TRUE(aborted.Aborted());
    EXPECT_TRUE(aborted.Idle());
    EXPECT_FALSE(aborted.TakeFinish(1));
    EXPECT_TRUE(aborted.Begin(M::bbmWiegung, 3));
}

// Drives an automatic run over the places AFreigegeben; each started place is
// confirmed with the stop flag AStopNach[place]. Returns the places started.
std::vector<int> Fahre(const Flags& AFreigegeben, const Flags& AStopNach) {
    TBigBagAutomatik a;
    std::vector<int> gestartet;
    S schritt = a.Start();
    while (schritt == S::Planen) {
        const std::optional<int> platz = a.Weiter(AFreigegeben);
        if (!platz) {
            break;
        }
        gestartet.push_back(*platz);
        EXPECT_TRUE(a.Wartet());
        schritt = a.Bestaetigt(AStopNach[*platz]);
    }
    EXPECT_FALSE(a.Laeuft());
    return gestartet;
}

TEST(BigBagAutomatik, WalksTheEnabledPlacesInOrderAndStopsWhereItMust) {
    struct Case {
        const char* name;
        Flags frei;
        Flags stop;
        std::vector<int> gestartet;
    };
    const std::vector<Case> cases{
        {"places 0 and 2 of 0 to 3", {true, false, true, false}, {}, {0, 2}},
        {"above the band after place 0", {true, false, true, false}, {true}, {0}},
        {"no position left after place 2",
         {true, true, true, true},
         {false, false, true},
         {0, 1, 2}},
        {"all four", {true, true, true, true}, {}, {0, 1, 2, 3}},
        {"none enabled", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Fahre(c.frei, c.stop), c.gestartet);
    }
}

TEST(BigBagAutomatik, ABreakWaitsForTheRunningPlaceAndARefusalStopsAtOnce) {
    const Flags alle{true, true, true, true};
    TBigBagAutomatik a;
    a.Start();
    ASSERT_EQ(a.Weiter(alle), 0);
    EXPECT_EQ(a.Abbrechen(), S::Nichts) << "place 0 is still dosed";
    EXPECT_TRUE(a.Laeuft());
    EXPECT_EQ(a.Weiter(alle), std::nullopt) << "no second place while one is dosed";
    EXPECT_EQ(a.Bestaetigt(false), S::Beendet);
    EXPECT_FALSE(a.Laeuft());

    a.Start();
    EXPECT_EQ(a.Abbrechen(), S::Beendet) << "between places the run ends at once";
    EXPECT_EQ(a.Weiter(alle), std::nullopt) << "the armed timer shot finds it over";

    a.Start();
    ASSERT_EQ(a.Weiter(alle), 0);
    EXPECT_EQ(a.Verweigert(), S::Beendet);
    EXPECT_FALSE(a.Laeuft());
    EXPECT_EQ(a.Bestaetigt(false), S::Nichts) << "a late confirm starts nothing";
}

}  // namespace
