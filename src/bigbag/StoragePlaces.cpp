/*
 * Assigns an article and batch to a storage place, or clears it, and keeps the places in an ini
 * file. An assignment goes into the outgoing image and to the PLC, then waits until the incoming
 * image mirrors the same article and batch. ConfirmPending makes that comparison; a match sets the
 * status and saves the place, and too many misses are reported. m_pending holds the tries left for
 * each place, 0 meaning that nothing is awaited. Test mode fills the mirror directly and then
 * takes the same path.
 */
#include "bigbag/StoragePlaces.h"

#include "bigbag/PlcNodeIds.h"
#include "platform/inifile/MemIniFile.h"

namespace {

const QString kPlaceRangeText = QStringLiteral("Platz muss zwischen 0 und 3 sein!");
constexpr int kStatusOk = 2;

bool IsPlace(int index) {
    return index >= 0 && index < kPlcPlaceCount;
}

QString Section(int lagerort) {
    return QStringLiteral("Lagerort_%1").arg(lagerort);
}

}  // namespace

TvykFunctionResult TvykStoragePlaces::DoLagerortSet1(const QString& artikelNr, int lzrIdNr,
                                                     int lagerort) {
    // Unlike the refusals below, this one is returned without an entry in the BigBag log.
    if (!m_line.Active()) {
        return TvykFunctionResult::Failed(
            QStringLiteral("Die BigBag-Anlage ist nicht eingeschaltet."));
    }
    const auto refuse = [this](const QString& text) {
        m_line.DoBigBagLog(TvykLogType::ltFehler, text);
        return TvykFunctionResult::Failed(text);
    };
    // Has to come before the images are used, because Lagerort throws on an index outside the
    // array.
    if (!IsPlace(lagerort)) {
        return refuse(kPlaceRangeText);
    }
    if (artikelNr.isEmpty()) {
        return refuse(QStringLiteral("Artikel-Bezeichnung nicht gefüllt!"));
    }
    if (lzrIdNr == 0) {
        return refuse(QStringLiteral("Chargen-Nr nicht gefüllt!"));
    }
    TvykLagerort_SND& mirror = m_line.SSDB_PLS_SND().Lagerort(lagerort);
    // The PLC's mirror decides whether a place is taken, not the terminal's own memory. A place
    // whose assignment is not mirrored yet can therefore be assigned again.
    if (!mirror.Mirror_ArtikelNr().isEmpty()) {
        return refuse(QStringLiteral("Platz %1 ist schon belegt!").arg(lagerort));
    }
    TvykLagerort_RCV& place = m_line.SSDB_PLS_RCV().Lagerort(lagerort);
    const QString formerArtikelNr = place.ArtikelNr;
    const int formerLzrIdNr = place.LzrIdNr;
    // The tries start afresh, replacing what an earlier assignment of this place had left.
    m_pending[lagerort] = kConfirmTicks;
    place.ArtikelNr = artikelNr;
    place.LzrIdNr = lzrIdNr;
    const QString charge = QString::number(lzrIdNr);
    if (m_line.TestModus()) {
        // These setters raise the same change events as a PLC read. The place stays pending, so
        // the next ConfirmPending finds the match and completes it.
        mirror.SetMirror_ArtikelNr(artikelNr);
        mirror.SetMirror_Chargencode(charge);
        return TvykFunctionResult::Ok();
    }
    const bool written =
        vykWriteChain(m_line, {{TvykSSDB_PLS_RCV::GetNodeLagerortArtikelNr(lagerort), artikelNr},
                               {TvykSSDB_PLS_RCV::GetNodeLagerortChargencode(lagerort), charge}});
    if (!written) {
        // An assignment the PLC did not get is never confirmed, and the place
        // keeps the article and batch it had.
        m_pending[lagerort] = 0;
        place.ArtikelNr = formerArtikelNr;
        place.LzrIdNr = formerLzrIdNr;
        return TvykFunctionResult::Failed(
            QStringLiteral("Der Lagerplatz %1 konnte nicht an die Anlage übertragen werden.")
                .arg(lagerort + 1));
    }
    return TvykFunctionResult::Ok();
}

// Each call uses up one try of a waiting place. From a count of 2, the first miss leaves 1 and the
// second reaches 0 and reports. The report comes once, since a place at 0 is skipped from then on.
void TvykStoragePlaces::ConfirmPending() {
    for (int lagerort = 0; lagerort < kPlcPlaceCount; ++lagerort) {
        if (m_pending[lagerort] == 0) {
            continue;
        }
        // The PLC may take more than one cycle to mirror what it was sent.
        if (ConfirmLagerortSet(lagerort)) {
            m_pending[lagerort] = 0;
        } else if (--m_pending[lagerort] == 0) {
            ReportNotConfirmed(lagerort);
        }
    }
}

// Only reports: the article and batch stay in the outgoing image as they were assigned, until the
// place is assigned again or cleared.
void TvykStoragePlaces::ReportNotConfirmed(int lagerort) {
    const QString reason =
        QStringLiteral(
            "Die Anlage hat die Belegung von Lagerplatz %1 nicht bestätigt. Bitte "
            "erneut belegen oder den Platz leeren.")
            .arg(lagerort + 1);
    m_line.DoBigBagLog(TvykLogType::ltFehler, reason);
    m_line.DoLogFileInfo(QStringLiteral("Lagerort %1 nicht bestätigt").arg(lagerort));
    if (OnNotConfirmed) {
        OnNotConfirmed(lagerort, reason);
    }
}

bool TvykStoragePlaces::ConfirmLagerortSet(int lagerort) {
    TvykLagerort_RCV& place = m_line.SSDB_PLS_RCV().Lagerort(lagerort);
    TvykLagerort_SND& mirror = m_line.SSDB_PLS_SND().Lagerort(lagerort);
    // Both comparisons are of exact text. Batch 815 is matched by "815" but not by "0815".
    if (place.ArtikelNr != mirror.Mirror_ArtikelNr() ||
        QString::number(place.LzrIdNr) != mirror.Mirror_Chargencode()) {
        return false;
    }
    // The status follows only after the match, so the PLC gets it when it already holds the
    // article and the batch.
    place.Status = kStatusOk;
    if (m_line.TestModus()) {
        mirror.SetStatus(kStatusOk);
    } else {
        m_line.WriteNodeValue(TvykSSDB_PLS_RCV::GetNodeLagerortStatus(lagerort), kStatusOk);
    }
    // The confirmed place must survive a crash, not only a regular shut-down.
    MerkInfosWrite(lagerort);
    return true;
}

void TvykStoragePlaces::DoLagerortClear(int platz) {
    if (!IsPlace(platz)) {
        m_line.DoBigBagLog(TvykLogType::ltFehler, kPlaceRangeText);
        return;
    }
    // Without this, a waiting place would be reported as not confirmed after being cleared: its
    // batch 0 becomes the text "0", which never equals an empty mirror.
    m_pending[platz] = 0;
    TvykLagerort_RCV& place = m_line.SSDB_PLS_RCV().Lagerort(platz);
    place.SetArtikelbezeichnung(QString());
    place.ArtikelNr.clear();
    place.LzrIdNr = 0;
    place.LbsIdNr = 0;
    place.Status = 0;
    place.Feinstrom = 0;
    place.Grobstrom = 0;
    place.GF_Umschaltung = 0.0;
    place.Nachlauf = 0.0;
    if (m_line.TestModus()) {
        TvykLagerort_SND& mirror = m_line.SSDB_PLS_SND().Lagerort(platz);
        mirror.SetMirror_ArtikelNr(QString());
        mirror.SetMirror_Chargencode(QString());
        mirror.SetStatus(0);
    } else {
        // The mirrors are left alone here and become empty only when a later read brings the PLC's
        // new values. Until then DoLagerortSet1 refuses the place as taken.
        vykWriteChain(m_line, {{TvykSSDB_PLS_RCV::GetNodeLagerortArtikelNr(platz), QString()},
                               {TvykSSDB_PLS_RCV::GetNodeLagerortChargencode(platz), QString()},
                               {TvykSSDB_PLS_RCV::GetNodeLagerortStatus(platz), 0}});
    }
    // Saved in test mode too; otherwise MerkInfosRead would bring the old article back.
    MerkInfosWrite(platz);
    m_line.DoLogFileInfo(QStringLiteral("DoLagerortClear %1").arg(platz));
}

// Restores the terminal's memory of a place and sends nothing to the PLC. Status is not among the
// saved values and stays as it is, and no confirmation is started.
void TvykStoragePlaces::MerkInfosRead(int lagerort) {
    if (!IsPlace(lagerort)) {
        return;
    }
    const QString section = Section(lagerort);
    TvykLagerort_RCV& place = m_line.SSDB_PLS_RCV().Lagerort(lagerort);
    const MemIniFile& ini = m_merkInfos;
    place.SetArtikelbezeichnung(ini.ReadString(section, QStringLiteral("Artikelbezeichnung"), {}));
    place.LzrIdNr = ini.ReadInteger(section, QStringLiteral("LzrIdnr"), 0);
    place.LbsIdNr = ini.ReadInteger(section, QStringLiteral("LbsIdnr"), 0);
    place.ArtikelNr = ini.ReadString(section, QStringLiteral("ArtikelNr"), {});
    place.Grobstrom = ini.ReadInteger(section, QStringLiteral("Grobstrom"), 0);
    place.Feinstrom = ini.ReadInteger(section, QStringLiteral("Feinstrom"), 0);
    place.GF_Umschaltung = ini.ReadFloat(section, QStringLiteral("GF_Umschaltung"), 0.0);
    place.Nachlauf = ini.ReadFloat(section, QStringLiteral("Nachlauf"), 0.0);
}

bool TvykStoragePlaces::MerkInfosWrite(int lagerort) {
    if (!IsPlace(lagerort)) {
        return false;
    }
    const QString section = Section(lagerort);
    const TvykLagerort_RCV& place = m_line.SSDB_PLS_RCV().Lagerort(lagerort);
    // Section and keys have to agree with those in MerkInfosRead, or a value comes back as its
    // default.
    m_merkInfos.WriteString(section, QStringLiteral("Artikelbezeichnung"),
                            place.Artikelbezeichnung());
    m_merkInfos.WriteInteger(section, QStringLiteral("LzrIdnr"), place.LzrIdNr);
    m_merkInfos.WriteInteger(section, QStringLiteral("LbsIdnr"), place.LbsIdNr);
    m_merkInfos.WriteString(section, QStringLiteral("ArtikelNr"), place.ArtikelNr);
    m_merkInfos.WriteInteger(section, QStringLiteral("Grobstrom"), place.Grobstrom);
    m_merkInfos.WriteInteger(section, QStringLiteral("Feinstrom"), place.Feinstrom);
    m_merkInfos.WriteFloat(section, QStringLiteral("GF_Umschaltung"), place.GF_Umschaltung);
    m_merkInfos.WriteFloat(section, QStringLiteral("Nachlauf"), place.Nachlauf);
    // The result tells whether the file was saved. On failure the image keeps its values and the
    // reason goes to the log.
    if (m_merkInfos.UpdateFile()) {
        return true;
    }
    m_line.DoBigBagLog(
        TvykLogType::ltFehler,
        QStringLiteral("Die Arbeitsnotizen \"%1\" konnten nicht gespeichert werden: %2")
            .arg(m_merkInfos.FileName(), m_merkInfos.ErrorString()));
    return false;
}
