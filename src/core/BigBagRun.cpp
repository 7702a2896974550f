/*
 * Takes a single BigBag dose through its phases and chooses the places of an automatic run. The
 * dose carries two markers: the phase decides which calls are accepted, and the step is what the
 * working note keeps of its progress. A call that comes in the wrong phase changes nothing. A
 * weighed dose normally passes Begin, SetPosition and SetCharge, NotiereStart, Started,
 * TakeFinish, Dosiert, Speichere and Ended. The automatic run shares no state with the dose; it
 * only counts places, and its caller has to link the two.
 */
#include "core/BigBagRun.h"

#include "core/BigBagDosisSpeicher.h"
#include "core/KalvioModul.h"
#include "core/ScanRules.h"
#include "core/StepRules.h"

const QString kBigBagUngewissText = QStringLiteral(
    "Es ist nicht bekannt, ob die Wiegung gespeichert wurde. Vor dem manuellen Buchen "
    "müssen die Wiegungen des Auftrags geprüft werden.");

// The result can be empty although a note was there: when BigBagNoteMessage yields no text, the
// note is still cleared at the end. It is left untouched only when ReadBigBagInfo finds nothing.
std::optional<QString> NimmBigBagNotiz(TMerkInfos& ANotiz) {
    int pakIdNr = 0;
    int vorgang = 0;
    if (!ANotiz.ReadBigBagInfo(pakIdNr, vorgang)) {
        return std::nullopt;
    }
    std::optional<QString> text = BigBagNoteMessage(pakIdNr, vorgang);
    const TMerkInfos::TBigBagDosis dosis = ANotiz.ReadBigBagDosis();
    // A note written at the start holds quantity 0 and gets no quantity line. Lagerort counts from
    // 0, so place 0 is told as BigBag 1.
    if (text && dosis.Gewicht > 0) {
        *text += QStringLiteral("\r\nMenge: %1 KG aus BigBag %2 (LZR-ID %3)")
                     .arg(FormatMenge(dosis.Gewicht))
                     .arg(dosis.Lagerort + 1)
                     .arg(dosis.LzrIdNr);
    }
    // A note left while the weighing was being saved: the save may have got
    // through although nothing came back.
    const bool ungewiss =
        dosis.Ungewiss || dosis.Schritt == static_cast<int>(TBigBagDosisSchritt::Speichern);
    // Step 4 (Speichern) warns even with the flag unset, because it is noted before the save's
    // outcome is known. Step 5 (Gehalten) with the flag unset is a plain failure and adds no
    // warning.
    if (text && ungewiss) {
        *text += QStringLiteral("\r\n") + kBigBagUngewissText;
    }
    ANotiz.WriteClearBigBagInfos();
    return text;
}

std::optional<QString> TBigBagRun::NimmVorherigeDosis() {
    if (m_phase != TBigBagRunPhase::Idle || m_notiz == nullptr) {
        return std::nullopt;
    }
    // The note is cleared next, so the step must no longer claim a record of this run.
    m_schritt = TBigBagDosisSchritt::Keiner;
    return NimmBigBagNotiz(*m_notiz);
}

bool TBigBagRun::Begin(TvykBigBagModus AModus, int ALagerort) {
    if (m_phase != TBigBagRunPhase::Idle) {
        return false;
    }
    m_phase = TBigBagRunPhase::Starting;
    m_schritt = TBigBagDosisSchritt::Keiner;
    // Replacing the whole record keeps the last dose's quantities and ids out of this one. The
    // note itself is not touched yet.
    m_daten = TBigBagRunDaten{};
    m_daten.Modus = AModus;
    m_daten.Lagerort = ALagerort;
    return true;
}

void TBigBagRun::SetPosition(int APakIdNr, int APapIdNr) {
    if (m_phase != TBigBagRunPhase::Starting) {
        return;  // a dose under way keeps its own record
    }
    m_daten.PakIdNr = APakIdNr;
    m_daten.PapIdNr = APapIdNr;
}

void TBigBagRun::SetCharge(int ALzrIdNr, int ALbsIdNr, int ALpIdNr) {
    if (m_phase != TBigBagRunPhase::Starting) {
        return;
    }
    m_daten.LzrIdNr = ALzrIdNr;
    m_daten.LbsIdNr = ALbsIdNr;
    m_daten.LpIdNr = ALpIdNr;
}

TvykFunctionResult TBigBagRun::NotiereStart() {
    if (m_phase != TBigBagRunPhase::Starting) {
        return TvykFunctionResult::Failed(QStringLiteral("Es wird keine Dosierung gestartet."));
    }
    // Set before the write, so that Refused clears the note even when this write reports a
    // failure.
    m_schritt = TBigBagDosisSchritt::Gestartet;
    if (m_notiz == nullptr) {
        return TvykFunctionResult::Ok();
    }
    // The quantities are zero because nothing has been dosed yet. Unlike in Notiere, the result
    // goes back to the caller, who can still refuse the start.
    return m_notiz->WriteBigBagLauf(
        m_daten.PakIdNr, static_cast<int>(m_daten.Modus),
        {m_daten.Lagerort, m_daten.LzrIdNr, m_daten.LbsIdNr, m_daten.LpIdNr, m_daten.PapIdNr, 0.0,
         0.0, 0.0, static_cast<int>(m_schritt), false});
}

void TBigBagRun::Refused() {
    if (m_phase != TBigBagRunPhase::Starting) {
        return;
    }
    m_phase = TBigBagRunPhase::Idle;
    // Before NotiereStart the step is still Keiner. The note then may hold an earlier dose, which
    // a refused start must not erase.
    if (m_schritt != TBigBagDosisSchritt::Keiner) {
        Loesche();  // only the start's own note: nothing went out
    }
}

void TBigBagRun::Started() {
    if (m_phase == TBigBagRunPhase::Starting) {
        m_phase = TBigBagRunPhase::AwaitingFinish;
        Notiere(TBigBagDosisSchritt::Genommen);
    }
}

bool TBigBagRun::TakeFinish(int ALagerort) {
    if (m_phase != TBigBagRunPhase::AwaitingFinish || ALagerort != m_daten.Lagerort) {
        return false;
    }
    m_phase = TBigBagRunPhase::Confirming;
    return true;
}

void TBigBagRun::Dosiert(double AGewicht, double ATara, double AKorrektur) {
    if (m_phase != TBigBagRunPhase::Confirming) {
        return;
    }
    m_daten.Gewicht = AGewicht;
    m_daten.Tara = ATara;
    m_daten.Korrektur = AKorrektur;
    Notiere(TBigBagDosisSchritt::Dosiert);
}

bool TBigBagRun::Aborted(double AGewicht, double ATara) {
    // Once TakeFinish has accepted the notice, an abort is turned away, so a dose being saved or
    // held cannot be dropped here.
    if (m_phase != TBigBagRunPhase::Starting && m_phase != TBigBagRunPhase::AwaitingFinish) {
        return false;
    }
    m_phase = TBigBagRunPhase::Idle;
    // With 12.5 reported, the dose goes on record as step 6 with that weight; with 0, the run's
    // own note is cleared. Korrektur keeps the 0 that Begin gave it.
    if (AGewicht > 0) {
        m_daten.Gewicht = AGewicht;
        m_daten.Tara = ATara;
        Notiere(TBigBagDosisSchritt::ManuellBuchen);
    } else if (m_schritt != TBigBagDosisSchritt::Keiner) {
        Loesche();
    }
    return true;
}

TSpeichernWiegungResult TBigBagRun::Speichere(IBigBagDosisSpeicher& ASpeicher) {
    if (m_phase != TBigBagRunPhase::Confirming) {
        TSpeichernWiegungResult keine;
        keine.Info = QStringLiteral("Es ist keine Wiegung zu speichern.");
        return keine;
    }
    // On record before the save: a save that never comes back leaves the dose
    // in the note, marked as possibly stored.
    Notiere(TBigBagDosisSchritt::Speichern);
    TSpeichernWiegungResult result = ASpeicher.Speichern(m_daten);
    // After a successful save the phase stays Confirming, and the caller must still call Ended to
    // free the run for the next Begin.
    if (result.Saved()) {
        Loesche();
    } else {
        m_phase = TBigBagRunPhase::Unsaved;
        // Ungewiss is asked after the save, since it tells whether this very attempt was left
        // without a usable answer.
        Notiere(TBigBagDosisSchritt::Gehalten, ASpeicher.Ungewiss());
    }
    return result;
}

void TBigBagRun::Ended() {
    if (m_phase == TBigBagRunPhase::Confirming) {
        m_phase = TBigBagRunPhase::Idle;
        Loesche();
    }
}

void TBigBagRun::EndedUnbooked() {
    if (m_phase == TBigBagRunPhase::Confirming) {
        m_phase = TBigBagRunPhase::Idle;
        Notiere(TBigBagDosisSchritt::ManuellBuchen);
    }
}

bool TBigBagRun::TakeRepeat() {
    if (m_phase != TBigBagRunPhase::Unsaved) {
        return false;
    }
    // The record is left as it is, so the repeated save gets the same quantities and ids. The note
    // stays at Gehalten until Speichere writes its own step.
    m_phase = TBigBagRunPhase::Confirming;
    return true;
}

// AGefunden is filled only when the open save is checked; after a plain failure it keeps what the
// caller put in.
TBigBagAufgabe TBigBagRun::GiveUp(IBigBagDosisSpeicher& ASpeicher,
                                  TSpeichernWiegungResult& AGefunden) {
    if (m_phase != TBigBagRunPhase::Unsaved) {
        return TBigBagAufgabe::Keine;
    }
    bool ungewiss = false;
    if (ASpeicher.Ungewiss()) {
        // The late save may have got through: asked before anything is said.
        AGefunden = ASpeicher.Pruefen();
        if (AGefunden.Saved()) {
            // Back to Confirming rather than Idle, so that the caller finishes with Ended as after
            // a normal save.
            m_phase = TBigBagRunPhase::Confirming;
            Loesche();
            return TBigBagAufgabe::Gespeichert;
        }
        // A check that clearly answers "not stored" ends the doubt, and the dose is noted without
        // the warning flag.
        ungewiss = AGefunden.Status == TWiegungSpeicherStatus::wssUngewiss;
    }
    ASpeicher.Aufgeben();
    m_phase = TBigBagRunPhase::Idle;
    Notiere(TBigBagDosisSchritt::ManuellBuchen, ungewiss);
    return ungewiss ? TBigBagAufgabe::Ungewiss : TBigBagAufgabe::NichtGespeichert;
}

void TBigBagRun::Notiere(TBigBagDosisSchritt ASchritt, bool AUngewiss) {
    // The step is kept even without a note, because Refused and Aborted decide by it whether there
    // is something to clear.
    m_schritt = ASchritt;
    if (m_notiz == nullptr) {
        return;
    }
    // A failed write is traced by the note itself; the run goes on, the
    // operator sees the dose on screen.
    m_notiz->WriteBigBagLauf(
        m_daten.PakIdNr, static_cast<int>(m_daten.Modus),
        {m_daten.Lagerort, m_daten.LzrIdNr, m_daten.LbsIdNr, m_daten.LpIdNr, m_daten.PapIdNr,
         m_daten.Gewicht, m_daten.Tara, m_daten.Korrektur, static_cast<int>(ASchritt), AUngewiss});
}

void TBigBagRun::Loesche() {
    m_schritt = TBigBagDosisSchritt::Keiner;
    if (m_notiz != nullptr) {
        m_notiz->WriteClearBigBagInfos();
    }
}

TBigBagAutomatik::TSchritt TBigBagAutomatik::Start() {
    if (m_laeuft) {
        return TSchritt::Nichts;
    }
    m_laeuft = true;
    m_wartet = false;
    m_abbruch = false;
    m_naechster = 0;
    return TSchritt::Planen;
}

// With places 1 and 3 released, the first shot returns 1 and the next, after the confirm, returns
// 3. An empty result means either that a place is still awaited or that the run is over; Laeuft()
// tells which.
std::optional<int> TBigBagAutomatik::Weiter(const std::array<bool, kBigBagPlaetze>& AFreigegeben) {
    if (!m_laeuft || m_wartet) {
        return std::nullopt;
    }
    if (!m_abbruch) {
        for (int platz = m_naechster; platz < kBigBagPlaetze; ++platz) {
            if (AFreigegeben[platz]) {
                m_naechster = platz + 1;
                m_wartet = true;
                return platz;
            }
        }
    }
    Beenden();
    return std::nullopt;
}

TBigBagAutomatik::TSchritt TBigBagAutomatik::Bestaetigt(bool AStop) {
    if (!m_laeuft || !m_wartet) {
        return TSchritt::Nichts;
    }
    m_wartet = false;
    // After the last place the run ends without another timer shot. If only later places are
    // disabled, this still plans one, and Weiter then ends the run.
    if (AStop || m_abbruch || m_naechster >= kBigBagPlaetze) {
        Beenden();
        return TSchritt::Beendet;
    }
    return TSchritt::Planen;
}

TBigBagAutomatik::TSchritt TBigBagAutomatik::Verweigert() {
    if (!m_laeuft) {
        return TSchritt::Nichts;
    }
    // The whole run ends here; the remaining places are not tried.
    Beenden();
    return TSchritt::Beendet;
}

TBigBagAutomatik::TSchritt TBigBagAutomatik::Abbrechen() {
    if (!m_laeuft) {
        return TSchritt::Nichts;
    }
    if (m_wartet) {
        // The place being dosed is not interrupted. The flag makes the next Bestaetigt end the
        // run, whatever its AStop says.
        m_abbruch = true;
        return TSchritt::Nichts;
    }
    Beenden();
    return TSchritt::Beendet;
}

// Works in any state. A timer shot that arrives afterwards finds m_laeuft false and starts no
// place.
void TBigBagAutomatik::Beenden() {
    m_laeuft = false;
    m_wartet = false;
    m_abbruch = false;
    m_naechster = 0;
}
