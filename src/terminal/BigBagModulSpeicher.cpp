#include "terminal/BigBagModulSpeicher.h"

#include "core/BigBagRun.h"
#include "core/DatasetColumns.h"
#include "core/KalvioModul.h"
#include "core/PaPosListe.h"
#include "platform/memtable/MemTable.h"

TSpeichernWiegungResult TBigBagModulSpeicher::Speichern(const TBigBagRunDaten& ADosis) {
    TvykPaPosListe* pos = m_modul.PaPosListe();
    if (pos == nullptr || pos->dsPap() == nullptr ||
        !pos->dsPap()->Locate(PapColumns::pap_idnr, {ADosis.PapIdNr})) {
        TSpeichernWiegungResult result;
        result.Info = QStringLiteral("Die Position der Wiegung ist nicht mehr geladen.");
        return result;
    }
    // Booked against the stock line noted at the start, also when the first
    // (lost but stored) save has emptied it since: a repeat is the same weighing.
    return m_modul.SpeichernWiegung(ADosis.Gewicht, ADosis.Tara, ADosis.Korrektur,
                                    TWiegungsCharge{ADosis.LzrIdNr, ADosis.LbsIdNr, ADosis.LpIdNr});
}

TSpeichernWiegungResult TBigBagModulSpeicher::Pruefen() {
    return m_modul.OffeneSpeicherungPruefen();
}

void TBigBagModulSpeicher::Aufgeben() {
    // The dose's own note says it, with quantity and BigBag: one warning.
    m_modul.OffeneSpeicherungAufgeben(false);
}

bool TBigBagModulSpeicher::Ungewiss() const {
    return m_modul.SpeicherungUngewiss();
}
