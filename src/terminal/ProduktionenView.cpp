/*
 * Shows the production orders and opens the chosen one, or leads into the special functions of the
 * BigBag line. Opening goes through actNextExecute, which makes the selected row the list's
 * current order, shows the article warnings and loads the positions before it changes the step.
 * The mode switch and the refresh timer both reload through actPrevExecute, and the timer puts the
 * cursor back on the same order afterwards. Buttons are disabled while such work runs, and whether
 * the operator may go on depends on the list having rows.
 */
#include "terminal/ProduktionenView.h"

#include "controls/ActionList.h"
#include "controls/Button.h"
#include "controls/DataSource.h"
#include "controls/GridCursorLink.h"
#include "controls/MemTableModel.h"
#include "core/BigBagRun.h"
#include "core/Config.h"
#include "core/DatasetColumns.h"
#include "core/KalvioModul.h"
#include "core/Lagerbestaende.h"
#include "core/MerkInfos.h"
#include "core/PaKopfListe.h"
#include "core/PaPosDetailListe.h"
#include "core/PaPosListe.h"
#include "core/ScanRules.h"
#include "core/StepRules.h"
#include "foundation/Trace.h"
#include "terminal/ActionBinding.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const TvykTraceChannel& Pesora() {
    return TvykTrace::Channel(QStringLiteral("Pesora"));
}

// Rows the two fast arrows move at a time.
constexpr int kRowsPerPage = 15;

// Grid columns in their order; the hidden ones carry values the view reads.
enum PakColumn {
    colKw,
    colDatum,
    colPakIdNr,
    colArtNr,
    colArtBez,
    colMenge,
    colAllergen,
    colEinh,
    colMengeRoh,
    colMerkmal,
    colOhneKontrolle,
};

}  // namespace

// The order grid's model: the quantity with its unit, the no-control flag as a
// check box.
class TPakGridModel : public TvykMemTableModel {
public:
    using TvykMemTableModel::TvykMemTableModel;

    // The no-control column is reduced to a check box: the state comes from the field, and the
    // text is empty so that no word appears beside the box. Other roles and columns go to the base
    // class unless an alignment is set here.
    QVariant data(const QModelIndex& AIndex, int ARole) const override {
        if (AIndex.column() == colOhneKontrolle) {
            if (ARole == Qt::CheckStateRole) {
                const QVariant value = CellValue(AIndex.row(), FieldIndex(colOhneKontrolle));
                // A missing value shows as unchecked.
                return value.isValid() && value.toBool() ? Qt::Checked : Qt::Unchecked;
            }
            if (ARole == Qt::DisplayRole) {
                return {};
            }
        }
        if (ARole == Qt::TextAlignmentRole) {
            if (AIndex.column() == colPakIdNr) {
                return QVariant::fromValue<int>(Qt::AlignLeft | Qt::AlignVCenter);
            }
            if (AIndex.column() == colMerkmal || AIndex.column() == colOhneKontrolle) {
                return QVariant::fromValue<int>(Qt::AlignCenter);
            }
        }
        return TvykMemTableModel::data(AIndex, ARole);
    }

    // Puts the quantity's heading on the right, over its numbers.
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override {
        if (ARole == Qt::TextAlignmentRole && AOrientation == Qt::Horizontal &&
            ASection == colMenge) {
            return QVariant::fromValue<int>(Qt::AlignRight | Qt::AlignVCenter);
        }
        return TvykMemTableModel::headerData(ASection, AOrientation, ARole);
    }

protected:
    // Joins the quantity with the unit from the hidden unit column of the same row. With a German
    // locale 12.5 and "kg" become "12,500 kg". An invalid quantity takes the base class's way and
    // gets no unit.
    QString DisplayText(int ARow, int AColumn, const QVariant& AValue) const override {
        if (AColumn == colMenge && AValue.isValid()) {
            const QVariant unit = CellValue(ARow, FieldIndex(colEinh));
            return Locale().toString(AValue.toDouble(), 'f', 3) + QStringLiteral(" ") +
                   unit.toString();
        }
        return TvykMemTableModel::DisplayText(ARow, AColumn, AValue);
    }
};

// Builds grid and footer first, because the timer's work and the mode settings below need their
// actions and data source.
TProduktionenView::TProduktionenView(QWidget* AOwner, TKalvioModul* AWiegeModul,
                                     TViewStepMethod AOnPreview, TViewStepMethod AOnNext)
    : TCustomView(AOwner, AWiegeModul, std::move(AOnPreview), std::move(AOnNext)) {
    setObjectName(QStringLiteral("ProduktionenView"));
    BuildGrid();
    BuildFooter();

    Timer1 = new QTimer(this);
    // Without a configuration the interval is 0, which means no automatic refresh.
    const int seconds = Config() != nullptr ? Config()->AktualisierungsIntervall : 0;
    Timer1->setInterval(seconds * 1000);
    connect(Timer1, &QTimer::timeout, this, &TProduktionenView::Timer1Timer);
    // The test matters, because Qt fires a started timer with interval 0 on every pass of the
    // event loop.
    if (seconds > 0) {
        Timer1->start();  // an interval of 0 never fires
    }

    // With no configuration the view behaves as in control mode: there is no mode to switch to, so
    // the button is hidden. The two special functions belong to BigBag weighing alone.
    const TViewModus modus = Config() != nullptr ? Config()->ViewModus() : TViewModus::vmKontolle;
    actChangeMode->setVisible(modus != TViewModus::vmKontolle);
    actSonderfunctions1->setVisible(modus == TViewModus::vmBigBagWiegung);
    actSonderfunctions2->setVisible(modus == TViewModus::vmBigBagWiegung);
    actChangeMode->setText(ChangeModeCaption(modus));
}

TProduktionenView::~TProduktionenView() = default;

void TProduktionenView::BuildGrid() {
    dsoPak = new TvykDataSource(this);
    m_model = new TPakGridModel(this);
    // The quantity is listed twice: once for display with its unit, and once more as a hidden
    // column. The entries follow PakColumn one by one.
    m_model->SetColumns({
        {QStringLiteral("kw"), QStringLiteral("KW"), {}},
        {PakColumns::pak_datum, QStringLiteral("Datum"), {}},
        {PakColumns::pak_idnr, QStringLiteral("Pa-ID"), {}},
        {PakColumns::pak_artnr, QStringLiteral("Artikel-Nr"), {}},
        {PakColumns::artbez, QStringLiteral("Artikelbezeichnung"), {}},
        {PakColumns::pak_menge, QStringLiteral("Menge"), {}},
        {PakColumns::allergen, QStringLiteral("Allergen"), {}},
        {PakColumns::art_einh, QStringLiteral("Einh"), {}},
        {PakColumns::pak_menge, QStringLiteral("Menge"), {}},
        {PakColumns::artmerkmal, QStringLiteral("Merkm."), {}},
        {PakColumns::pr__wt_ok, QStringLiteral("kk"), {}},
    });
    m_model->SetDataSource(dsoPak);

    grPak = new QTableView(pnlWorkspace);
    grPak->setObjectName(QStringLiteral("grPak"));
    grPak->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grPak->setSelectionBehavior(QAbstractItemView::SelectRows);
    grPak->setSelectionMode(QAbstractItemView::SingleSelection);
    grPak->setSortingEnabled(false);
    grPak->setShowGrid(false);
    grPak->setAlternatingRowColors(true);
    QPalette rows = grPak->palette();
    rows.setColor(QPalette::AlternateBase, palette().color(QPalette::Button));
    grPak->setPalette(rows);
    grPak->setStyleSheet(QStringLiteral("QTableView::item { border-bottom: 1px solid #c0c0c0; }"));
    grPak->verticalHeader()->hide();
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(14);
    grPak->setFont(font);
    new TvykGridCursorLink(*grPak, *m_model);
    // Hidden columns stay in the model, so DisplayText can still read the unit.
    for (int column : {colKw, colAllergen, colEinh, colMengeRoh}) {
        grPak->setColumnHidden(column, true);
    }
    QHeaderView* header = grPak->horizontalHeader();
    // Fixes all columns at once, so the exception for the description has to come after it.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionResizeMode(colArtBez, QHeaderView::Stretch);
    grPak->setColumnWidth(colDatum, 130);
    grPak->setColumnWidth(colPakIdNr, 110);
    grPak->setColumnWidth(colArtNr, 150);
    grPak->setColumnWidth(colMenge, 170);
    grPak->setColumnWidth(colMerkmal, 90);
    grPak->setColumnWidth(colOhneKontrolle, 50);
    // Goes through the action, and a disabled action ignores the trigger: a double click cannot
    // open an order while the next button is locked.
    connect(grPak, &QAbstractItemView::doubleClicked, this, [this] { actNext->trigger(); });

    auto* layout = new QVBoxLayout(pnlWorkspace);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grPak);
}

void TProduktionenView::BuildFooter() {
    // Each action is also entered in the view's action list, with this view as its owner.
    auto action = [this](const QString& AText) {
        auto* result = new TvykAction(AText, this);
        alMain->AddAction(result);
        return result;
    };
    actClose = action(QStringLiteral("Beenden"));
    actPaAuf = action(QString());
    actPaAb = action(QString());
    actPaAuf10 = action(QString());
    actPaAb10 = action(QString());
    actChangeMode = action(QString());
    actSonderfunctions1 = action(QStringLiteral("Manuell\r\nabfüllen"));
    actSonderfunctions2 = action(QStringLiteral("Leerfahren"));
    actPaAuf->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    actPaAb->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    actPaAuf10->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    actPaAb10->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));

    connect(actClose, &QAction::triggered, this, [this] {
        // A save with unknown outcome is announced before the window closes, because afterwards
        // there is no place left to show it. Closing goes ahead all the same.
        if (WiegeModul()->SpeicherungUngewiss()) {
            // The working notes keep it; the operator should know it is not settled.
            ShowMessagePanel(QStringLiteral("Es ist noch offen, ob die Wiegung (%1) gespeichert "
                                            "wurde. Das wird beim nächsten Start geprüft, bevor "
                                            "etwas gespeichert wird.")
                                 .arg(WiegeModul()->OffeneSpeicherungBeschreibung()),
                             true, TMeldungsArt::maInfo);
        }
        if (QWidget* mainWindow = window()) {
            mainWindow->close();  // ends the program
        }
    });
    connect(actPaAuf, &QAction::triggered, this, [this] { MoveRows(-1); });
    connect(actPaAb, &QAction::triggered, this, [this] { MoveRows(1); });
    connect(actPaAuf10, &QAction::triggered, this, [this] { MoveRows(-kRowsPerPage); });
    connect(actPaAb10, &QAction::triggered, this, [this] { MoveRows(kRowsPerPage); });
    connect(actChangeMode, &QAction::triggered, this, [this] { actChangeModeExecute(); });
    connect(actSonderfunctions1, &QAction::triggered, this,
            [this] { SonderfunktionExecute(TvykBigBagModus::bbmManuelAbfuellen); });
    connect(actSonderfunctions2, &QAction::triggered, this,
            [this] { SonderfunktionExecute(TvykBigBagModus::bbmLeerfahren); });

    // Eight shares that add up to 100. The columns count from 0, so btnNext in column 7 is the
    // last one.
    SetFooterColumns({12, 16, 15, 15, 15, 7, 8, 12});
    gpFooter->addWidget(btnNext, 0, 7);
    AddFooterButton(actClose, 1);
    AddFooterButtonPair(actPaAuf, actPaAb, 2);
    AddFooterButtonPair(actPaAuf10, actPaAb10, 3);
    AddFooterButton(actChangeMode, 4);
    AddFooterButton(actSonderfunctions1, 5);
    AddFooterButton(actSonderfunctions2, 6);
}

void TProduktionenView::DataSourceConnect() {
    TCustomView::DataSourceConnect();
    // Leaves the data source as it is when there is no order list yet; LoadInternal makes up for
    // it at the next load.
    if (WiegeModul() != nullptr && WiegeModul()->PaKopfListe() != nullptr) {
        dsoPak->SetDataSet(WiegeModul()->PaKopfListe()->dsPak());
    }
}

void TProduktionenView::DataSourceDisconnect() {
    TCustomView::DataSourceDisconnect();
    dsoPak->SetDataSet(nullptr);
}

// Starts the refresh again after a visit to another step, if one is configured.
void TProduktionenView::ViewActivate() {
    TCustomView::ViewActivate();
    m_active = true;
    if (Timer1->interval() > 0) {
        Timer1->start();
    }
    // Both were disabled when a special function or the mode switch led out of this view, so
    // coming back has to release them.
    actSonderfunctions1->setEnabled(true);
    actSonderfunctions2->setEnabled(true);
}

void TProduktionenView::ViewDeactivate() {
    TCustomView::ViewDeactivate();
    // Passed to the refresh rules in Timer1Timer, besides the timer being stopped.
    m_active = false;
    Timer1->stop();
}

bool TProduktionenView::LoadInternal() {
    const bool result = TCustomView::LoadInternal();
    if (WiegeModul() != nullptr && WiegeModul()->PaKopfListe() != nullptr) {
        TvykMemTable* table = WiegeModul()->PaKopfListe()->dsPak();
        // Bound again only when the table is a different one, so an ordinary reload leaves the
        // binding alone.
        if (dsoPak->DataSet() != table) {
            dsoPak->SetDataSet(table);
        }
    }
    // Runs whatever the base class returned, so the next button matches the rows now shown.
    EnableNextByData();
    pnlKopf->hide();
    pnlPos->hide();
    return result;
}

// An absent, closed or empty table leaves nothing to open.
void TProduktionenView::EnableNextByData() {
    const TvykMemTable* table = dsoPak->DataSet();
    actNext->setEnabled(table != nullptr && table->Active() && !table->IsEmpty());
}

// Returns the number of the selected order once the list itself agrees on it, and 0 for no
// selection or no agreement. Callers can then trust that row and list mean the same order.
int TProduktionenView::TakeSelectedOrder() {
    TvykMemTable* table = dsoPak->DataSet();
    TvykPaKopfListe* liste = WiegeModul() != nullptr ? WiegeModul()->PaKopfListe() : nullptr;
    // Record numbers start at 1; anything lower means that no row is selected.
    if (table == nullptr || liste == nullptr || !table->Active() || table->RecNo() < 1) {
        return 0;
    }
    const int rowOrder = table->CurrentRecord().Value(PakColumns::pak_idnr).toInt();
    if (rowOrder != 0 && liste->PakIdNr() != rowOrder) {
        // Right after a load no order is current: the list takes the row it
        // shows selected, through its own scroll handler.
        const int recNo = table->RecNo();
        // Setting the number the cursor already has would be no move, so it goes to the first row
        // and back.
        table->First();
        table->SetRecNo(recNo);
    }
    // Compared again after the move; if the list did not take the row over, the caller gets 0
    // instead of the wrong order.
    return liste->PakIdNr() == rowOrder ? rowOrder : 0;
}

// Each failure ends in a message and leaves the operator in the order list; the step changes only
// when all data for the next view has been loaded.
void TProduktionenView::actNextExecute() {
    TBusyScope busy;
    TvykMemTable* table = dsoPak->DataSet();
    TvykPaKopfListe* liste = WiegeModul() != nullptr ? WiegeModul()->PaKopfListe() : nullptr;
    if (table == nullptr || liste == nullptr) {
        return;
    }
    // Read for the trace only, before the selection is settled, so the entry shows both numbers as
    // they were found.
    const QVariant rowId = table->Active() && table->RecNo() > 0
                               ? table->CurrentRecord().Value(PakColumns::pak_idnr)
                               : QVariant();
    Pesora().EnterMethod(QStringLiteral("TfraPpsKopfListView.actNextExecute dsPak: ") +
                         rowId.toString() + QStringLiteral(" PakIdnr: ") +
                         QString::number(liste->PakIdNr()));
    const int pakIdNr = TakeSelectedOrder();
    if (pakIdNr == 0) {
        ShowMessagePanel(QStringLiteral("Bitte einen Produktionsauftrag auswählen."), true);
        return;
    }
    // Taken after TakeSelectedOrder, which may have moved the cursor.
    const TvykRecordRef row = table->CurrentRecord();
    TArticleFlags flags;
    // The flags are copied out before any message appears, so the warnings do not depend on the
    // row while the operator reads them.
    flags.Bio = row.Value(PakColumns::art__bio).toBool();
    flags.Ogt = row.Value(PakColumns::art__ogt).toBool();
    flags.Haram = row.Value(PakColumns::art__haram).toBool();
    flags.Halal = row.Value(PakColumns::art__halal).toBool();
    flags.Futtermittel = row.Value(PakColumns::art__futtermittel).toBool();
    flags.ArtStatus = row.Value(PakColumns::art_status).toString();
    for (const QString& warning : ArticleWarnings(flags)) {
        ShowMessagePanel(warning, true);
    }
    if (liste->PakIdNr() != pakIdNr) {
        return;  // the list changed while the warnings stood (the window closes)
    }
    const TViewModus modus = Config()->ViewModus();
    TvykPaPosListe& pos = *WiegeModul()->PaPosListe();
    // The mode goes into the load, so the positions fit the kind of weighing that follows.
    if (!pos.Load(pakIdNr, modus)) {
        ShowMessagePanel(LadeFehlerText(QStringLiteral("Die Positionen des Auftrags"), pos), true);
        return;
    }
    // Control mode needs the single weighings as well as the positions, and a failure of either
    // stops here.
    if (modus == TViewModus::vmKontolle) {
        TvykPaPosDetailListe& details = *WiegeModul()->PaPosDetailListe();
        if (!details.Load(pakIdNr)) {
            ShowMessagePanel(LadeFehlerText(QStringLiteral("Die Wiegungen des Auftrags"), details),
                             true);
            return;
        }
    }
    // The BigBag view reads its sub-mode when it is shown.
    if (modus == TViewModus::vmBigBagWiegung) {
        WiegeModul()->SetBigBagModus(TvykBigBagModus::bbmWiegung);
    }
    TCustomView::actNextExecute();
}

// In this first step going back serves as a reload: the timer and the B/C switch call it to fetch
// the list again.
void TProduktionenView::actPrevExecute() {
    TBusyScope busy;
    actNext->setEnabled(false);
    Pesora().EnterMethod(QStringLiteral("TfraPpsKopfListView.actPrevExecute"));
    TCustomView::actPrevExecute();
    // Undoes the lock set above, but only if there are rows to open.
    EnableNextByData();
}

// Switches between B and C weighing and reloads the orders. In BigBag mode the same button opens
// the silo occupancy instead and does not touch the view mode.
void TProduktionenView::actChangeModeExecute() {
    TBusyScope busy;
    for (TvykAction* action : {actChangeMode, actNext, actSonderfunctions1, actSonderfunctions2}) {
        action->setEnabled(false);
    }
    TConfig& config = WiegeModul()->Config();
    switch (config.ViewModus()) {
        case TViewModus::vmBWiegung:
            // Written before actPrevExecute, so that the reload runs under the new mode.
            config.SetViewModus(TViewModus::vmCWiegung);
            actChangeMode->setText(ChangeModeCaption(TViewModus::vmCWiegung));
            actPrevExecute();
            break;
        case TViewModus::vmCWiegung:
            config.SetViewModus(TViewModus::vmBWiegung);
            actChangeMode->setText(ChangeModeCaption(TViewModus::vmBWiegung));
            actPrevExecute();
            break;
        case TViewModus::vmBigBagWiegung:
            WiegeModul()->SetBigBagModus(TvykBigBagModus::bbmSiloBelegung);
            // After a failed load the message has been shown and the view stays in this step.
            if (!LadeLagerbestaende()) {
                break;
            }
            actNext->setEnabled(true);
            // Calls the base class directly: the silo occupancy needs no order, so the selection
            // and the article warnings of this class are passed over.
            TCustomView::actNextExecute();
            break;
        case TViewModus::vmKontolle:
            break;
    }
    actChangeMode->setEnabled(true);
}

// Opens the BigBag view in the given sub-mode without an order. The sub-mode is set before the
// step changes, because that view reads it when it is shown.
void TProduktionenView::SonderfunktionExecute(TvykBigBagModus AModus) {
    TBusyScope busy;
    for (TvykAction* action : {actSonderfunctions1, actSonderfunctions2, actChangeMode, actNext}) {
        action->setEnabled(false);
    }
    if (Config()->ViewModus() == TViewModus::vmBigBagWiegung) {
        WiegeModul()->SetBigBagModus(AModus);
        if (LadeLagerbestaende()) {
            TCustomView::actNextExecute();
        }
    }
    // The next button is missing from this list on purpose of its own rule: EnableNextByData sets
    // it by the rows at the next load.
    for (TvykAction* action : {actSonderfunctions1, actSonderfunctions2, actChangeMode}) {
        action->setEnabled(true);
    }
}

// Loads the stock for the configured issue location. A failure is shown here, so callers only have
// to stay where they are.
bool TProduktionenView::LadeLagerbestaende() {
    TvykLagerbestaende& bestand = *WiegeModul()->Lagerbestaende();
    if (bestand.Load(Config()->LoIdNrAbgang)) {
        return true;
    }
    ShowMessagePanel(LadeFehlerText(QStringLiteral("Die Lagerbestände"), bestand), true);
    return false;
}

void TProduktionenView::MoveRows(int ADelta) {
    TvykMemTable* table = dsoPak->DataSet();
    if (table == nullptr || !table->Active() || table->IsEmpty()) {
        return;
    }
    // Moves past either end stop at the first or last row: with 20 rows, 12 plus 15 gives 20, and
    // 3 minus 15 gives 1. The empty table has to be ruled out above, because std::clamp needs an
    // upper limit not below the lower one.
    table->SetRecNo(std::clamp(table->RecNo() + ADelta, 1, table->RecordCount()));
}

// Reloads the orders unless the refresh rules forbid it, for instance while another window is
// waiting for an answer.
void TProduktionenView::Timer1Timer() {
    TRefreshState state;
    state.ViewActive = m_active;
    state.Loading = Loading();
    state.AnyViewBusy = TCustomView::AnyViewBusy();
    state.ModalWindowOpen = QApplication::activeModalWidget() != nullptr;
    if (!RefreshMayRun(state)) {
        return;
    }
    TBusyScope busy;
    TvykMemTable* table = dsoPak->DataSet();
    // The row is remembered by its identifier, not by its number, since new or finished orders
    // shift the numbers.
    const QString guid = table != nullptr && table->Active() && table->RecNo() > 0
                             ? table->CurrentRecord().Value(PakColumns::vykguid).toString()
                             : QString();
    actPrevExecute();
    // Fetched again, because the reload may have bound a different table.
    table = dsoPak->DataSet();
    if (!guid.isEmpty() && table != nullptr && table->Active()) {
        table->Locate(PakColumns::vykguid, {guid});
    }
    ShowNotes();
}

void TProduktionenView::ShowNotes() {
    // Nothing is taken while the view is hidden, so the notes are still there when it can show
    // them.
    if (!isVisible()) {
        return;
    }
    // One panel for all of them, so that no warning hides another; each is
    // said once and then cleared.
    QStringList texte;
    // Taking the notes also removes them, so everything collected here has to reach the panel
    // below.
    if (std::optional<QString> bigBag = TakeBigBagNote()) {
        texte << *bigBag;
    }
    texte << TakeAufgegebenNotes();
    if (!texte.isEmpty()) {
        ShowMessagePanel(texte.join(QStringLiteral("\r\n\r\n")), true);
    }
}

std::optional<QString> TProduktionenView::TakeBigBagNote() {
    // In other modes the note is not touched and waits until BigBag weighing is active.
    if (Config()->ViewModus() != TViewModus::vmBigBagWiegung) {
        return std::nullopt;
    }
    return NimmBigBagNotiz(WiegeModul()->MerkInfos());
}

QStringList TProduktionenView::TakeAufgegebenNotes() {
    // In every view mode: what the operator gave up may have been booked.
    TMerkInfos& notes = WiegeModul()->MerkInfos();
    // Copied before the store is cleared; the returned texts are then the last copy. With nothing
    // noted the store is not written to.
    const QStringList texte = notes.ReadAufgegebene();
    if (!texte.isEmpty()) {
        notes.ClearAufgegebene();
    }
    return texte;
}
