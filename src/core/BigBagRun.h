#pragma once

#include "core/BigBagButtonRules.h"
#include "core/ConstTypes.h"
#include "core/MerkInfos.h"

#include <optional>

// One dosing run of the BigBag view, from the place button to the end of the
// run on the line. The phases keep every finished notice, start and cancel in
// its place: a second start while a run is set up is refused, and a finished
// notice is taken once, only while the run awaits it, so one dose is never
// saved or booked twice.
enum class TBigBagRunPhase {
    Idle,            // no run
    Starting,        // checks, dialogs and the set-points of a start
    AwaitingFinish,  // the line doses; waiting for its finished notice
    Confirming,      // the notice was taken; saving or booking, then step 3
    Unsaved,         // the dose is on the line's scale record but its save failed:
                     // the operator repeats the save or gives it up
};

struct TBigBagRunDaten {
    TvykBigBagModus Modus = TvykBigBagModus::bbmWiegung;
    int Lagerort = -1;
    // Order and position of an order run; 0 for the other sub-modes.
    int PakIdNr = 0;
    int PapIdNr = 0;
    // The batch the run doses from, noted at its start: the run books
    // against it even when the place is cleared before the run's end.
    int LzrIdNr = 0;
    int LbsIdNr = 0;
    // The dose of a run whose save failed, for the repeat.
    double Gewicht = 0.0;
    double Tara = 0.0;
    double Korrektur = 0.0;

    // The dose as the working note keeps it until it is booked.
    TMerkInfos::TBigBagDosis Dosis(double AGewicht, double ATara) const {
        return {Lagerort, LzrIdNr, LbsIdNr, PapIdNr, AGewicht, ATara};
    }
};

class TBigBagRun {
public:
    TBigBagRunPhase Phase() const { return m_phase; }
    const TBigBagRunDaten& Daten() const { return m_daten; }
    bool Idle() const { return m_phase == TBigBagRunPhase::Idle; }
    bool AwaitsFinish() const { return m_phase == TBigBagRunPhase::AwaitingFinish; }
    bool Unsaved() const { return m_phase == TBigBagRunPhase::Unsaved; }

    // Idle -> Starting; false (and nothing changes) while another run is on.
    bool Begin(TvykBigBagModus AModus, int ALagerort);
    // The position the order run locked, once it is known.
    void SetPosition(int APakIdNr, int APapIdNr);
    // The batch the run doses from.
    void SetCharge(int ALzrIdNr, int ALbsIdNr);
    // Starting -> Idle: the start was refused before the line was told.
    void Refused();
    // Starting -> AwaitingFinish: the line took the set-points.
    void Started();
    // AwaitingFinish -> Confirming when the notice is of this run's place;
    // false for a notice the run does not await (repeated, stray, other place).
    bool TakeFinish(int ALagerort);
    // Starting or AwaitingFinish -> Idle: the line ended the run unfinished.
    bool Aborted();
    // Confirming -> Idle: the run is booked and ended on the line.
    void Ended();
    // Confirming -> Unsaved: the save of the dose failed; it is kept for a repeat.
    void SaveFailed(double AGewicht, double ATara, double AKorrektur);
    // Unsaved -> Confirming: the operator repeats the save.
    bool TakeRepeat();
    // Unsaved -> Idle: the operator gives the save up (it is booked by hand).
    bool GiveUp();

private:
    TBigBagRunPhase m_phase = TBigBagRunPhase::Idle;
    TBigBagRunDaten m_daten;
};

// The automatic weighing run over the four places for the current order. It
// only decides; the view starts the places and runs the 250 ms timer between
// them, so no event loop waits inside the view while a place is dosed.
class TBigBagAutomatik {
public:
    // What the view does next.
    enum class TSchritt {
        Nichts,   // keep waiting for the running place
        Planen,   // arm the single-shot timer for the next place
        Beendet,  // the run is over
    };

    static constexpr int kWarteMs = 250;

    bool Laeuft() const { return m_laeuft; }
    // A place of this run is being dosed.
    bool Wartet() const { return m_wartet; }
    bool Abbruch() const { return m_abbruch; }
    // The place the next timer shot tries first.
    int NaechsterPlatz() const { return m_naechster; }

    // Starts at place 0; the first place is tried at the first timer shot.
    TSchritt Start();
    // Timer shot: the first enabled place from NaechsterPlatz() on, which is
    // then awaited; none left (or the run stopped meanwhile): the run ends.
    std::optional<int> Weiter(const std::array<bool, kBigBagPlaetze>& AFreigegeben);
    // The started place was confirmed. AStop: the total lies outside the band
    // or no position is left.
    TSchritt Bestaetigt(bool AStop);
    // The place's run ended without a dose (start refused, aborted by the line).
    TSchritt Verweigert();
    // "Automatik abbrechen": at once between places, after the confirm while a
    // place is dosed.
    TSchritt Abbrechen();
    // The view was left.
    void Beenden();

private:
    bool m_laeuft = false;
    bool m_wartet = false;
    bool m_abbruch = false;
    int m_naechster = 0;
};
