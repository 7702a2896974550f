/*
 * Finds out whether a save with an unknown outcome did reach the order's detail records, and keeps
 * the attempt in an ini section meanwhile. IdsDerPosition has to be taken before the save is sent,
 * because FindeWiegung accepts only ids that are not in VorherIds. Schreiben and Lesen must agree
 * on key names, and the TOffenerAusgang part shares their section. Quantities are compared with
 * one common tolerance, never for exact equality.
 */
#include "core/SpeicherVersuch.h"

#include "appserver/AppServerFunctions.h"
#include "core/DatasetColumns.h"
#include "foundation/GermanLocale.h"
#include "platform/inifile/MemIniFile.h"
#include "platform/memtable/MemTable.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Records of this type and above are container controls, not weighings.
constexpr int kKontrollTyp = 99;
// Quantities travel with four decimals.
constexpr double kMengenToleranz = 5e-5;

// A null or non-numeric field reads as 0, which is why FindeWiegung treats id 0 as no usable
// record.
std::int32_t IntegerOf(const TvykRecordRef& ARow, const QString& AField) {
    return static_cast<std::int32_t>(ARow.Value(AField).toLongLong());
}

// A record without a type reads as 0 and therefore counts as a weighing.
bool IstWiegung(const TvykRecordRef& ARow) {
    return IntegerOf(ARow, PapdColumns::papd_wiegetyp) < kKontrollTyp;
}

}  // namespace

// Collects all records of the position, container controls included. That does no harm to the
// later search, which tests the record type itself.
QSet<std::int32_t> TSpeicherVersuch::IdsDerPosition(const TvykMemTable& ADetails,
                                                    std::int32_t APapIdNr) {
    QSet<std::int32_t> ids;
    ADetails.ForEachRecord([&](const TvykRecordRef& row) {
        if (IntegerOf(row, PapdColumns::papd_pap_idnr) == APapIdNr) {
            ids.insert(IntegerOf(row, PapdColumns::papd_idnr));
        }
    });
    return ids;
}

std::optional<std::int32_t> TSpeicherVersuch::FindeWiegung(const TvykMemTable& ADetails) const {
    std::optional<std::int32_t> found;
    ADetails.ForEachRecord([&](const TvykRecordRef& row) {
        const std::int32_t id = IntegerOf(row, PapdColumns::papd_idnr);
        // The walk goes on over the remaining rows after a hit, so testing found first makes the
        // first match win. All the other conditions must hold together: new id, a weighing, same
        // position and same goods-receipt reference.
        if (found || id == 0 || VorherIds.contains(id) || !IstWiegung(row) ||
            IntegerOf(row, PapdColumns::papd_pap_idnr) != PapIdNr ||
            IntegerOf(row, PapdColumns::papd_lzr_idnr) != LzrIdNr) {
            return;
        }
        // The batch only where the server lists it.
        const QVariant lbs = row.Value(PapdColumns::papd_lbs_idnr);
        // A null batch does not rule the row out; a batch that is present must be the one of this
        // attempt.
        if (!lbs.isNull() && lbs.toLongLong() != LbsIdNr) {
            return;
        }
        // The tolerance is half a unit of the fourth decimal: 12.50004 still matches 12.5, while
        // 12.5001 is a different quantity.
        if (std::abs(row.Value(PapdColumns::papd_menge).toDouble() - Menge) < kMengenToleranz) {
            found = id;
        }
    });
    return found;
}

double TSpeicherVersuch::MengeDerPosition(const TvykMemTable& ADetails) const {
    double total = 0.0;
    ADetails.ForEachRecord([&](const TvykRecordRef& row) {
        if (IstWiegung(row) && IntegerOf(row, PapdColumns::papd_pap_idnr) == PapIdNr) {
            total += row.Value(PapdColumns::papd_menge).toDouble();
        }
    });
    return total;
}

// Quantity, place and status are left out on purpose of the comparison, so a repeat with another
// amount is still recognised; GleicheMenge answers that question separately.
bool TSpeicherVersuch::GleichePosition(const TSpeicherVersuch& AOther) const {
    return PakIdNr == AOther.PakIdNr && PapIdNr == AOther.PapIdNr && LzrIdNr == AOther.LzrIdNr &&
           LbsIdNr == AOther.LbsIdNr;
}

bool TSpeicherVersuch::GleicheMenge(const TSpeicherVersuch& AOther) const {
    // Uses the tolerance of FindeWiegung, so both agree on when two quantities are the same.
    return std::abs(Menge - AOther.Menge) < kMengenToleranz;
}

QString TSpeicherVersuch::Beschreibung() const {
    // Without an order number the message falls back to the order's id.
    const QString auftrag = PakNr.isEmpty() ? QString::number(PakIdNr) : PakNr;
    QString menge = vykGermanLocale().toString(Menge, 'f', 3);
    if (!Einheit.isEmpty()) {
        menge += QLatin1Char(' ') + Einheit;
    }
    // The three texts are filled in by one arg call, so a "%2" inside an article number would not
    // be replaced in turn.
    return QStringLiteral("Artikel %1, %2, Auftrag %3").arg(ArtikelNr, menge, auftrag);
}

void TSpeicherVersuch::Schreiben(MemIniFile& AFile, const QString& ASection) const {
    // Must come before all writes, including that of Ausgang, which adds its keys to the same
    // section. It leaves no key of an earlier attempt behind.
    AFile.EraseSection(ASection);
    AFile.WriteInteger(ASection, QStringLiteral("PakIdNr"), PakIdNr);
    AFile.WriteInteger(ASection, QStringLiteral("PapIdNr"), PapIdNr);
    AFile.WriteInteger(ASection, QStringLiteral("LzrIdNr"), LzrIdNr);
    AFile.WriteInteger(ASection, QStringLiteral("LbsIdNr"), LbsIdNr);
    AFile.WriteInteger(ASection, QStringLiteral("LpIdNr"), LpIdNr);
    AFile.WriteFloat(ASection, QStringLiteral("Menge"), Menge);
    AFile.WriteInteger(ASection, QStringLiteral("Status"), Status);
    QList<std::int32_t> ids(VorherIds.begin(), VorherIds.end());
    // A QSet has no dependable order; sorting makes equal sets give equal text, for example
    // "3,7,12".
    std::sort(ids.begin(), ids.end());
    QStringList idTexte;
    for (const std::int32_t id : ids) {
        idTexte.append(QString::number(id));
    }
    AFile.WriteString(ASection, QStringLiteral("VorherIds"), idTexte.join(QLatin1Char(',')));
    AFile.WriteString(ASection, QStringLiteral("ArtikelNr"), ArtikelNr);
    AFile.WriteString(ASection, QStringLiteral("Einheit"), Einheit);
    AFile.WriteString(ASection, QStringLiteral("PakNr"), PakNr);
    AFile.WriteBool(ASection, QStringLiteral("OhneKontrolle"), OhneKontrolle);
    AFile.WriteBool(ASection, QStringLiteral("WiegungA"), WiegungA);
    AFile.WriteBool(ASection, QStringLiteral("Zugang"), Zugang);
    Ausgang.Schreiben(AFile, ASection);
}

std::optional<TSpeicherVersuch> TSpeicherVersuch::Lesen(const MemIniFile& AFile,
                                                        const QString& ASection,
                                                        std::int64_t ASteadyNowMs,
                                                        const QDateTime& AWandJetzt) {
    TSpeicherVersuch versuch;
    versuch.PakIdNr = AFile.ReadInteger(ASection, QStringLiteral("PakIdNr"), 0);
    versuch.PapIdNr = AFile.ReadInteger(ASection, QStringLiteral("PapIdNr"), 0);
    const std::optional<TOffenerAusgang> ausgang =
        TOffenerAusgang::Lesen(AFile, ASection, TAusgangArt::Buchend, ASteadyNowMs, AWandJetzt);
    // A missing key reads as 0, so a section without order id, position id or answer window counts
    // as holding no attempt. The fields read below fall back to defaults instead.
    if (versuch.PakIdNr == 0 || versuch.PapIdNr == 0 || !ausgang) {
        return std::nullopt;
    }
    versuch.Ausgang = *ausgang;
    versuch.LzrIdNr = AFile.ReadInteger(ASection, QStringLiteral("LzrIdNr"), 0);
    versuch.LbsIdNr = AFile.ReadInteger(ASection, QStringLiteral("LbsIdNr"), 0);
    versuch.LpIdNr = AFile.ReadInteger(ASection, QStringLiteral("LpIdNr"), 0);
    versuch.Menge = AFile.ReadFloat(ASection, QStringLiteral("Menge"), 0.0);
    versuch.Status = AFile.ReadInteger(ASection, QStringLiteral("Status"), 1);
    // A missing or empty list gives an empty set, which is valid: the position had no records
    // before the attempt. Only an entry that is no integer discards the whole attempt.
    const QStringList idTexte = AFile.ReadString(ASection, QStringLiteral("VorherIds"), QString())
                                    .split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& text : idTexte) {
        bool ok = false;
        const int id = text.trimmed().toInt(&ok);
        if (!ok) {
            return std::nullopt;  // without the ids before it the weighing cannot be told apart
        }
        versuch.VorherIds.insert(id);
    }
    versuch.ArtikelNr = AFile.ReadString(ASection, QStringLiteral("ArtikelNr"), QString());
    versuch.Einheit = AFile.ReadString(ASection, QStringLiteral("Einheit"), QString());
    versuch.PakNr = AFile.ReadString(ASection, QStringLiteral("PakNr"), QString());
    versuch.OhneKontrolle = AFile.ReadBool(ASection, QStringLiteral("OhneKontrolle"), false);
    versuch.WiegungA = AFile.ReadBool(ASection, QStringLiteral("WiegungA"), false);
    versuch.Zugang = AFile.ReadBool(ASection, QStringLiteral("Zugang"), false);
    return versuch;
}
