#include "core/SpeicherVersuch.h"

#include "appserver/AppServerFunctions.h"
#include "core/DatasetColumns.h"
#include "foundation/GermanLocale.h"
#include "platform/memtable/MemTable.h"

#include <algorithm>
#include <cmath>

namespace {

// Records of this type and above are container controls, not weighings.
constexpr int kKontrollTyp = 99;
// Quantities travel with four decimals.
constexpr double kMengenToleranz = 5e-5;

std::int32_t IntegerOf(const TvykRecordRef& ARow, const QString& AField) {
    return static_cast<std::int32_t>(ARow.Value(AField).toLongLong());
}

bool IstWiegung(const TvykRecordRef& ARow) {
    return IntegerOf(ARow, PapdColumns::papd_wiegetyp) < kKontrollTyp;
}

}  // namespace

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
        if (found || id == 0 || VorherIds.contains(id) || !IstWiegung(row) ||
            IntegerOf(row, PapdColumns::papd_pap_idnr) != PapIdNr ||
            IntegerOf(row, PapdColumns::papd_lzr_idnr) != LzrIdNr) {
            return;
        }
        // The batch only where the server lists it.
        const QVariant lbs = row.Value(PapdColumns::papd_lbs_idnr);
        if (!lbs.isNull() && lbs.toLongLong() != LbsIdNr) {
            return;
        }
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

bool TSpeicherVersuch::GleichePosition(const TSpeicherVersuch& AOther) const {
    return PakIdNr == AOther.PakIdNr && PapIdNr == AOther.PapIdNr && LzrIdNr == AOther.LzrIdNr &&
           LbsIdNr == AOther.LbsIdNr;
}

bool TSpeicherVersuch::GleicheMenge(const TSpeicherVersuch& AOther) const {
    return std::abs(Menge - AOther.Menge) < kMengenToleranz;
}

TAntwortFrist TAntwortFrist::Ab(std::int64_t ANowMs) {
    return {ANowMs, 2LL * TvykAppServerFunctions::Settings().RequestTimeoutMs};
}

std::int64_t TAntwortFrist::RestMs(std::int64_t ANowMs) const {
    return std::max<std::int64_t>(0, GesendetMs + WarteMs - ANowMs);
}

QString TSpeicherVersuch::Beschreibung() const {
    const QString auftrag = PakNr.isEmpty() ? QString::number(PakIdNr) : PakNr;
    QString menge = vykGermanLocale().toString(Menge, 'f', 3);
    if (!Einheit.isEmpty()) {
        menge += QLatin1Char(' ') + Einheit;
    }
    return QStringLiteral("Artikel %1, %2, Auftrag %3").arg(ArtikelNr, menge, auftrag);
}
