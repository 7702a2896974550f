#pragma once

#include "core/BigBagButtonRules.h"
#include "core/ConstTypes.h"
#include "core/MerkInfos.h"

#include <optional>

class IBigBagDosisSpeicher;
struct TSpeichernWiegungResult;

// One dose of the BigBag view, from the place button until it is booked. The
// phases keep every finished notice, start and cancel in its place: a second
// start while a dose is under way is refused, and a finished notice is taken
// once, only while the run awaits it, so one dose is never saved or booked
// twice. From the start on the dose is on record in the working note with the
// step it reached, until it is saved or booked, or the operator has been told
// to book it by hand.
enum class TBigBagRunPhase {
    Idle,            // no run
    Starting,        // checks, dialogs and the set-points of a start
    AwaitingFinish,  // the line doses; waiting for its finished notice
    Confirming,      // the notice was taken; saving or booking, then step 3
    Unsaved,         // the dose is on the line's scale record but its save failed:
                     // the operator repeats the save or gives it up
};

// How far a dose got, as the working note keeps it ("Schritt").
enum class TBigBagDosisSchritt {
    Keiner = 0,
    Gestartet = 1,      // noted before the line has the set-points
    Genommen = 2,       // the line took the run
    Dosiert = 3,        // the line reported the run finished with its quantity
    Speichern = 4,      // the weighing is being saved
    Gehalten = 5,       // the save failed: held for a repeat or a give-up
    ManuellBuchen = 6,  // nothing books it any more: it is to be booked by hand
};

struct TBigBagRunDaten {
    TvykBigBagModus Modus = TvykBigBagModus::bbmWiegung;
    int Lagerort = -1;
    // Order and position of an order run; 0 for the other sub-modes.
    int PakIdNr = 0;
    int PapIdNr = 0;
    // The stock line the run doses from, noted at its start: the run saves and
    // books against it even when the place is cleared or another line of the
    // reference comes first before the run's end.
    int LzrIdNr = 0;
    int LbsIdNr = 0;
    int LpIdNr = 0;
    // The dose as the line reported it, and the overdose beyond the stock.
    double Gewicht = 0.0;
    double Tara = 0.0;
    double Korrektur = 0.0;
};

// What became of a held dose the operator gave up.
enum class TBigBagAufgabe {
    Keine,             // no held dose
    Gespeichert,       // the check found it stored after all
    NichtGespeichert,  // not stored: to be booked by hand
    Ungewiss,          // not known whether it was stored
};

class TBigBagRun {
public:
    // ANotiz: the working note the dose is kept in; none keeps no record.
    explicit TBigBagRun(TMerkInfos* ANotiz = nullptr) : m_notiz(ANotiz) {}

    TBigBagRunPhase Phase() const { return m_phase; }
    TBigBagDosisSchritt Schritt() const { return m_schritt; }
    const TBigBagRunDaten& Daten() const { return m_daten; }
    bool Idle() const { return m_phase == TBigBagRunPhase::Idle; }
    bool AwaitsFinish() const { return m_phase == TBigBagRunPhase::AwaitingFinish; }
    bool Unsaved() const { return m_phase == TBigBagRunPhase::Unsaved; }

    // A dose an earlier run left on record: its message for the operator, and
    // the note is cleared, so it is said once. Only between runs.
    std::optional<QString> NimmVorherigeDosis();

    // Idle -> Starting; false (and nothing changes) while another run is on.
    bool Begin(TvykBigBagModus AModus, int ALagerort);
    // While starting: the position the order run locked, once it is known.
    void SetPosition(int APakIdNr, int APapIdNr);
    // While starting: the stock line the run doses from.
    void SetCharge(int ALzrIdNr, int ALbsIdNr, int ALpIdNr = 0);
    // Puts the started dose on record, before the line is told.
    TvykFunctionResult NotiereStart();
    // Starting -> Idle: the start was refused or the line did not take the
    // set-points; a start note is cleared (nothing went out).
    void Refused();
    // Starting -> AwaitingFinish: the line took the set-points.
    void Started();
    // AwaitingFinish -> Confirming when the notice is of this run's place;
    // false for a notice the run does not await (repeated, stray, other place).
    bool TakeFinish(int ALagerort);
    // The quantity the line reported for the taken run.
    void Dosiert(double AGewicht, double ATara, double AKorrektur = 0.0);
    // Starting or AwaitingFinish -> Idle: the line ended the run unfinished.
    // What it dosed stays on record to be booked by hand; nothing dosed clears it.
    bool Aborted(double AGewicht = 0.0, double ATara = 0.0);
    // Confirming: saves the dose. Saved: the note is cleared (Ended() follows);
    // otherwise Confirming -> Unsaved, held on record for a repeat or a give-up.
    TSpeichernWiegungResult Speichere(IBigBagDosisSpeicher& ASpeicher);
    // Confirming -> Idle: the run is booked (or nothing went out) and ended.
    void Ended();
    // Confirming -> Idle: the stock booking failed; the dose stays on record
    // to be booked by hand.
    void EndedUnbooked();
    // Unsaved -> Confirming: the operator repeats the save (Speichere follows).
    bool TakeRepeat();
    // Unsaved: the operator gives the save up. An open save is checked first:
    // found stored -> Confirming with AGefunden (as after a save); otherwise ->
    // Idle, on record to be booked by hand, noted as unknown while the check
    // could not tell.
    TBigBagAufgabe GiveUp(IBigBagDosisSpeicher& ASpeicher, TSpeichernWiegungResult& AGefunden);

private:
    void Notiere(TBigBagDosisSchritt ASchritt, bool AUngewiss = false);
    void Loesche();

    TMerkInfos* m_notiz = nullptr;
    TBigBagRunPhase m_phase = TBigBagRunPhase::Idle;
    TBigBagDosisSchritt m_schritt = TBigBagDosisSchritt::Keiner;
    TBigBagRunDaten m_daten;
};

// The dose the working note holds, as the operator is told of it: what to book
// by hand, with quantity, BigBag and order, and whether it may be stored after
// all. Clears the note, so that it is said once; none when the note is empty.
std::optional<QString> NimmBigBagNotiz(TMerkInfos& ANotiz);

// Said of a dose whose save may have been stored although no answer came.
extern const QString kBigBagUngewissText;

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
