/*
 * Runs the control of a weighed order at the terminal, with weighings in one grid and container
 * positions in the other. A code passes through DoBarcode to WiegungKontrollieren or
 * GebindeKontrollieren, which collect the facts, let a rule function accept or refuse, save
 * through the module and mark the row. NachKontrolle then reloads or leaves the view. LoadInternal
 * applies the filter for FAnzeigeModus and enables the final confirmation, which posts the stock
 * and then prints the label. The grids, the footer buttons and the scan methods share the module's
 * data sets and their cursors, so ids are read before saving and rows are located again
 * afterwards.
 */
#include "terminal/KontrollView.h"

#include "controls/ActionList.h"
#include "controls/Button.h"
#include "controls/DataSource.h"
#include "controls/GridCursorLink.h"
#include "core/Config.h"
#include "core/DatasetColumns.h"
#include "core/KalvioModul.h"
#include "core/LbsListe.h"
#include "core/PaKopfListe.h"
#include "core/PaPosDetailListe.h"
#include "core/PaPosListe.h"
#include "foundation/Trace.h"
#include "platform/memtable/MemTable.h"
#include "terminal/ActionBinding.h"
#include "terminal/InputForm.h"
#include "terminal/KontrollGrid.h"

#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

using namespace KontrollRules;

namespace {

const TvykTraceChannel& Pesora() {
    return TvykTrace::Channel(QStringLiteral("Pesora"));
}

// Decimal places of the article search: the control weighs nothing.
constexpr int kDezimalstellen = 3;
constexpr int kHakenBreite = 60;

// Fixed widths per column; 0 stretches the column.
void SetSpaltenBreiten(QTableView& AGrid, const QList<int>& ABreiten) {
    // The model must already be set on the grid, since its columns are addressed here by index.
    // With {0, 60} column 0 takes the free width and column 1 stays at 60.
    QHeaderView& header = *AGrid.horizontalHeader();
    for (int column = 0; column < ABreiten.size(); ++column) {
        if (ABreiten.at(column) == 0) {
            header.setSectionResizeMode(column, QHeaderView::Stretch);
        } else {
            header.setSectionResizeMode(column, QHeaderView::Fixed);
            AGrid.setColumnWidth(column, ABreiten.at(column));
        }
    }
}

QDate DatumVon(const QVariant& AValue) {
    // Only the day counts for the comparison, so a time stamp of 14:30 yields just its date. A
    // value that converts to neither gives an invalid QDate.
    return AValue.typeId() == QMetaType::QDate ? AValue.toDate() : AValue.toDateTime().date();
}

}  // namespace

TKontrollView::TKontrollView(QWidget* AOwner, TKalvioModul* AWiegeModul, TViewStepMethod AOnPreview,
                             TViewStepMethod AOnNext)
    : TCustomBarcodeView(AOwner, AWiegeModul, std::move(AOnPreview), std::move(AOnNext)) {
    setObjectName(QStringLiteral("KontrollView"));
    dsoBC = new TvykDataSource(this);
    dsoA = new TvykDataSource(this);
    m_modelBC = new TKontrollGridModel(
        {
            {PapdColumns::papd_idnr, QStringLiteral("Wiegenummer"), TKontrollSpaltenArt::ksaZahl},
            {PapdColumns::papd_kontrolliert, QStringLiteral(" "), TKontrollSpaltenArt::ksaHaken},
        },
        PapdColumns::artbez_pos, this);
    m_modelA = new TKontrollGridModel(
        {
            {PapColumns::pap_artnr, QStringLiteral("Artikel-Nr"), TKontrollSpaltenArt::ksaText},
            {PapColumns::anz_ge, QStringLiteral("Anz."), TKontrollSpaltenArt::ksaZahl},
            {PapColumns::al_bests, QStringLiteral("Einheiten"),
             TKontrollSpaltenArt::ksaMengeEinheit},
            {PapColumns::menge_kontrolle, QStringLiteral("Menge"),
             TKontrollSpaltenArt::ksaMengeEinheit},
            {PapColumns::kontrolliert_anzahl, QStringLiteral("Anz.Erl."),
             TKontrollSpaltenArt::ksaZahl},
            {PapColumns::kontrolliert, QStringLiteral(" "), TKontrollSpaltenArt::ksaHaken},
        },
        PapColumns::artbez, this);
    // The models are tied to the data sources for good; connecting and disconnecting later only
    // changes the data set behind a source, and the grids need no new model.
    m_modelBC->SetDataSource(dsoBC);
    m_modelA->SetDataSource(dsoA);

    auto* workspace = new QVBoxLayout(pnlWorkspace);
    workspace->setContentsMargins(0, 0, 0, 0);
    auto* split = new QHBoxLayout();
    gbWiegePos = new QGroupBox(QStringLiteral("Wiegepositionen"), pnlWorkspace);
    gbWiegePos->setObjectName(QStringLiteral("gbWiegePos"));
    gbPosA = new QGroupBox(QStringLiteral("Gebindepositionen"), pnlWorkspace);
    gbPosA->setObjectName(QStringLiteral("gbPosA"));
    tvWiegePosBC = MakeGrid(*gbWiegePos, *m_modelBC);
    tvWiegePosBC->setObjectName(QStringLiteral("tvWiegePosBC"));
    tvPosA = MakeGrid(*gbPosA, *m_modelA);
    tvPosA->setObjectName(QStringLiteral("tvPosA"));
    QFont titel = gbWiegePos->font();
    titel.setPointSize(12);
    titel.setBold(true);
    for (QGroupBox* box : {gbWiegePos, gbPosA}) {
        box->setFont(titel);
    }
    // Numbers and marks keep their width; the first column takes the rest.
    SetSpaltenBreiten(*tvWiegePosBC, {0, kHakenBreite});
    // The fixed columns add up to 600, so a viewport of 800 leaves 200 for the article number.
    SetSpaltenBreiten(*tvPosA, {0, 90, 170, 170, 110, kHakenBreite});
    split->addWidget(gbWiegePos, 23);
    split->addWidget(gbPosA, 77);
    workspace->addLayout(split, 1);

    pnlKontrollInfo = new QWidget(pnlWorkspace);
    pnlKontrollInfo->setObjectName(QStringLiteral("pnlKontrollInfo"));
    auto* info = new QHBoxLayout(pnlKontrollInfo);
    lblKonrollInfo = new QLabel(pnlKontrollInfo);
    lblKonrollInfo->setObjectName(QStringLiteral("lblKonrollInfo"));
    QFont infoFont = lblKonrollInfo->font();
    infoFont.setPointSize(16);
    infoFont.setBold(true);
    lblKonrollInfo->setFont(infoFont);
    info->addWidget(lblKonrollInfo);
    workspace->addWidget(pnlKontrollInfo);

    BuildFooter();
    // A start value only: ViewActivate sets kamOffen on each visit.
    FAnzeigeModus = TvykKontrollAnzeigeModus::kamAlle;
}

TKontrollView::~TKontrollView() = default;

QTableView* TKontrollView::MakeGrid(QGroupBox& ABox, TKontrollGridModel& AModel) {
    auto* layout = new QVBoxLayout(&ABox);
    auto* grid = new QTableView(&ABox);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSortingEnabled(false);
    // Tapping a row selects it without taking the keyboard focus away from where it is.
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setShowGrid(false);  // the delegate draws a line under each record
    grid->setWordWrap(false);
    grid->setAlternatingRowColors(true);
    QPalette rows = grid->palette();
    rows.setColor(QPalette::AlternateBase, palette().color(QPalette::Button));
    grid->setPalette(rows);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(14);
    font.setBold(false);  // not the group box's bold title
    grid->setFont(font);
    // A view does not own its delegate, so the grid is made its parent to have it freed with the
    // grid.
    grid->setItemDelegate(new TPreviewZeilenDelegate(grid));
    grid->setModel(&AModel);
    new TvykGridCursorLink(*grid, AModel);  // child of the grid
    grid->verticalHeader()->hide();
    // With fixed rows the height is not asked from the delegate's sizeHint, so it is given here
    // from the same font the grid uses. Changing the font without this line would cut off or
    // spread the two lines.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(
        TPreviewZeilenDelegate::ZeilenHoehe(QFontMetrics(font)));
    QHeaderView* header = grid->horizontalHeader();
    // The delegate takes the left edge of column 0 as the start of the preview line, so that
    // column must not be dragged elsewhere.
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    layout->addWidget(grid);
    return grid;
}

void TKontrollView::BuildFooter() {
    // Registers the new action in alMain and makes the view its parent.
    auto action = [this](const QString& AText) {
        auto* result = new TvykAction(AText, this);
        alMain->AddAction(result);
        return result;
    };
    // The arrow actions carry an icon instead of a caption.
    actPosWiegungAuf = action(QString());
    actPosWiegungAb = action(QString());
    actPosKontrolleAuf = action(QString());
    actPosKontrolleAb = action(QString());
    actPosKontrolleFilter = action(FilterCaption(FAnzeigeModus));
    for (TvykAction* auf : {actPosWiegungAuf, actPosKontrolleAuf}) {
        auf->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    }
    for (TvykAction* ab : {actPosWiegungAb, actPosKontrolleAb}) {
        ab->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    }
    // The handlers pass the data source and not a data set, because the set behind it is exchanged
    // by DataSourceConnect and DataSourceDisconnect.
    connect(actPosWiegungAuf, &QAction::triggered, this, [this] { Move(*dsoBC, -1); });
    connect(actPosWiegungAb, &QAction::triggered, this, [this] { Move(*dsoBC, 1); });
    connect(actPosKontrolleAuf, &QAction::triggered, this, [this] { Move(*dsoA, -1); });
    connect(actPosKontrolleAb, &QAction::triggered, this, [this] { Move(*dsoA, 1); });
    connect(actPosKontrolleFilter, &QAction::triggered, this,
            [this] { actPosKontrolleFilterExecute(); });

    AddFooterButtonPair(actPosWiegungAuf, actPosWiegungAb, 2);
    AddFooterButtonPair(actPosKontrolleAuf, actPosKontrolleAb, 3);
    AddFooterButton(actPosKontrolleFilter, 4);
    // The confirm button takes the room of two columns: its caption has two lines.
    SetFooterColumns({12, 16, 15, 15, 15, 27});
    gpFooter->addWidget(btnNext, 0, 5);
}

// Only the sign of ADelta counts: any negative value goes back one record, anything else goes
// forward one. Without an open data set the button does nothing.
void TKontrollView::Move(TvykDataSource& ASource, int ADelta) {
    TvykMemTable* table = ASource.ActiveDataSet();
    if (table == nullptr || !table->Active()) {
        return;
    }
    ADelta < 0 ? table->Prior() : table->Next();
}

void TKontrollView::DataSourceConnect() {
    TKalvioModul* modul = WiegeModul();
    // Both lists are needed; if one is missing, the sources keep what they had, so the grids are
    // never switched over singly.
    if (modul == nullptr || modul->PaPosListe() == nullptr ||
        modul->PaPosDetailListe() == nullptr) {
        return;
    }
    dsoBC->SetDataSet(modul->PaPosDetailListe()->dsPapdBC());
    dsoA->SetDataSet(modul->PaPosListe()->dsPap());
}

void TKontrollView::DataSourceDisconnect() {
    dsoBC->SetDataSet(nullptr);
    dsoA->SetDataSet(nullptr);
}

void TKontrollView::ViewActivate() {
    // The mode is set directly and not through SetAnzeigeModus, which would start a load of its
    // own; it takes effect when LoadInternal next runs.
    TCustomBarcodeView::ViewActivate();
    // Each visit starts with what is still to control.
    FAnzeigeModus = TvykKontrollAnzeigeModus::kamOffen;
}

void TKontrollView::SetAnzeigeModus(TvykKontrollAnzeigeModus AValue) {
    TvykTraceScope trace(Pesora(), QStringLiteral("TKontrollView.SetAnzeigeModus"));
    // Must be stored before the reload, because LoadInternal reads it for both filters and for the
    // button caption.
    FAnzeigeModus = AValue;
    LoadData();
}

void TKontrollView::actPosKontrolleFilterExecute() {
    SetAnzeigeModus(NextAnzeigeModus(FAnzeigeModus));
}

bool TKontrollView::LoadInternal() {
    TvykTraceScope trace(Pesora(), QStringLiteral("TKontrollView.LoadInternal"));
    const bool result = TCustomBarcodeView::LoadInternal();
    pnlPos->hide();
    TKalvioModul* modul = WiegeModul();
    // Without the lists the base class's result is passed on unchanged, even when it is true;
    // filters, sources and captions then stay as they were.
    if (!result || modul == nullptr || modul->PaKopfListe() == nullptr ||
        modul->PaPosListe() == nullptr || modul->PaPosDetailListe() == nullptr) {
        return result;
    }
    tvWiegePosBC->setUpdatesEnabled(false);
    TvykPaKopfListe& kopf = *modul->PaKopfListe();
    TvykPaPosListe& pos = *modul->PaPosListe();
    TvykPaPosDetailListe& details = *modul->PaPosDetailListe();
    // The filters are applied before the sources are connected, so the grids start with the rows
    // of the current mode. They also bound the scan: a weighing or position that the filter hides
    // is not found by it.
    if (TvykMemTable* wiegungen = details.dsPapdBC()) {
        WiegungenFilter(FAnzeigeModus).ApplyTo(*wiegungen);
    }
    if (TvykMemTable* positionen = pos.dsPap()) {
        GebindeFilter(FAnzeigeModus).ApplyTo(*positionen);
    }
    DataSourceConnect();
    // Only an order in status kStatusGewogen can be confirmed. This is also what switches the
    // button on again after a posting that failed or was declined.
    actNext->setEnabled(kopf.GetStatus() == kStatusGewogen);
    actNext->setText(QStringLiteral("Bestätigung mit \r\nKontrolletikett"));
    // One line for the order as a whole: the open quantity of the weighings, followed directly by
    // the open containers.
    lblKonrollInfo->setText(details.GetMengeOffenKontrolliert(kopf.PakIdNr()) +
                            pos.GetGebindeOffenKontrolliert(kopf.PakIdNr()));
    actPosKontrolleFilter->setText(FilterCaption(FAnzeigeModus));
    tvWiegePosBC->setUpdatesEnabled(true);
    return result;
}

bool TKontrollView::DoInputEingabe(QString& ABarcode) {
    // Typed numbers arrive as the text a scanner would deliver, so DoBarcode needs no second path.
    // Weighing number 4711 becomes "990000004711".
    return TInputForm::ExecuteLzrNrWiegeNr(ABarcode);
}

void TKontrollView::DoBarcode(const QString& ABarcode) {
    TvykTraceScope trace(Pesora(), QStringLiteral("TKontrollView.DoBarcode"));
    TKalvioModul* modul = WiegeModul();
    // The branches below dereference these lists without asking again, so this check has to cover
    // whatever they use.
    if (modul == nullptr || modul->PaKopfListe() == nullptr || modul->PaPosListe() == nullptr ||
        modul->PaPosDetailListe() == nullptr || modul->LbsListe() == nullptr) {
        return;
    }
    TBusyScope busy;
    const TKontrollCode code = ReadKontrollCode(ABarcode);
    switch (code.Art) {
        case TKontrollCodeArt::kcaWiegung:
            WiegungKontrollieren(code);
            break;
        case TKontrollCodeArt::kcaGebinde:
            GebindeKontrollieren(ABarcode, code);
            break;
        case TKontrollCodeArt::kcaSonstiges:
            // A code that is neither a weighing nor a container saves nothing and just reloads the
            // view.
            LoadData();
            break;
    }
}

void TKontrollView::WiegungKontrollieren(const TKontrollCode& ACode) {
    TKalvioModul& modul = *WiegeModul();
    TvykMemTable* wiegungen = modul.PaPosDetailListe()->dsPapdBC();
    const QString idFeld = PapdColumns::papd_idnr;
    const QString kontrolliertFeld = PapdColumns::papd_kontrolliert;
    const int papdIdNr = ACode.Id();
    // Sought among the weighings the filter shows.
    auto finde = [&] {
        return papdIdNr != 0 && wiegungen != nullptr && wiegungen->Active() &&
               wiegungen->Locate(idFeld, {papdIdNr});
    };
    TWiegungLage lage;
    lage.Nummer = ACode.Nummer;
    lage.Gefunden = finde();
    if (lage.Gefunden) {
        lage.Kontrolliert = wiegungen->CurrentRecord().Value(kontrolliertFeld).toBool();
    }
    // The rule decides from the collected facts alone. A refusal is shown before anything is
    // saved, and the view is reloaded only if the rule asks for it.
    const TWiegungPruefung pruefung = CheckWiegung(lage);
    if (pruefung.Ablehnung) {
        ShowMessagePanel(*pruefung.Ablehnung, true);
        if (pruefung.NeuLaden) {
            LoadData();
        }
        return;
    }
    const int pakIdNr = modul.PaKopfListe()->PakIdNr();
    // The save is passed as a function because MitEntscheidung may have to send it a second time;
    // both ids are captured by then and do not depend on the cursor.
    const TKontrollResult kontrolle =
        MitEntscheidung([&] { return modul.SpeichernKontrolleBC(pakIdNr, papdIdNr); });
    if (kontrolle.Success()) {
        // Marked on the row of that weighing, wherever the cursor went meanwhile.
        if (finde()) {
            wiegungen->Edit();
            wiegungen->FieldByName(kontrolliertFeld).SetValue(true);
            wiegungen->Post();
        }
    } else {
        ShowMessagePanel(kontrolle.Info, true);
    }
    // Reached after a failed save too, so a returned status of 1 leaves the view in that case as
    // well. GebindeKontrollieren differs: it reloads and stops there.
    NachKontrolle(kontrolle.PakStatus);
}

void TKontrollView::GebindeKontrollieren(const QString& ABarcode, const TKontrollCode& ACode) {
    TKalvioModul& modul = *WiegeModul();
    TvykPaPosListe& pos = *modul.PaPosListe();
    TvykLbsListe& lbs = *modul.LbsListe();
    TvykPaPosDetailListe& details = *modul.PaPosDetailListe();
    const int lzrIdNr = ACode.Id();

    TGebindeLage lage;
    lage.LzrIdNr = lzrIdNr;
    // Loading fills lbs with the data of this reference; the error text, storage place, article
    // and batch dates read below all belong to this call, so no other load may come between.
    lage.Geladen = lbs.Load(lzrIdNr, modul.Config().LoIdNrAbgang, 0, pos.dsPap(), true);
    lage.LadeFehler = lbs.LastErrorText();
    lage.ReferenzGefunden = lage.Geladen && ReferenzVorhanden(*lbs.dsLbsDetail(), lzrIdNr);
    lage.LpIdNr = lbs.LpIdNr();
    lage.ArtikelNr = lbs.ArtikelNr();
    // The position is sought only for a loaded reference with a storage place. Otherwise
    // PositionGefunden keeps its initial value and the block that reads the position is skipped.
    if (lage.Geladen && lage.LpIdNr != 0) {
        // Only among the positions the filter shows.
        lage.PositionGefunden = pos.SucheArtikel(lbs.ArtikelNr(), ABarcode, kDezimalstellen);
    }
    if (lage.PositionGefunden) {
        // The row SucheArtikel located and the batch the control will book.
        const TvykRecordRef position = pos.dsPap()->CurrentRecord();
        // Read while the cursor is still on the position SucheArtikel found.
        lage.KontrolliertAnzahl = position.Value(PapColumns::kontrolliert_anzahl).toInt();
        lage.AnzGe = position.Value(PapColumns::anz_ge).toInt();
        if (lbs.dsLbs() != nullptr && lbs.dsLbs()->Active() && !lbs.dsLbs()->IsEmpty()) {
            lage.LewDatum = DatumVon(lbs.dsLbs()->CurrentRecord().Value(LbsColumns::lew_datum));
        }
        lage.ChargenDatumMin = lbs.ChargenDatumMin();
        lage.CharegeDatumMinLzr = lbs.CharegeDatumMinLzr();
        // Looks for the same barcode among the order's recorded containers, so that the rule can
        // recognise a second scan of it. Without that data set it counts as not recorded.
        lage.SchonErfasst =
            details.dsPapdA() != nullptr && BarcodeErfasst(*details.dsPapdA(), ABarcode);
    }
    // Today's date is handed in, so the rule itself does not depend on the clock. A refusal ends
    // here with nothing saved and no reload.
    if (const std::optional<QString> ablehnung = CheckGebinde(lage, QDate::currentDate())) {
        ShowMessagePanel(*ablehnung, true);
        return;
    }

    // Taken before the save, because it names the row the container belongs to; after the save the
    // row is located by this id, not by the cursor.
    const int papIdNr = pos.PapIdNr();
    const int pakIdNr = modul.PaKopfListe()->PakIdNr();
    const TKontrollResult kontrolle = MitEntscheidung([&] {
        return modul.SpeichernKontrolleA(ABarcode, pakIdNr, papIdNr, lzrIdNr, pos.Stueckelung());
    });
    if (!kontrolle.Success()) {
        ShowMessagePanel(kontrolle.Info, true);
        LoadData();
        return;
    }
    TvykMemTable& positionen = *pos.dsPap();
    if (positionen.Locate(PapColumns::pap_idnr, {papIdNr})) {
        // The count is asked anew from the details instead of adding 1 to the old value. With
        // anz_ge 5, a count of 4 leaves the position open and 5 sets its check mark; a higher
        // count keeps it.
        const int anzahl = details.GetGanzeEinheitenKontrolliert(papIdNr);
        const int anzGe = positionen.CurrentRecord().Value(PapColumns::anz_ge).toInt();
        positionen.Edit();
        positionen.FieldByName(PapColumns::kontrolliert_anzahl).SetValue(anzahl);
        positionen.FieldByName(PapColumns::kontrolliert).SetValue(anzahl >= anzGe);
        positionen.Post();
    }
    NachKontrolle(kontrolle.PakStatus);
}

// Sends a control and, if an earlier one is still undecided, lets the operator settle that first.
// ASenden runs once or twice, so it must be repeatable with the same values. The callers see only
// the final result and show its Info when it failed.
TKontrollResult TKontrollView::MitEntscheidung(const std::function<TKontrollResult()>& ASenden) {
    const TKontrollResult kontrolle = ASenden();
    if (!kontrolle.MussEntscheiden) {
        return kontrolle;
    }
    TKalvioModul& modul = *WiegeModul();
    ShowMessagePanel(kontrolle.Info, true);
    // On yes the open control is dealt with before the new one is sent again. The second result is
    // returned as it is, without another question, even if it again calls for a decision.
    if (AskOperator(kontrolle.Frage)) {
        modul.OffeneKontrolleErneutSenden();
        return ASenden();
    }
    if (AskOperator(QStringLiteral("Die offene Kontrolle aufgeben?\r\nSie wird dann nicht mehr "
                                   "geprüft; die Auftragsliste weist auf sie hin."))) {
        // Giving up the open control does not save the new one: ASenden is not called again, and
        // the text tells the operator to scan once more.
        modul.OffeneKontrolleAufgeben();
        TKontrollResult aufgegeben;
        aufgegeben.Info = QStringLiteral(
            "Die offene Kontrolle wurde aufgegeben. Diese Kontrolle wurde nicht gespeichert; "
            "bitte erneut scannen.");
        return aufgegeben;
    }
    // With both questions declined the open control stays, and the caller gets the first result.
    return kontrolle;
}

void TKontrollView::NachKontrolle(int APakStatus) {
    // Status 1 means that weighings are missing, so the message is shown and the view goes back.
    // The base class's step is named explicitly, so no override of it runs. Any other status just
    // refreshes the filtered grids.
    if (APakStatus == 1) {
        ShowMessagePanel(MsgWiegungenFehlen(), true);
        TCustomBarcodeView::actPrevExecute();
        return;
    }
    LoadData();
}

void TKontrollView::actNextExecute() {
    TvykTraceScope trace(Pesora(), QStringLiteral("TKontrollView.actNextExecute"));
    // The method can be called while the action is disabled; the operator then gets the reason
    // instead of silence.
    if (!actNext->isEnabled()) {
        QMessageBox::information(
            this, QStringLiteral("Kontrolle"),
            QStringLiteral("Es wurden noch nicht alle Positionen abgearbeitet!"));
        return;
    }
    TKalvioModul* modul = WiegeModul();
    if (modul == nullptr || modul->PaKopfListe() == nullptr) {
        return;
    }
    TBusyScope busy;
    // Switched off before the posting starts, so a second press cannot post the same order again
    // while the first is under way.
    actNext->setEnabled(false);
    const int pakIdNr = modul->PaKopfListe()->PakIdNr();
    TKontrollResult gebucht = modul->DoLagerbuchen(pakIdNr);
    if (gebucht.Ausgang == TKontrollAusgang::kaUngewiss) {
        // Sent again only when the controller chooses it, knowing it may post twice.
        ShowMessagePanel(gebucht.Info, true);
        // Declining leaves the outcome open: nothing more is sent, and the reload shows the order
        // as it now stands.
        if (!AskOperator(gebucht.Frage)) {
            LoadData();
            return;
        }
        // The true marks the repeat the controller agreed to. It happens at most once per
        // confirmation: if this answer is uncertain too, it is handled below as not successful.
        gebucht = modul->DoLagerbuchen(pakIdNr, true);
    }
    if (!gebucht.Success()) {
        ShowMessagePanel(gebucht.Info, true);
        LoadData();
        return;
    }
    // Printed only once the posting has succeeded. A label that fails does not undo the posting,
    // and the view is left either way.
    KontrollEtikettDrucken(*modul);
    TCustomBarcodeView::actPrevExecute();
}

// Prints until it succeeds or the operator declines another try; the question carries the
// printer's error text. There is no limit on the number of attempts.
void TKontrollView::KontrollEtikettDrucken(TKalvioModul& AModul) {
    // The stock is posted: the order leaves the control list, so the label can
    // only be printed again here.
    for (;;) {
        const TvykFunctionResult etikett = AModul.DruckKontrollEtikett();
        if (etikett.Success || !AskOperator(MsgKontrollEtikettFehler(etikett.Info))) {
            return;
        }
    }
}
