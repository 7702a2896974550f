#include "terminal/BigBagModulSpeicher.h"

#include "core/BigBagRun.h"
#include "core/Config.h"
#include "core/DatasetColumns.h"
#include "core/KalvioModul.h"
#include "core/LbsListe.h"
#include "core/PaPosListe.h"
#include "platform/memtable/MemTable.h"

TSpeichernWiegungResult TBigBagModulSpeicher::Speichern(const TBigBagRunDaten& ADosis) {
    TSpeichernWiegungResult result;
    TvykPaPosListe* pos = m_modul.PaPosListe();
    TvykLbsListe* lbs = m_modul.LbsListe();
    if (pos == nullptr || lbs == nullptr || pos->dsPap() == nullptr ||
        !pos->dsPap()->Locate(PapColumns::pap_idnr, {ADosis.PapIdNr})) {
        result.Info = QStringLiteral("Die Position der Wiegung ist nicht mehr geladen.");
        return result;
    }
    if (lbs->LzrIdNr() != ADosis.LzrIdNr || lbs->LbsIdNr() != ADosis.LbsIdNr) {
        lbs->Load(ADosis.LzrIdNr, m_modul.Config().LoIdNrAbgang, ADosis.LpIdNr, nullptr, false);
    }
    if (lbs->LzrIdNr() != ADosis.LzrIdNr || lbs->LbsIdNr() != ADosis.LbsIdNr) {
        result.Info = QStringLiteral(
                          "Die Charge der Wiegung (LZR-ID %1, LBS-ID %2) konnte nicht geladen "
                          "werden.")
                          .arg(ADosis.LzrIdNr)
                          .arg(ADosis.LbsIdNr);
        if (!lbs->LastError().isEmpty()) {
            result.Info += QStringLiteral("\r\n") + lbs->LastError();
        }
        return result;
    }
    return m_modul.SpeichernWiegung(ADosis.Gewicht, ADosis.Tara, ADosis.Korrektur);
}

TSpeichernWiegungResult TBigBagModulSpeicher::Pruefen() {
    TSpeichernWiegungResult result;
    if (m_modul.SpeicherungUngewiss()) {
        result.Status = TWiegungSpeicherStatus::wssUngewiss;
        result.Info = kBigBagUngewissText;
    }
    return result;
}

bool TBigBagModulSpeicher::Ungewiss() const {
    return m_modul.SpeicherungUngewiss();
}
