#include "core/BigBagRun.h"

bool TBigBagRun::Begin(TvykBigBagModus AModus, int ALagerort) {
    if (m_phase != TBigBagRunPhase::Idle) {
        return false;
    }
    m_phase = TBigBagRunPhase::Starting;
    m_daten = TBigBagRunDaten{};
    m_daten.Modus = AModus;
    m_daten.Lagerort = ALagerort;
    return true;
}

void TBigBagRun::SetPosition(int APakIdNr, int APapIdNr) {
    m_daten.PakIdNr = APakIdNr;
    m_daten.PapIdNr = APapIdNr;
}

void TBigBagRun::SetCharge(int ALzrIdNr, int ALbsIdNr) {
    m_daten.LzrIdNr = ALzrIdNr;
    m_daten.LbsIdNr = ALbsIdNr;
}

void TBigBagRun::Refused() {
    if (m_phase == TBigBagRunPhase::Starting) {
        m_phase = TBigBagRunPhase::Idle;
    }
}

void TBigBagRun::Started() {
    if (m_phase == TBigBagRunPhase::Starting) {
        m_phase = TBigBagRunPhase::AwaitingFinish;
    }
}

bool TBigBagRun::TakeFinish(int ALagerort) {
    if (m_phase != TBigBagRunPhase::AwaitingFinish || ALagerort != m_daten.Lagerort) {
        return false;
    }
    m_phase = TBigBagRunPhase::Confirming;
    return true;
}

bool TBigBagRun::Aborted() {
    if (m_phase != TBigBagRunPhase::Starting && m_phase != TBigBagRunPhase::AwaitingFinish) {
        return false;
    }
    m_phase = TBigBagRunPhase::Idle;
    return true;
}

void TBigBagRun::Ended() {
    if (m_phase == TBigBagRunPhase::Confirming) {
        m_phase = TBigBagRunPhase::Idle;
    }
}

void TBigBagRun::SaveFailed(double AGewicht, double ATara, double AKorrektur) {
    if (m_phase == TBigBagRunPhase::Confirming) {
        m_phase = TBigBagRunPhase::Unsaved;
        m_daten.Gewicht = AGewicht;
        m_daten.Tara = ATara;
        m_daten.Korrektur = AKorrektur;
    }
}

bool TBigBagRun::TakeRepeat() {
    if (m_phase != TBigBagRunPhase::Unsaved) {
        return false;
    }
    m_phase = TBigBagRunPhase::Confirming;
    return true;
}

bool TBigBagRun::GiveUp() {
    if (m_phase != TBigBagRunPhase::Unsaved) {
        return false;
    }
    m_phase = TBigBagRunPhase::Idle;
    return true;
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
    Beenden();
    return TSchritt::Beendet;
}

TBigBagAutomatik::TSchritt TBigBagAutomatik::Abbrechen() {
    if (!m_laeuft) {
        return TSchritt::Nichts;
    }
    if (m_wartet) {
        m_abbruch = true;
        return TSchritt::Nichts;
    }
    Beenden();
    return TSchritt::Beendet;
}

void TBigBagAutomatik::Beenden() {
    m_laeuft = false;
    m_wartet = false;
    m_abbruch = false;
    m_naechster = 0;
}
