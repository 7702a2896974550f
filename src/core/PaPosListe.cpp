/*
 * Holds the positions of one production order and carries a weighing from the scan to the saved
 * record. Load fills FdsPap, SucheArtikel copies the matching row into the current-position
 * fields, and CalcToleranz derives the open quantity and the band from them. CheckToleranz and
 * Wiegestatus judge a weight against that band, and SpeichernWiegung sends it and has
 * MarkiereGespeichert update the local row. The saves therefore depend on state set by earlier
 * calls: order and view mode from Load, article, guid and barcode from SucheArtikel. FdsPapDruck
 * is attached to FdsPap and keeps its own place for label printing.
 */
#include "core/PaPosListe.h"

#include "core/DatasetColumns.h"
#include "core/RowFilter.h"
#include "foundation/Consts.h"
#include "foundation/GermanLocale.h"
#include "foundation/MathFunctions.h"
#include "foundation/Trace.h"
#include "platform/memtable/MemTable.h"

#include <QLocale>

#include <algorithm>
#include <optional>

namespace {

double FloatOf(const TvykRecordRef& ARow, const QString& AFieldName) {
    return ARow.Value(AFieldName).toDouble();
}

std::int32_t IntegerOf(const TvykRecordRef& ARow, const QString& AFieldName) {
    return static_cast<std::int32_t>(ARow.Value(AFieldName).toLongLong());
}

// Locates a row in a table that may be closed or lack the field.
bool LocateIn(TvykMemTable& ATable, const QString& AFieldName, const QVariant& AValue) {
    // The order of the tests matters: the field is looked up only in an open table, and Locate
    // runs only when the field exists. On success the table stands on the row found, which callers
    // then read through CurrentRecord.
    return ATable.Active() && ATable.FindField(AFieldName) >= 0 &&
           ATable.Locate(AFieldName, {AValue});
}

}  // namespace

TvykPaPosListe::TvykPaPosListe(QObject* AOwner, const QString& AHost, const QString& AMandant,
                               const QString& AWaagenName, const QString& ABereich,
                               std::int32_t AUserId, std::int32_t ALoIdNrAbgang)
    : TAppServerDataList(AOwner, AHost, AMandant, AWaagenName, AUserId),
      FiLoIdNrAbgang(ALoIdNrAbgang),
      FsBereich(ABereich),
      FdsPap(new TvykMemTable(this)),
      FdsPapDruck(new TvykMemTable(this)) {
    FdsPap->setObjectName(QStringLiteral("dsPap"));
    FdsPapDruck->setObjectName(QStringLiteral("dsPapDruck"));
    FdsPapDruck->AttachTo(*FdsPap);
    // Runs CalcToleranz as well, so the derived band matches the empty position from the start.
    ClearPos();
}

TvykPaPosListe::~TvykPaPosListe() {
    // The attached table is closed before the table it is attached to, the same order as in Load.
    FdsPapDruck->Close();
    FdsPap->Close();
}

bool TvykPaPosListe::Load(std::int32_t APakIdNr, TViewModus AViewMode) {
    TvykTraceScope scope(Trace(), QStringLiteral("TvykPaPosListe.Load"));
    // Order and view mode are stored before the command runs and stay set if it fails;
    // SpeichernWiegung later sends both from these fields.
    FPakIdNr = APakIdNr;
    FViewMode = AViewMode;
    std::optional<TvykDisableControlsGuard> quiet;  // the views see only the finished load
    if (FdsPap->Active()) {
        quiet.emplace(*FdsPap);
        // The attached table must not stay open while FdsPap is refilled. It is reopened after a
        // successful load only.
        FdsPapDruck->Close();
    }
    TvykCmdParamList params;
    params.Add(QStringLiteral("Mode"), static_cast<std::int32_t>(AViewMode));
    params.Add(QStringLiteral("PakIdNr"), APakIdNr);
    params.Add(QStringLiteral("LoIdNr"), FiLoIdNrAbgang);
    params.Add(QStringLiteral("Bereich"), FsBereich);
    const bool success = DoAppServerCmdToDataSet(QStringLiteral("GetPaPosListe_Dormak"),
                                                 TvykASCmdType::ctXml, params, FdsPap);
    if (success) {
        FdsPap->First();
        FdsPapDruck->Open();
    } else {
        DiscardFailedLoad(*FdsPap, QStringLiteral("TvykPaPosListe.Load"));
    }
    return success;
}

// The current position is left alone; ClearPos deselects it. Before a first load there are no
// field definitions, and the table then simply stays closed.
void TvykPaPosListe::ClearPosDaten() {
    FPakIdNr = 0;
    FdsPap->Close();
    if (!FdsPap->FieldDefs().isEmpty()) {
        FdsPap->EmptyTable();
        FdsPap->Open();
    }
}

void TvykPaPosListe::ClearPos() {
    FWiegeMengeVollstaendig = false;
    // Id 0 means that no position is selected, and SpeichernWiegung refuses to save in that state.
    FPapIdNr = 0;
    FArtikelNr = VYK_EMPTY_STR;
    FPosGuid.clear();
    FArtBez.clear();
    FArtEinh.clear();
    FToleranzWert1 = 0.0;
    FToleranzWert2 = 0.0;
    FMengeBedarf = 0.0;
    FMengeGewogen = 0.0;
    // Must come last, because the open quantity and the band are derived from the values reset
    // above.
    CalcToleranz();
}

// Moves the cursor of both tables to the article and, given a barcode, copies the row into the
// fields that weighing, judging and saving work on. The return value tells whether the article is
// in the list, not whether a position is selected: with an empty barcode it can be true while
// PapIdNr is 0.
bool TvykPaPosListe::SucheArtikel(const QString& AArtikelNr, const QString& ABarcode,
                                  std::int32_t ADezimalstellen) {
    // Stored before the search and not reset by ClearPos, so the barcode is kept even when the
    // article is not found.
    FBarcode = ABarcode;
    const bool found = LocateIn(*FdsPap, PapColumns::pap_artnr, AArtikelNr);
    // The label prints the position from here.
    LocateIn(*FdsPapDruck, PapColumns::pap_artnr, AArtikelNr);
    if (found && !FBarcode.isEmpty()) {
        const TvykRecordRef row = FdsPap->CurrentRecord();
        FPapIdNr = IntegerOf(row, PapColumns::pap_idnr);
        FPosGuid = row.Value(PapColumns::posguid).toString();
        FArtikelNr = row.Value(PapColumns::pap_artnr).toString();
        FArtBez = row.Value(PapColumns::artbez).toString();
        FArtEinh = row.Value(PapColumns::art_einh).toString();
        // Demand and weighed quantity are rounded to the same number of decimals, so the open
        // quantity and the band are built from values of equal precision.
        FMengeBedarf =
            TvykMathFunctions::Round(FloatOf(row, PapColumns::menge_wiegung), ADezimalstellen);
        FMengeGewogen =
            TvykMathFunctions::Round(FloatOf(row, PapColumns::papd_menge), ADezimalstellen);
        // Packing size, fixed place and its code are set in this branch alone. After a deselection
        // they still describe the position found last.
        FStueckelung = FloatOf(row, PapColumns::al_bests);
        FToleranzWert1 = FloatOf(row, PapColumns::ch_wieget1);
        FToleranzWert2 = FloatOf(row, PapColumns::ch_wieget2);
        FLpIdNrFix = IntegerOf(row, PapColumns::lp_idnr);
        FLpKz = row.Value(PapColumns::lp_kz).toString();
    } else {
        ClearPos();
    }
    // Needs the quantities and both tolerance values from above; without it the band would still
    // belong to the previous position.
    CalcToleranz();
    return found;
}

// The band depends on the demand alone, while the weighed quantity enters only the open quantity,
// which turns negative once more than the demand is weighed. With demand 5.0 and a half width of
// 0.05 the band runs from 4.95 to 5.05.
void TvykPaPosListe::CalcToleranz() {
    FMengeOffen = FMengeBedarf - FMengeGewogen;
    // The first tolerance value applies above 0.1 and the second from 0.1 downwards: a demand of
    // 0.1 takes ToleranzWert2, one of 0.101 takes ToleranzWert1.
    const double percent = FMengeBedarf > 0.1 ? FToleranzWert1 : FToleranzWert2;
    const double halfWidth = TvykMathFunctions::GetProzWert(FMengeBedarf, percent);
    FToleranzMin = FMengeBedarf - halfWidth;
    FToleranzMax = FMengeBedarf + halfWidth;
}

bool TvykPaPosListe::NotAbove(double AValue, double ABound) {
    // In binary, 0.1 + 0.2 comes out slightly above 0.3; the margin lets such a sum still count as
    // on the bound 0.3, while a real excess of 0.001 is rejected.
    constexpr double kRoundingMargin = 1e-9;
    return AValue <= ABound + kRoundingMargin;
}

bool TvykPaPosListe::IsInBand(double AMin, double ATotal, double AMax) {
    // The lower bound is tested with swapped arguments, so the margin widens the band equally at
    // both ends.
    return NotAbove(AMin, ATotal) && NotAbove(ATotal, AMax);
}

bool TvykPaPosListe::IsInBand(double ATotal) const {
    return IsInBand(FToleranzMin, ATotal, FToleranzMax);
}

bool TvykPaPosListe::CheckToleranz(double AValue, double& ADiffValue, QColor& AColor) const {
    AColor = clWhite;
    // An exact 0 means there is nothing to judge. Callers must not read ADiffValue in that case,
    // because it keeps whatever it held before.
    if (AValue == 0.0) {
        return false;
    }
    // Earlier weighings count too. With 2.0 weighed, a demand of 5.0 and a band of 4.95 to 5.05, a
    // value of 3.02 gives a total of 5.02: green, with a difference of -0.02. A negative
    // difference means the demand is exceeded.
    const double total = FMengeGewogen + AValue;
    const bool inside = IsInBand(total);
    AColor = inside ? clGreen : clRed;
    ADiffValue = FMengeBedarf - total;
    return inside;
}

QString TvykPaPosListe::Toleranzbereich() const {
    // For a band of 4.95 to 5.05 and the unit kg this gives "4,950 kg - 5,050 kg".
    return MakeWertEinh(FToleranzMin) + QStringLiteral(" - ") + MakeWertEinh(FToleranzMax);
}

QString TvykPaPosListe::MakeWertEinh(double AValue) const {
    return MakeWertEinhDezimalstellen(AValue, 3);
}

QString TvykPaPosListe::MakeWertEinhDezimalstellen(double AValue,
                                                   std::int32_t ADezimalStellen) const {
    // Negative decimals are raised to 0, since QLocale gives some negative precisions a special
    // meaning. With no position selected the unit is empty and the text ends in the blank.
    return vykGermanLocale().toString(AValue, 'f', std::max(0, ADezimalStellen)) +
           QLatin1Char(' ') + FArtEinh;
}

// Works on the ids passed in, not on the selected position, but a successful lock overwrites
// MengeGewogen, so the ids should be those of the position selected by SucheArtikel. When the
// command itself fails, the result is false with an empty AMeldung; a text is given for a refusal
// or an unreadable quantity.
bool TvykPaPosListe::LockUnlockPosition(std::int32_t APakIdNr, std::int32_t APapIdNr,
                                        std::int32_t ADezimalstellen, bool ALock,
                                        QString& AMeldung) {
    TvykTraceScope scope(Trace(), QStringLiteral("TvykPaPosListe.LockUnlockPosition"));
    AMeldung.clear();
    TvykCmdParamList params;
    params.Add(QStringLiteral("PakIdNr"), APakIdNr);
    params.Add(QStringLiteral("PapIdNr"), APapIdNr);
    params.Add(QStringLiteral("WaagenName"), FWaagenName);
    params.Add(QStringLiteral("Sperre"), ALock);
    TvykAppServerCmdResult result;
    if (!DoAppServerCmd(QStringLiteral("DormakPaPosLockUnlock"), TvykASCmdType::ctXml, params,
                        result)) {
        return false;
    }
    const TvykCmdParamList& answer = result.FContentParamList;
    // Status 1 is the refusal. An answer without a status falls back to 0 and counts as accepted.
    if (answer.ValueAsInteger(QStringLiteral("Status"), 0) == 1) {
        AMeldung = answer.ValueAsString(QStringLiteral("Info"), QString());
        return false;
    }
    if (ALock) {
        // The weighed quantity sets the band's start: an unreadable one is no 0.
        bool isNumber = false;
        const double mengeIst =
            answer.FindValue(QStringLiteral("MengeIst"), QString()).trimmed().toDouble(&isNumber);
        if (!isNumber) {
            // The lock is given back: nobody would weigh under it.
            QString ignored;
            // The nested call passes false for ALock, so it skips this block and cannot recurse
            // further. Its message goes into a separate string, and its result does not change the
            // outcome: the lock has failed either way.
            LockUnlockPosition(APakIdNr, APapIdNr, ADezimalstellen, false, ignored);
            FailWith(QStringLiteral("??? - Antwort ohne lesbare MengeIst"));
            AMeldung = QStringLiteral(
                "Die Position konnte nicht gesperrt werden: die Antwort des Servers enthält "
                "keine lesbare gewogene Menge.");
            return false;
        }
        // The server's quantity replaces the one SucheArtikel took from the row, so later
        // judgements start from the server's figure. The band needs no new calculation, as it
        // rests on the demand.
        FMengeGewogen = TvykMathFunctions::Round(mengeIst, ADezimalstellen);
    }
    return true;
}

// Needs a loaded order and a selected position. APapdIdNr is written only when the whole save has
// succeeded; on failure the caller's value, the local row and the barcode stay as they were.
bool TvykPaPosListe::SpeichernWiegung(double AGewicht, double ATara, double AKorrektur,
                                      std::int32_t ALzrIdNr, std::int32_t ALbsIdNr,
                                      std::int32_t ALpIdNr, const QString& AMandant,
                                      std::int32_t& APapdIdNr) {
    TvykTraceScope scope(Trace(), QStringLiteral("TvykPaPosListe.SpeichernWiegung"));
    if (FPapIdNr == 0) {
        return false;
    }
    // Judged before sending, because the state is part of the command. The flag describes this
    // attempt and is not taken back if the save fails.
    const std::int32_t status = Wiegestatus(AGewicht);
    FWiegeMengeVollstaendig = status == 2;

    TvykCmdParamList params;
    params.Add(QStringLiteral("PakIdNr"), FPakIdNr);
    params.Add(QStringLiteral("PapIdNr"), FPapIdNr);
    params.Add(QStringLiteral("Mandant"), AMandant);
    params.Add(QStringLiteral("Bereich"), FsBereich);
    params.Add(QStringLiteral("LzrIdnr"), ALzrIdNr);
    params.Add(QStringLiteral("LbsIdnr"), ALbsIdNr);
    params.Add(QStringLiteral("Lagerplatz"), ALpIdNr);
    params.Add(QStringLiteral("ArtikelNr"), FArtikelNr);
    params.Add(QStringLiteral("Guid"), FPosGuid);
    // Weights go out with four decimals, whatever number of decimals SucheArtikel was given:
    // 5.34567 is sent as 5.3457.
    params.Add(QStringLiteral("Menge"), TvykMathFunctions::Round(AGewicht, 4));
    params.Add(QStringLiteral("MengeKorrketur"), TvykMathFunctions::Round(AKorrektur, 4));
    params.Add(QStringLiteral("LbsIdnr2"), ALbsIdNr);
    params.Add(QStringLiteral("Tara"), TvykMathFunctions::Round(ATara, 4));
    params.Add(QStringLiteral("Status"), status);
    params.Add(QStringLiteral("Mode"), static_cast<std::int32_t>(FViewMode));
    params.Add(QStringLiteral("Barcode"), FBarcode);
    params.Add(QStringLiteral("Abgang"), true);
    TvykAppServerCmdResult result;
    const bool success = DoAppServerCmd(QStringLiteral("DormakSavePpsPosDetail"),
                                        TvykASCmdType::ctXml, params, result);
    if (!success) {
        return false;  // a weighing the server did not take keeps its barcode for another try
    }
    // Without its id and total the weighing cannot be labelled or shown: the save
    // counts as one whose outcome is open.
    const std::optional<std::int32_t> papdIdNr =
        RequiredInteger(result, QStringLiteral("ResultId"));
    bool totalRead = false;
    const double serverTotal = result.FContentParamList.FindValue(QStringLiteral("MengeGesamt"), {})
                                   .trimmed()
                                   .toDouble(&totalRead);
    // An id of 0 or below counts as no id. Returning here skips MarkiereGespeichert, so the row is
    // not changed on the strength of an incomplete answer.
    if (!papdIdNr || *papdIdNr <= 0 || !totalRead) {
        FailWith(QStringLiteral("??? - Antwort ohne lesbare ResultId oder MengeGesamt"));
        return false;
    }
    APapdIdNr = *papdIdNr;
    MarkiereGespeichert(FPapIdNr, serverTotal, status);
    return true;
}

// The server's total replaces the row's quantity and is not added to it, so weighings from
// elsewhere are included. With a demand of 5.0 and a total of 3.0 the open quantity becomes 2.0.
// MengeGewogen is not touched; it follows when SucheArtikel reads the row again or a lock brings
// the server's figure.
void TvykPaPosListe::MarkiereGespeichert(std::int32_t APapIdNr, double AMengeGesamt,
                                         std::int32_t AStatus) {
    // If the row is no longer in the list, the update is skipped, but the barcode below is still
    // used up.
    if (LocateIn(*FdsPap, PapColumns::pap_idnr, APapIdNr)) {
        const double demand = FdsPap->CurrentRecord().Value(PapColumns::menge_wiegung).toDouble();
        FdsPap->Edit();
        vykSetFieldIfPresent(*FdsPap, PapColumns::papd_menge, AMengeGesamt);
        // "Verbleibend" shows what is open now, not before this weighing.
        vykSetFieldIfPresent(*FdsPap, PapColumns::menge_wiegung_offen, demand - AMengeGesamt);
        vykSetFieldIfPresent(*FdsPap, PapColumns::pap__ws_status, AStatus);
        FdsPap->Post();
    }
    // A different position may have been selected in the meantime; its barcode must survive.
    if (APapIdNr == FPapIdNr) {
        FBarcode.clear();  // this weighing is done; the next needs a new scan
    }
}

std::int32_t TvykPaPosListe::Wiegestatus(double AGewicht) const {
    // State 1 covers both sides of the band. With 2.0 weighed and a band of 4.95 to 5.05, a weight
    // of 3.0 gives 2, while 2.5 (too little) and 3.2 (too much) both give 1.
    return IsInBand(FMengeGewogen + AGewicht) ? 2 : 1;
}

// Mixes two sources: the ids come from the caller, while barcode, article number and guid come
// from the selected position. SucheArtikel must therefore have selected the same position before
// this call.
bool TvykPaPosListe::SpeichernKontrolleA(const QString& ABarcode, const QString& AMandant,
                                         std::int32_t APakIdNr, std::int32_t APapIdNr,
                                         std::int32_t ALzrIdNr, std::int32_t ALbsIdNr,
                                         std::int32_t ALpIdNr, double AGewicht,
                                         std::int32_t& APakStatus) {
    TvykTraceScope scope(Trace(), QStringLiteral("TvykPaPosListe.SpeichernKontrolleA"));
    Q_UNUSED(ABarcode);  // the list's Barcode, set by SucheArtikel, is the one sent
    APakStatus = 0;
    // These three ids are mandatory and 0 stands for a missing one; ALbsIdNr and ALpIdNr are sent
    // even when they are 0.
    if (APakIdNr == 0 || APapIdNr == 0 || ALzrIdNr == 0) {
        return NotSent(QStringLiteral("??? - Auftrag, Position oder LZR-ID fehlt"));
    }
    TvykCmdParamList params;
    params.Add(QStringLiteral("PakIdNr"), APakIdNr);
    params.Add(QStringLiteral("PapIdNr"), APapIdNr);
    params.Add(QStringLiteral("LzrIdnr"), ALzrIdNr);
    params.Add(QStringLiteral("LbsIdnr"), ALbsIdNr);
    params.Add(QStringLiteral("Barcode"), FBarcode);
    params.Add(QStringLiteral("Lagerplatz"), ALpIdNr);
    params.Add(QStringLiteral("Menge"), AGewicht);
    params.Add(QStringLiteral("Mandant"), AMandant);
    params.Add(QStringLiteral("ArtikelNr"), FArtikelNr);
    params.Add(QStringLiteral("Guid"), FPosGuid);
    params.Add(QStringLiteral("Bereich"), FsBereich);
    return DoAppServerCmdForStatus(QStringLiteral("DormakSavePpsPosKontrolle"), params, APakStatus);
}

// Uses the same server command as SpeichernKontrolleA but identifies the record by PapdIdNr
// instead of position, container and barcode. It needs no selected position and leaves the local
// rows unchanged.
bool TvykPaPosListe::SpeichernKontrolleBC(std::int32_t APakIdNr, std::int32_t APapdIdNr,
                                          std::int32_t& APakStatus) {
    TvykTraceScope scope(Trace(), QStringLiteral("TvykPaPosListe.SpeichernKontrolleBC"));
    APakStatus = 0;
    if (APapdIdNr == 0) {
        return NotSent(QStringLiteral("??? - Wiegung fehlt"));
    }
    TvykCmdParamList params;
    params.Add(QStringLiteral("PakIdNr"), APakIdNr);
    params.Add(QStringLiteral("PapdIdNr"), APapdIdNr);
    params.Add(QStringLiteral("Bereich"), FsBereich);
    return DoAppServerCmdForStatus(QStringLiteral("DormakSavePpsPosKontrolle"), params, APakStatus);
}

bool TvykPaPosListe::SpeichernKopfStatus(std::int32_t APakIdNr, std::int32_t& APakStatus) {
    TvykTraceScope scope(Trace(), QStringLiteral("TvykPaPosListe.SpeichernKopfStatus"));
    // Without an order nothing is sent, and APakStatus keeps the caller's value; check the result
    // before using it.
    if (APakIdNr == 0) {
        return false;
    }
    TvykCmdParamList params;
    params.Add(QStringLiteral("PakIdNr"), APakIdNr);
    params.Add(QStringLiteral("Bereich"), FsBereich);
    // The state decides whether the stock is posted: an unreadable one is no 0.
    return DoAppServerCmdForStatus(QStringLiteral("DormakSetPpsKopfStatus"), params, APakStatus,
                                   /*AStatusRequired=*/true);
}

// Sums the container counts of the order's rows instead of counting rows: rows with 1 of 3 and 2
// of 2 controlled give "  Gebinde: 3 / 5". A null count adds 0.
QString TvykPaPosListe::GetGebindeOffenKontrolliert(std::int32_t APakIdNr) const {
    const TvykRowFilter ofOrder = TvykRowFilter::IntegerEquals(PapColumns::pakidnr, APakIdNr);
    qint64 kontrolliert = 0;
    qint64 gesamt = 0;
    FdsPapDruck->ForEachRecord([&](const TvykRecordRef& row) {
        if (ofOrder.Accepts(row)) {
            kontrolliert += row.Value(PapColumns::kontrolliert_anzahl).toLongLong();
            gesamt += row.Value(PapColumns::anz_ge).toLongLong();
        }
    });
    return QStringLiteral("  Gebinde: ") + QString::number(kontrolliert) + QStringLiteral(" / ") +
           QString::number(gesamt);
}

void TvykPaPosListe::MakeDummyDaten() {
    // The result is ignored, since the field definitions tested next decide whether a sample is
    // possible. The call also leaves -1 as the order id and vmBWiegung as the view mode.
    Load(-1, TViewModus::vmBWiegung);
    if (FdsPap->FieldDefs().isEmpty()) {
        return;  // no structure to show a sample in
    }
    // The attached table is closed while FdsPap is emptied and is open again before the sample row
    // is appended.
    FdsPapDruck->Close();
    FdsPap->Open();
    FdsPap->EmptyTable();
    FdsPapDruck->Open();
    vykAppendRowIfPresent(*FdsPap, DummyWerte());
}

TvykFieldValues TvykPaPosListe::DummyWerte() {
    return {{PapColumns::pap_idnr, -2},
            {PapColumns::pap_artnr, QStringLiteral("ROHS04119")},
            {PapColumns::artbez, QStringLiteral("Brätphosphat neutral")},
            {PapColumns::art_einh, QStringLiteral("kg")},
            {PapColumns::menge_wiegung, 5.346},
            {PapColumns::papd_menge, 5.349}};
}
