/*
 * Loads the order list from the application server into a memory table and mirrors the current row
 * in member fields, so that callers need not read the table. Load installs a scroll handler, which
 * refreshes those fields whenever the table reports a new current row. The row count acts as a
 * switch: while it is 0, the handler clears the current order instead of reading a row.
 * SpeichernStatus changes rows in the table only, and DoLagerbuchen sends a posting and hands the
 * new state to its caller without storing it in a row.
 */
#include "core/PaKopfListe.h"

#include "core/DatasetColumns.h"
#include "foundation/Trace.h"
#include "platform/memtable/MemTable.h"

TvykPaKopfListe::TvykPaKopfListe(QObject* AOwner, const QString& AHost, const QString& AMandant,
                                 const QString& AWaagenName, const QString& ABereich,
                                 std::int32_t AUserId)
    : TAppServerDataList(AOwner, AHost, AMandant, AWaagenName, AUserId),
      FdsPak(new TvykMemTable(this)),
      FsBereich(ABereich) {
    FdsPak->setObjectName(QStringLiteral("dsPak"));
    ClearFields();
}

TvykPaKopfListe::~TvykPaKopfListe() {
    ClearFields();
    // The handler captures this object, so it is removed before the table closes; a scroll event
    // during the close must not reach an object being destroyed.
    FdsPak->SetAfterScroll({});
    FdsPak->Close();
}

void TvykPaKopfListe::ClearFields() {
    FiRecordCount = 0;
    // Without the position the scroll handler reads no row until Load has looked the column up
    // again.
    FfldPak_Id.reset();
    FArtikelNr.clear();
    FArtikelBez.clear();
}

bool TvykPaKopfListe::Load(TViewModus AViewMode) {
    TvykTraceScope scope(Trace(), QStringLiteral("TvykPaKopfListe.Load"));
    FViewMode = AViewMode;
    std::optional<TvykDisableControlsGuard> quiet;  // the views see only the finished load
    if (FdsPak->Active()) {
        quiet.emplace(*FdsPak);
        // Taken off during the reload, so that row changes on the way do not reach the handler
        // while the column position is cleared. It is attached again only after a successful load.
        FdsPak->SetAfterScroll({});
        ClearFields();
    }
    TvykCmdParamList params;
    params.Add(QStringLiteral("Mode"), static_cast<std::int32_t>(FViewMode));
    params.Add(QStringLiteral("Bereich"), FsBereich);
    const bool success = DoAppServerCmdToDataSet(QStringLiteral("GetPaKopfListe_Dormak"),
                                                 TvykASCmdType::ctXml, params, FdsPak);
    if (success) {
        // The position is looked up after every load because it depends on the columns of the
        // answer just received.
        const int field = FdsPak->FindField(PakColumns::pak_idnr);
        FfldPak_Id = field >= 0 ? std::optional<int>(field) : std::nullopt;
        FdsPak->SetAfterScroll([this](TvykMemTable& table) { FdsPakAfterScroll(table); });
        // With the row count still 0 the handler clears the current order: after a
        // load the operator has to pick one.
        FdsPak->First();
        if (FdsPak->ControlsDisabled()) {
            FdsPakAfterScroll(*FdsPak);  // the table holds back its events while controls are off
        }
        // Set only after the handler has run; from here on a scroll event fills the current
        // order's fields from the row.
        FiRecordCount = FdsPak->RecordCount();
    } else {
        DiscardFailedLoad(*FdsPak, QStringLiteral("TvykPaKopfListe.Load"));
    }
    return success;
}

// Clears what describes the current order but leaves the row count and the column position, which
// belong to the load. ClearFields does the reverse, apart from the article, which both clear.
void TvykPaKopfListe::ResetCurrentOrder() {
    FPakIdNr = 0;
    FArtikelNr.clear();
    FArtikelBez.clear();
    FMitRKzAbfuell = false;
    FMitRkzMischen = false;
    FOhneKontrolle = false;
    FWiegungA = false;
}

void TvykPaKopfListe::FdsPakAfterScroll(TvykMemTable& ADataSet) {
    if (!FfldPak_Id.has_value()) {
        Trace().LogMessage(QStringLiteral("TvykPaKopfListe: Antwort ohne Feld pak_idnr"));
        return;
    }
    // Holds for an empty list and also during Load, before the new count is set.
    if (FiRecordCount <= 0) {
        ResetCurrentOrder();
        return;
    }
    const TvykRecordRef row = ADataSet.CurrentRecord();
    FPakIdNr = static_cast<std::int32_t>(row.Value(*FfldPak_Id).toLongLong());
    FArtikelNr = row.Value(PakColumns::pak_artnr).toString();
    FArtikelBez = row.Value(PakColumns::artbez).toString();
    FOhneKontrolle = row.Value(PakColumns::pr__wt_ok).toBool();
    FMitRKzAbfuell = row.Value(PakColumns::res_abf).toBool();
    FMitRkzMischen = row.Value(PakColumns::res_misch).toBool();
    // The column holds a number, and anything above 0 counts as true.
    FWiegungA = row.Value(PakColumns::wiegung_a).toLongLong() > 0;
}

std::int32_t TvykPaKopfListe::GetStatus() const {
    // Record number 0 means that no row is current, so there is nothing to read a state from.
    if (!FdsPak->Active() || FdsPak->RecNo() == 0) {
        return 0;
    }
    return static_cast<std::int32_t>(
        FdsPak->CurrentRecord().Value(PakColumns::pak__ws_status).toLongLong());
}

void TvykPaKopfListe::SpeichernStatus(std::int32_t AStatus) {
    const int field = FdsPak->FindField(PakColumns::pak__ws_status);
    // Without an open table, a current row and the state column the call does nothing, and the
    // caller gets no sign of it.
    if (!FdsPak->Active() || FdsPak->RecNo() == 0 || field < 0) {
        return;
    }
    FdsPak->Edit();
    FdsPak->SetValue(field, AStatus);
    FdsPak->Post();
}

void TvykPaKopfListe::SpeichernStatus(std::int32_t APakIdNr, std::int32_t AStatus) {
    // The current order is written in place, without moving the cursor. Right after a load
    // FPakIdNr is 0 although the table stands on its first row, so that row's order is then found
    // by the search below.
    if (APakIdNr == FPakIdNr) {
        SpeichernStatus(AStatus);
        return;
    }
    const int field = FdsPak->FindField(PakColumns::pak__ws_status);
    if (!FdsPak->Active() || field < 0 || APakIdNr == 0) {
        return;
    }
    // With the controls off the table holds back its scroll events: the list's
    // current order does not change while the cursor visits the other row.
    FdsPak->DisableControls();
    // Remembered because Locate moves the cursor. From row 3, a change to an order in row 7 goes
    // to 7, posts there and returns to 3.
    const int recNo = FdsPak->RecNo();
    if (FdsPak->Locate(PakColumns::pak_idnr, {APakIdNr})) {
        FdsPak->Edit();
        FdsPak->SetValue(field, AStatus);
        FdsPak->Post();
    }
    // The cursor goes back before the controls are enabled, so the views do not see the visit. A
    // number of 0 means there was no row to return to.
    if (recNo > 0) {
        FdsPak->SetRecNo(recNo);
    }
    FdsPak->EnableControls();
}

// On success the caller passes APakStatus on to SpeichernStatus if the list is to show the new
// state; no row is changed here.
bool TvykPaKopfListe::DoLagerbuchen(std::int32_t APakIdNr, const QString& AMandant, bool AAbgang,
                                    bool AZugang, std::int32_t& APakStatus) {
    TvykTraceScope scope(Trace(), QStringLiteral("TvykPaKopfListe.DoLagerbuchen"));
    TvykCmdParamList params;
    params.Add(QStringLiteral("PakIdNr"), APakIdNr);
    params.Add(QStringLiteral("Mandant"), AMandant);
    params.Add(QStringLiteral("Abgang"), AAbgang);
    params.Add(QStringLiteral("Zugang"), AZugang);
    params.Add(QStringLiteral("Bereich"), FsBereich);
    return DoAppServerCmdForStatus(QStringLiteral("DormakDoLagerbuchen"), params, APakStatus);
}

void TvykPaKopfListe::MakeDummyDaten() {
    // The result is not checked because only the column structure is needed; the loaded rows are
    // thrown away below.
    Load(TViewModus::vmBWiegung);
    if (FdsPak->FieldDefs().isEmpty()) {
        return;  // no structure to show a sample in
    }
    FdsPak->Open();
    // Removes the real orders, so that the sample is the only row.
    FdsPak->EmptyTable();
    vykAppendRowIfPresent(*FdsPak, DummyWerte());
}

// Static, so the sample can be had without a list object. Columns not named here, such as the
// order state, get no value from it.
TvykFieldValues TvykPaKopfListe::DummyWerte() {
    return {{PakColumns::pak_idnr, 91869},
            {PakColumns::pak_nr, QStringLiteral("1F2020123456789")},
            {PakColumns::pak_artnr, QStringLiteral("0112257")},
            {PakColumns::artbez, QStringLiteral("Weißwurst Combi AF")},
            {PakColumns::art_einh, QStringLiteral("kg")}};
}
