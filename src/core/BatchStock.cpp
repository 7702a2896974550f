/*
 * Condenses the stock list into one record for the views. It starts from the list's own figures
 * and, for a position with a fixed place, rebuilds quantity and place code from the dataset's
 * rows. Without an active dataset the list's figures stand.
 */
#include "core/BatchStock.h"

#include "core/DatasetColumns.h"
#include "core/LbsListe.h"
#include "core/PaPosListe.h"
#include "foundation/Consts.h"
#include "platform/memtable/MemTable.h"

namespace {

QDate DateOf(const QVariant& AValue) {
    if (AValue.typeId() == QMetaType::QDate) {
        return AValue.toDate();
    }
    return AValue.toDateTime().date();
}

}  // namespace

TChargenBestand LeseChargenBestand(TvykLbsListe& ALbs, const TvykPaPosListe& APos) {
    TChargenBestand bestand;
    // An article number equal to VYK_EMPTY_STR counts as not loaded, just like an empty one.
    bestand.Geladen = !ALbs.ArtikelNr().isEmpty() && ALbs.ArtikelNr() != VYK_EMPTY_STR;
    bestand.MengeFV = ALbs.MengeFV();
    bestand.LpKz = ALbs.LpKz();
    TvykMemTable* lbs = ALbs.dsLbs();
    if (lbs == nullptr || !lbs->Active()) {
        return bestand;
    }
    bestand.Zeilen = lbs->RecordCount();
    bestand.AmFixplatz = APos.PapIdNr() > 0 && APos.LpIdNrFix() > 0;
    if (bestand.AmFixplatz) {
        // Reset so that the loop sums from zero: rows with 10 and 15 free give 25, and no rows
        // give 0 with an empty place code.
        bestand.MengeFV = 0.0;
        bestand.LpKz.clear();
    }
    bool first = true;
    // Read without moving the cursor: the save books the batch it stands on.
    lbs->ForEachRecord([&](const TvykRecordRef& row) {
        if (first) {
            bestand.LewDatum = DateOf(row.Value(LbsColumns::lew_datum));
            if (bestand.AmFixplatz) {
                bestand.LpKz = row.Value(LbsColumns::lp_kz).toString();
            }
            first = false;
        }
        if (bestand.AmFixplatz) {
            bestand.MengeFV += TvykLbsListe::FreieMenge(row);
        }
    });
    return bestand;
}
