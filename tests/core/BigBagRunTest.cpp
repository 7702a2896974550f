/*
 * Drives one big-bag run through its phases, checks the working note it keeps on disk and, apart
 * from that, the automatic walk over the places. A run goes from Begin through NotiereStart,
 * Started, TakeFinish, Dosiert and Speichere to Ended; the tests follow this order and its ways
 * out by refusal, abort, repeat and give-up. The note follows the same steps, so that a dose which
 * was never saved can still be said later. FakeSpeicher shares the note with the run and copies it
 * at each save, which shows what was on record at that moment.
 */
#include "core/BigBagRun.h"

#include "core/BigBagDosisSpeicher.h"
#include "core/KalvioModul.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <vector>

namespace {

using P = TBigBagRunPhase;
using M = TvykBigBagModus;
using S = TBigBagAutomatik::TSchritt;
using Flags = std::array<bool, kBigBagPlaetze>;

// TakeFinish accepts a notice only in the phase AwaitingFinish and only for the place given to
// Begin. Taking it moves the run to Confirming, which is why the same notice fails the second
// time.
TEST(BigBagRun, TakesTheFinishedNoticeOfItsPlaceOnceAndOnlyWhileItAwaitsIt) {
    TBigBagRun run;
    EXPECT_FALSE(run.TakeFinish(2)) << "a stray notice before any start";
    ASSERT_TRUE(run.Begin(M::bbmWiegung, 2));
    // The second number comes back as PapIdNr below: 70 has to survive the taken notice and the
    // abort that was turned down.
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

// The cases hold one run in each phase outside Idle and try every mode against it.
TEST(BigBagRun, RefusesASecondStartInEveryPhaseOfARun) {
    struct Case {
        const char* name;
        // Moves a run just begun on place 0 into the phase to test. TakeFinish works there only
        // after Started and with the same place 0.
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
        // Place 3 differs from the running place 0, so a Begin that returned false but had already
        // overwritten the data would show in the two checks below.
        for (M modus : {M::bbmWiegung, M::bbmManuelAbfuellen, M::bbmLeerfahren}) {
            EXPECT_FALSE(run.Begin(modus, 3));
        }
        EXPECT_EQ(run.Daten().Lagerort, 0);
        EXPECT_EQ(run.Daten().Modus, M::bbmLeerfahren);
    }
}

// Refused ends a run that is still starting, Aborted one that awaits its finish. Both lead back to
// Idle, the phase from which Begin works again.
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

// Stands in for the module's save: answers each save with the next status
// given, and records the dose and the working note as they stood at the save.
class FakeSpeicher : public IBigBagDosisSpeicher {
public:
    explicit FakeSpeicher(TMerkInfos& ANotiz) : m_notiz(ANotiz) {}

    TSpeichernWiegungResult Speichern(const TBigBagRunDaten& ADosis) override {
        Gesendet.push_back(ADosis);
        // The note has to be read during the call, because the run changes it again as soon as the
        // answer is in: it is then held or cleared.
        NotizBeimSenden.push_back(m_notiz.ReadBigBagDosis());
        TSpeichernWiegungResult result;
        // With no answer queued, the status stays the one a default TSpeichernWiegungResult
        // carries.
        if (!Antworten.empty()) {
            result.Status = Antworten.front();
            Antworten.pop_front();
        }
        // Set anew by each save: an unknown answer opens the question, and the next definite
        // answer closes it.
        Offen = result.Status == TWiegungSpeicherStatus::wssUngewiss;
        return result;
    }
    // Answers with the prepared finding and leaves Offen alone, so a test can tell the check from
    // the give-up by the two counters.
    TSpeichernWiegungResult Pruefen() override {
        ++Geprueft;
        TSpeichernWiegungResult result;
        result.Status = Pruefung;
        return result;
    }
    void Aufgeben() override {
        ++Aufgegeben;
        Offen = false;
    }
    bool Ungewiss() const override { return Offen; }

    std::deque<TWiegungSpeicherStatus> Antworten;
    TWiegungSpeicherStatus Pruefung = TWiegungSpeicherStatus::wssNichtGespeichert;
    bool Offen = false;
    int Geprueft = 0;
    int Aufgegeben = 0;
    std::vector<TBigBagRunDaten> Gesendet;
    std::vector<TMerkInfos::TBigBagDosis> NotizBeimSenden;

private:
    TMerkInfos& m_notiz;
};

// An order run of place 0 (order 5005, position 50051, stock line 50 of
// reference 1000050 on place 15) against a working note in a temporary folder.
class BigBagDoseTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Started, taken by the line and reported finished with 600.25 kg.
    void Dosiere(TBigBagRun& ARun, M AModus = M::bbmWiegung) {
        // A failed ASSERT leaves only this helper, not the test that called it. The give-up table
        // therefore wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(ARun.Begin(AModus, 0));
        if (AModus == M::bbmWiegung) {
            ARun.SetPosition(5005, 50051);
        }
        // The numbers are read back as LzrIdNr 1000050, LbsIdNr 50 and LpIdNr 15.
        ARun.SetCharge(1000050, 50, 15);
        ASSERT_TRUE(ARun.NotiereStart().Success);
        ARun.Started();
        ASSERT_TRUE(ARun.TakeFinish(0));
        // In this order: Gewicht, Tara and Korrektur.
        ARun.Dosiert(600.25, 12.5, 0.25);
    }
    // Only whether an entry is found counts here; both numbers are thrown away.
    bool NotizOffen() const {
        int paIdNr = 0;
        int vorgang = 0;
        return m_notiz.ReadBigBagInfo(paIdNr, vorgang);
    }
    TMerkInfos::TBigBagDosis Notiz() const { return m_notiz.ReadBigBagDosis(); }

    // The order of these three members matters: the note needs the folder's path when it is built,
    // and the fake keeps a reference to the note. Destruction runs the other way round, so nothing
    // outlives what it uses.
    QTemporaryDir m_dir;
    TMerkInfos m_notiz{m_dir.filePath(QStringLiteral("Infos.ini"))};
    FakeSpeicher m_speicher{m_notiz};
};

TEST_F(BigBagDoseTest, NotesEachStepAndIsOnRecordBeforeTheSave) {
    TBigBagRun run(&m_notiz);
    ASSERT_TRUE(run.Begin(M::bbmWiegung, 0));
    run.SetPosition(5005, 50051);
    run.SetCharge(1000050, 50, 15);
    ASSERT_TRUE(run.NotiereStart().Success);
    int paIdNr = 0;
    // Starts at -1 so that the 0 expected below can only come from the note.
    int vorgang = -1;
    ASSERT_TRUE(m_notiz.ReadBigBagInfo(paIdNr, vorgang));
    EXPECT_EQ(paIdNr, 5005);
    EXPECT_EQ(vorgang, 0);
    EXPECT_EQ(Notiz().Schritt, static_cast<int>(TBigBagDosisSchritt::Gestartet));
    run.Started();
    EXPECT_EQ(Notiz().Schritt, static_cast<int>(TBigBagDosisSchritt::Genommen));
    ASSERT_TRUE(run.TakeFinish(0));
    run.Dosiert(600.25, 12.5, 0.25);
    EXPECT_EQ(Notiz().Schritt, static_cast<int>(TBigBagDosisSchritt::Dosiert));

    m_speicher.Antworten = {TWiegungSpeicherStatus::wssGespeichert};
    EXPECT_TRUE(run.Speichere(m_speicher).Saved());
    ASSERT_EQ(m_speicher.NotizBeimSenden.size(), 1U);
    const TMerkInfos::TBigBagDosis beimSenden = m_speicher.NotizBeimSenden.front();
    // This step must be written before the save goes out. A program that ends in the middle then
    // leaves a note from which the next start can tell that the dose may be stored.
    EXPECT_EQ(beimSenden.Schritt, static_cast<int>(TBigBagDosisSchritt::Speichern));
    EXPECT_DOUBLE_EQ(beimSenden.Gewicht, 600.25);
    EXPECT_DOUBLE_EQ(beimSenden.Korrektur, 0.25);
    EXPECT_EQ(beimSenden.LpIdNr, 15);
    EXPECT_FALSE(NotizOffen()) << "saved: nothing is left to book by hand";
    run.Ended();
    EXPECT_TRUE(run.Idle());
}

TEST_F(BigBagDoseTest, ARepeatSavesTheHeldDoseWithItsOwnStockLine) {
    TBigBagRun run(&m_notiz);
    Dosiere(run);
    // One answer for each of the three saves: unknown, known not stored, stored.
    m_speicher.Antworten = {TWiegungSpeicherStatus::wssUngewiss,
                            TWiegungSpeicherStatus::wssNichtGespeichert,
                            TWiegungSpeicherStatus::wssGespeichert};
    EXPECT_FALSE(run.Speichere(m_speicher).Saved());
    ASSERT_TRUE(run.Unsaved());
    // The step and the doubt are noted separately: Gehalten says that the dose waits for a repeat,
    // Ungewiss that the first save may have gone through.
    EXPECT_EQ(Notiz().Schritt, static_cast<int>(TBigBagDosisSchritt::Gehalten));
    EXPECT_TRUE(Notiz().Ungewiss) << "held while the first save may still be stored";

    // Meanwhile the reference's first free line is another one (the lost save
    // emptied line 50): the held dose keeps the line it was dosed from.
    run.SetCharge(1000050, 51, 16);
    run.SetPosition(5005, 50052);
    // Each repeat is requested through TakeRepeat before Speichere runs again. The second save
    // fails too and holds the dose once more, so the third needs its own request.
    ASSERT_TRUE(run.TakeRepeat());
    EXPECT_FALSE(run.Speichere(m_speicher).Saved());
    ASSERT_TRUE(run.TakeRepeat());
    EXPECT_TRUE(run.Speichere(m_speicher).Saved());
    EXPECT_FALSE(NotizOffen());
    ASSERT_EQ(m_speicher.Gesendet.size(), 3U);
    for (const TBigBagRunDaten& d : m_speicher.Gesendet) {
        EXPECT_EQ(d.PapIdNr, 50051);
        EXPECT_EQ(d.LzrIdNr, 1000050);
        EXPECT_EQ(d.LbsIdNr, 50);
        EXPECT_EQ(d.LpIdNr, 15);
        EXPECT_DOUBLE_EQ(d.Gewicht, 600.25);
        EXPECT_DOUBLE_EQ(d.Tara, 12.5);
        EXPECT_DOUBLE_EQ(d.Korrektur, 0.25);
    }
}

TEST_F(BigBagDoseTest, AGiveUpChecksAnOpenSaveAndSaysWhatIsNotKnown) {
    using W = TWiegungSpeicherStatus;
    struct Case {
        const char* name;
        W erste;     // the answer to the save
        W pruefung;  // what the check finds
        TBigBagAufgabe ausgang;
        // Calls of Pruefen expected from GiveUp: 1 with an open save, otherwise 0.
        int geprueft;
        bool notiz;     // the dose stays on record
        bool ungewiss;  // the order list says it may be stored
    };
    // In the first case the check would answer stored although no save is open. A give-up that
    // asked anyway would end in Gespeichert and fail the case. A failed label still counts as
    // stored, so that dose must not be booked by hand.
    const std::vector<Case> cases{
        {"refused: nothing open to check", W::wssNichtGespeichert, W::wssGespeichert,
         TBigBagAufgabe::NichtGespeichert, 0, true, false},
        {"open and found stored", W::wssUngewiss, W::wssGespeichert, TBigBagAufgabe::Gespeichert, 1,
         false, false},
        {"open and found stored with its label failed", W::wssUngewiss, W::wssEtikettFehler,
         TBigBagAufgabe::Gespeichert, 1, false, false},
        {"open and still unknown", W::wssUngewiss, W::wssUngewiss, TBigBagAufgabe::Ungewiss, 1,
         true, true},
        {"open and known not stored", W::wssUngewiss, W::wssNichtGespeichert,
         TBigBagAufgabe::NichtGespeichert, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake for each case lets its counters start at 0. The note is shared by all cases,
        // so each has to leave it empty for the next.
        FakeSpeicher speicher(m_notiz);
        TBigBagRun run(&m_notiz);
        ASSERT_NO_FATAL_FAILURE(Dosiere(run));
        speicher.Antworten = {c.erste};
        speicher.Pruefung = c.pruefung;
        run.Speichere(speicher);
        ASSERT_TRUE(run.Unsaved());

        TSpeichernWiegungResult gefunden;
        EXPECT_EQ(run.GiveUp(speicher, gefunden), c.ausgang);
        EXPECT_EQ(speicher.Geprueft, c.geprueft);
        EXPECT_EQ(speicher.Gesendet.size(), 1U) << "a give-up sends nothing";
        EXPECT_EQ(NotizOffen(), c.notiz);
        // A dose found stored leaves the run in Confirming, and the caller still has to end it.
        // Otherwise GiveUp calls Aufgeben and frees the run itself.
        if (c.ausgang == TBigBagAufgabe::Gespeichert) {
            EXPECT_EQ(speicher.Aufgegeben, 0);
            EXPECT_EQ(run.Phase(), P::Confirming) << "goes on as after its save";
            run.Ended();
        } else {
            EXPECT_EQ(speicher.Aufgegeben, 1);
            EXPECT_TRUE(run.Idle());
        }
        // Takes the text and clears the note in one go, as the last check of the loop confirms.
        const std::optional<QString> text = NimmBigBagNotiz(m_notiz);
        ASSERT_EQ(text.has_value(), c.notiz);
        if (text) {
            // Place 0 is said as BigBag 1, and 600.25 is written with a comma and three decimals.
            // Only the beginning is compared, since the sentence about an unknown save may follow.
            EXPECT_TRUE(text->startsWith(
                QStringLiteral("Es muss eventuell manuell gebucht werden bei PA-ID: 5005\r\n"
                               "Menge: 600,250 KG aus BigBag 1 (LZR-ID 1000050)")))
                << text->toStdString();
            EXPECT_EQ(text->contains(kBigBagUngewissText), c.ungewiss) << text->toStdString();
        }
        EXPECT_FALSE(NotizOffen()) << "said once";
    }
}

TEST_F(BigBagDoseTest, ADoseStaysOnRecordUntilSavedOrSaidAndIsSaidOnce) {
    struct Case {
        const char* name;
        // Each function has to leave the run idle, with the note in the state under test.
        std::function<void(TBigBagRun&)> run;
        std::optional<QString> gesagt;  // what the next start or the order list says
    };
    const QString menge = QStringLiteral("\r\nMenge: 250,000 KG aus BigBag 1 (LZR-ID 1000050)");
    const std::vector<Case> cases{
        {"dropped by the line after 250 kg",
         [](TBigBagRun& r) {
             r.Begin(M::bbmWiegung, 0);
             r.SetPosition(5005, 50051);
             r.SetCharge(1000050, 50, 15);
             r.NotiereStart();
             r.Started();
             // The weight decides: 250 kg keep the note open, while the abort with 0.0 further
             // down clears it.
             r.Aborted(250.0, 12.5);
         },
         QStringLiteral("Es muss eventuell manuell gebucht werden bei PA-ID: 5005") + menge},
        {"running empty whose booking failed",
         [](TBigBagRun& r) {
             // Without SetPosition there is no order to name, so the text asks for an Abgang and
             // gives no PA-ID.
             r.Begin(M::bbmLeerfahren, 0);
             r.SetCharge(1000050, 50);
             r.NotiereStart();
             r.Started();
             r.TakeFinish(0);
             r.Dosiert(250.0, 12.5);
             // Frees the run but leaves the note open, because the 250 kg still have to be booked.
             r.EndedUnbooked();
         },
         QStringLiteral("Es muss eventuell manuell ein Abgang gebucht werden") + menge},
        {"a program ended during the save",
         [this](TBigBagRun&) {
             // Writes the note directly, as a run stopped at the step Speichern would have left
             // it; the run object stays idle. That step alone brings the sentence about an unknown
             // save, although the closing flag is false.
             m_notiz.WriteBigBagLauf(5005, 0,
                                     {0, 1000050, 50, 15, 50051, 250.0, 12.5, 0.0,
                                      static_cast<int>(TBigBagDosisSchritt::Speichern), false});
         },
         QStringLiteral("Es muss eventuell manuell gebucht werden bei PA-ID: 5005") + menge +
             QStringLiteral("\r\n") + kBigBagUngewissText},
        {"a run ended without a dose",
         [](TBigBagRun& r) {
             r.Begin(M::bbmWiegung, 0);
             r.SetPosition(5005, 50051);
             r.NotiereStart();
             r.Started();
             r.Aborted(0.0, 0.0);
         },
         std::nullopt},
        {"a start the line refused",
         [](TBigBagRun& r) {
             r.Begin(M::bbmWiegung, 0);
             r.SetPosition(5005, 50051);
             r.NotiereStart();
             // The note written by NotiereStart has to go with the refusal, since nothing was
             // dosed.
             r.Refused();
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBigBagRun run(&m_notiz);
        c.run(run);
        ASSERT_TRUE(run.Idle());
        EXPECT_EQ(NotizOffen(), c.gesagt.has_value());
        // The next start says it before it notes its own dose.
        EXPECT_EQ(run.NimmVorherigeDosis(), c.gesagt);
        EXPECT_FALSE(NotizOffen());
        EXPECT_EQ(run.NimmVorherigeDosis(), std::nullopt) << "said once";
    }
}

// The note of a held dose belongs to a run that can still repeat its save. NimmVorherigeDosis must
// therefore neither say nor clear it, and Begin is refused even for another place.
TEST_F(BigBagDoseTest, AHeldDoseIsNotSaidAsAnEarlierOneByTheNextStart) {
    TBigBagRun run(&m_notiz);
    Dosiere(run);
    m_speicher.Antworten = {TWiegungSpeicherStatus::wssNichtGespeichert};
    run.Speichere(m_speicher);
    ASSERT_TRUE(run.Unsaved());
    EXPECT_EQ(run.NimmVorherigeDosis(), std::nullopt);
    EXPECT_FALSE(run.Begin(M::bbmWiegung, 1));
    EXPECT_DOUBLE_EQ(Notiz().Gewicht, 600.25) << "still on record";
}

// Drives an automatic run over the places AFreigegeben; each started place is
// confirmed with the stop flag AStopNach[place]. Returns the places started.
std::vector<int> Fahre(const Flags& AFreigegeben, const Flags& AStopNach) {
    TBigBagAutomatik a;
    std::vector<int> gestartet;
    S schritt = a.Start();
    // With places 0 and 2 enabled, Weiter gives 0, and after its confirm it skips 1 and gives 2.
    // The loop ends when Weiter finds no place or a confirm returns something other than Planen;
    // in both cases the run must be over.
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
    // Flags left out of a braced list are false: {true} as stop flags stops after place 0 only,
    // and {} stops nowhere.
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
    // A confirm without a stop flag would normally lead to the next place; the break asked for
    // earlier turns it into the end.
    EXPECT_EQ(a.Bestaetigt(false), S::Beendet);
    EXPECT_FALSE(a.Laeuft());

    a.Start();
    EXPECT_EQ(a.Abbrechen(), S::Beendet) << "between places the run ends at once";
    EXPECT_EQ(a.Weiter(alle), std::nullopt) << "the armed timer shot finds it over";

    // Neither the earlier break nor the places already visited may carry over: the new start gives
    // place 0 again.
    a.Start();
    ASSERT_EQ(a.Weiter(alle), 0);
    EXPECT_EQ(a.Verweigert(), S::Beendet);
    EXPECT_FALSE(a.Laeuft());
    EXPECT_EQ(a.Bestaetigt(false), S::Nichts) << "a late confirm starts nothing";
}

}  // namespace
