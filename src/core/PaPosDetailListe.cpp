/*
 * Keeps the weighings and control records of one production order in memory and answers how much
 * of the order has been controlled. Load fills FdsPapdBC from the application server and then
 * filters it to the weighings, while the attached FdsPapdA is opened as the view for the counts
 * and for appended control records. A successful Load must come first, since a control record is
 * appended only while FdsPapdA is open. The static filters serve both the restored default view
 * and the narrowing to a single weighing.
 */
#include "core/PaPosDetailListe.h"

#include "core/DatasetColumns.h"
#include "foundation/Trace.h"
#include "platform/memtable/MemTable.h"

#include <optional>

TvykPaPosDetailListe::TvykPaPosDetailListe(QObject* AOwner, const QString& AHost,
                                           const QString& AMandant, const QString& AWaagenName,
                                           std::int32_t AUserId)
    : TAppServerDataList(AOwner, AHost, AMandant, AWaagenName, AUserId),
      FdsPapdBC(new TvykMemTable(this)),
      FdsPapdA(new TvykMemTable(this)) {
    FdsPapdBC->setObjectName(QStringLiteral("FdsPapdBC"));
    FdsPapdA->setObjectName(QStringLiteral("FdsPapdA"));
    // Both tables must exist before they are attached; later code closes FdsPapdA before FdsPapdBC
    // is refilled or closed.
    FdsPapdA->AttachTo(*FdsPapdBC);
}

TvykPaPosDetailListe::~TvykPaPosDetailListe() {
    FdsPapdA->Close();
    FdsPapdBC->Close();
}

TvykRowFilter TvykPaPosDetailListe::WiegungenFilter() {
    return TvykRowFilter::IntegerBelow(PapdColumns::papd_wiegetyp, kWiegetypKontrolle);
}

TvykRowFilter TvykPaPosDetailListe::WiegungFilter(std::int32_t APapdIdNr) {
    // Type and id must both match: id 3 with type 2 passes, while id 3 with type 99 is rejected
    // because 99 is not below 99.
    return WiegungenFilter().And(TvykRowFilter::IntegerEquals(PapdColumns::papd_idnr, APapdIdNr));
}

void TvykPaPosDetailListe::SetWiegungenFilter() {
    WiegungenFilter().ApplyTo(*FdsPapdBC);
}

bool TvykPaPosDetailListe::Load(std::int32_t APakIdNr) {
    TvykTraceScope scope(Trace(), QStringLiteral("TvykPaPosDetailListe.Load"));
    std::optional<TvykDisableControlsGuard> quiet;  // the views see only the finished load
    if (FdsPapdBC->Active()) {
        quiet.emplace(*FdsPapdBC);
        // Filtering is switched off for the load itself; SetWiegungenFilter puts the weighings
        // filter back once the load has succeeded.
        FdsPapdBC->SetFilter(WiegungenFilter().Predicate);
        FdsPapdBC->SetFiltered(false);
        // The attached table is reopened only on success, so after a failed reload it stays closed
        // and SpeichernToPapdA takes its warning path.
        FdsPapdA->Close();
    }
    TvykCmdParamList params;
    params.Add(QStringLiteral("PakIdNr"), APakIdNr);
    const bool success = DoAppServerCmdToDataSet(QStringLiteral("GetPaPosListeDetail_Dormak"),
                                                 TvykASCmdType::ctXml, params, FdsPapdBC);
    if (success) {
        FdsPapdBC->First();
        SetWiegungenFilter();
        FdsPapdA->Open();
    } else {
        DiscardFailedLoad(*FdsPapdBC, QStringLiteral("TvykPaPosDetailListe.Load"));
    }
    return success;
}

bool TvykPaPosDetailListe::SpeichernToPapdBC(std::int32_t APakIdNr) {
    return Load(APakIdNr);
}

// Writes to the local table without contacting the server. The new record has type 99, so it
// counts in GetGanzeEinheitenKontrolliert but fails the weighings filter on FdsPapdBC.
void TvykPaPosDetailListe::SpeichernToPapdA(const QString& ABarcode, std::int32_t APakIdNr,
                                            std::int32_t APapIdnr, std::int32_t ALzrIdnr) {
    if (!FdsPapdA->Active()) {
        Trace().LogWarning(
            QStringLiteral("TvykPaPosDetailListe.SpeichernToPapdA: keine Wiegungen geladen, "
                           "Kontrolle nur auf dem Server"));
        return;
    }
    vykAppendRowIfPresent(*FdsPapdA, {{PapdColumns::papd_pak_idnr, APakIdNr},
                                      {PapdColumns::papd_pap_idnr, APapIdnr},
                                      {PapdColumns::papd_lzr_idnr, ALzrIdnr},
                                      {PapdColumns::papd_barcode, ABarcode},
                                      {PapdColumns::papd_wiegetyp, kWiegetypKontrolle},
                                      {PapdColumns::papd_kontrolliert, true}});
}

// Counts by type and position and does not look at papd_kontrolliert. With records (99, position
// 1655), (2, position 1655) and (99, position 1700), the result for 1655 is 1.
std::int32_t TvykPaPosDetailListe::GetGanzeEinheitenKontrolliert(std::int32_t APapIdNr) const {
    const TvykRowFilter control =
        TvykRowFilter::IntegerEquals(PapdColumns::papd_wiegetyp, kWiegetypKontrolle)
            .And(TvykRowFilter::IntegerEquals(PapdColumns::papd_pap_idnr, APapIdNr));
    std::int32_t count = 0;
    FdsPapdA->ForEachRecord([&](const TvykRecordRef& row) {
        if (control.Accepts(row)) {
            ++count;
        }
    });
    return count;
}

// Weighings and control records both count here. Two weighings, one of them controlled, plus one
// appended control record give "Wiegungen: 2 / 3".
QString TvykPaPosDetailListe::GetMengeOffenKontrolliert(std::int32_t APakIdNr) const {
    const TvykRowFilter ofOrder =
        TvykRowFilter::IntegerEquals(PapdColumns::papd_pak_idnr, APakIdNr);
    std::int32_t controlled = 0;
    std::int32_t all = 0;
    FdsPapdA->ForEachRecord([&](const TvykRecordRef& row) {
        if (!ofOrder.Accepts(row)) {
            return;
        }
        ++all;
        const QVariant flag = row.Value(PapdColumns::papd_kontrolliert);
        // A record without a value in this field still counts in the total, but not as controlled.
        if (flag.isValid() && flag.toBool()) {
            ++controlled;
        }
    });
    return QStringLiteral("Wiegungen: ") + QString::number(controlled) + QStringLiteral(" / ") +
           QString::number(all);
}

void TvykPaPosDetailListe::MakeDummyDaten() {
    // The result is not checked: what matters here is whether field definitions are present
    // afterwards.
    Load(-1);
    if (FdsPapdBC->FieldDefs().isEmpty()) {
        return;  // no structure to show a sample in
    }
    FdsPapdBC->Open();
    FdsPapdBC->EmptyTable();
    vykAppendRowIfPresent(*FdsPapdBC, DummyWerte());
}

// Type 2 lies below 99, so the sample record passes the weighings filter that a successful Load
// leaves on FdsPapdBC.
TvykFieldValues TvykPaPosDetailListe::DummyWerte() {
    return {{PapdColumns::pak_artnr, QStringLiteral("0212130")},
            {PapdColumns::pap_artnr, QStringLiteral("ROHS000044")},
            {PapdColumns::papd_idnr, 3},
            {PapdColumns::papd_pak_idnr, 124},
            {PapdColumns::papd_pap_idnr, 1655},
            {PapdColumns::papd_lzr_idnr, 22404},
            {PapdColumns::papd_menge, 5.349},
            {PapdColumns::papd_barcode, QStringLiteral("100000000004910004")},
            {PapdColumns::papd_wiegetyp, 2},
            {PapdColumns::papd_kontrolliert, true},
            {PapdColumns::artbez_kopf, QStringLiteral("Tiroler Spezial")},
            {PapdColumns::arteinh_kopf, QStringLiteral("KG")},
            {PapdColumns::artbez_pos, QStringLiteral("Ingwer klein")},
            {PapdColumns::arteinh_pos, QStringLiteral("KG")},
            {PapdColumns::ch_wieget1, 1},
            {PapdColumns::ch_wieget2, 2},
            {PapdColumns::menge_wiegung, 5.45}};
}
