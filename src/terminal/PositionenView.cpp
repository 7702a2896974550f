/*
 * Lets the operator pick a recipe position by scanning a goods-receipt reference and leads on to
 * the scale view. DoBarcode drives a scan: PruefeReferenz loads the batch, finds its position and
 * returns the values it judged, then SperrenUndWiegen locks that position, shows the warnings and
 * moves on. Both work on the cursor of the shared position list, so the refresh timer stands still
 * until the scan is answered. Timer ticks and B/C switches go through ReloadPositions, while
 * LoadInternal filters the rows into open or weighed ones and binds them to the grid. B/C mode and
 * active scale live in the shared configuration.
 */
#include "terminal/PositionenView.h"

#include "controls/ActionList.h"
#include "controls/Button.h"
#include "controls/GridCursorLink.h"
#include "core/BatchStock.h"
#include "core/Config.h"
#include "core/DatasetColumns.h"
#include "core/KalvioModul.h"
#include "core/LbsListe.h"
#include "core/PaKopfListe.h"
#include "core/PaPosListe.h"
#include "core/RowFilter.h"
#include "core/ScanRules.h"
#include "foundation/Trace.h"
#include "platform/memtable/MemTable.h"
#include "terminal/InputForm.h"
#include "terminal/PapGridModel.h"

#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const TvykTraceChannel& Pesora() {
    return TvykTrace::Channel(QStringLiteral("Pesora"));
}

QString GroupCaption(TvykPosAnzeigeModus AMode) {
    return AMode == TvykPosAnzeigeModus::pamOffen ? QStringLiteral("Position noch offen")
                                                  : QStringLiteral("Positionen bereits gewogen");
}

// A lock on a position for this station, released when it goes out of scope
// unless it was handed on to the scale view.
class TPositionsSperre {
public:
    // Takes no lock yet; that is left to Take. The position list is held by reference and must
    // outlive the guard.
    TPositionsSperre(TvykPaPosListe& APos, int APakIdNr, int APapIdNr)
        : m_pos(APos), m_pakIdNr(APakIdNr), m_papIdNr(APapIdNr) {}
    // Runs on every way out of the scope, early returns included. A refused Take leaves nothing to
    // release here, so a position held elsewhere is not unlocked by mistake. The text the call
    // fills in is dropped.
    ~TPositionsSperre() {
        if (m_held) {
            QString text;
            m_pos.LockUnlockPosition(m_pakIdNr, m_papIdNr, 0, false, text);
        }
    }
    // A copy would release the same lock a second time.
    TPositionsSperre(const TPositionsSperre&) = delete;
    TPositionsSperre& operator=(const TPositionsSperre&) = delete;

    // True when taken; AMeldung the refusal otherwise.
    bool Take(int ADezimalstellen, QString& AMeldung) {
        // The result is stored before it is returned: after a refusal m_held is false and the
        // destructor has nothing to undo.
        m_held = m_pos.LockUnlockPosition(m_pakIdNr, m_papIdNr, ADezimalstellen, true, AMeldung);
        return m_held;
    }
    // The scale view releases it when it is left.
    void HandOn() { m_held = false; }

private:
    TvykPaPosListe& m_pos;
    // Both numbers are copies from the time of construction, so the release names the locked
    // position even after actPrevExecute has cleared the list's position data.
    int m_pakIdNr;
    int m_papIdNr;
    bool m_held = false;
};

}  // namespace

// Builds the grid, the line that names the scale and the footer, and wires the actions. The timer
// gets its interval but is not started yet; ViewActivate does that.
TPositionenView::TPositionenView(QWidget* AOwner, TKalvioModul* AWiegeModul,
                                 TViewStepMethod AOnPreview, TViewStepMethod AOnNext)
    : TCustomBarcodeView(AOwner, AWiegeModul, std::move(AOnPreview), std::move(AOnNext)) {
    setObjectName(QStringLiteral("PositionenView"));
    auto* workspace = new QVBoxLayout(pnlWorkspace);
    workspace->setContentsMargins(0, 0, 0, 0);
    gbData = new QGroupBox(GroupCaption(FMode), pnlWorkspace);
    gbData->setObjectName(QStringLiteral("gbData"));
    auto* dataLayout = new QVBoxLayout(gbData);
    grPap = new QTableView(gbData);
    grPap->setObjectName(QStringLiteral("grPap"));
    grPap->setSelectionBehavior(QAbstractItemView::SelectRows);
    grPap->setSelectionMode(QAbstractItemView::SingleSelection);
    grPap->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Keeps a tap on a row from moving the keyboard focus into the grid.
    grPap->setFocusPolicy(Qt::NoFocus);
    grPap->verticalHeader()->hide();
    m_model = new TPapGridModel(this);
    grPap->setModel(m_model);
    StyleGrid();
    new TvykGridCursorLink(*grPap, *m_model);  // child of the grid
    dataLayout->addWidget(grPap);
    workspace->addWidget(gbData, 1);
    pnlInfo = new QWidget(pnlWorkspace);
    auto* info = new QHBoxLayout(pnlInfo);
    lblActiveWaage = new QLabel(pnlInfo);
    lblActiveWaage->setObjectName(QStringLiteral("lblActiveWaage"));
    info->addWidget(lblActiveWaage);
    workspace->addWidget(pnlInfo);

    actPapAuf = new TvykAction(QStringLiteral("▲"), this);
    actPapAb = new TvykAction(QStringLiteral("▼"), this);
    actPrintLastWiegung = new TvykAction(QStringLiteral("Letzte Wiegung drucken"), this);
    actChangeView = new TvykAction(QStringLiteral("Ansicht umschalten"), this);
    actChangeWaage = new TvykAction(QString(), this);
    actChangeMode = new TvykAction(QString(), this);
    for (TvykAction* action :
         {actPapAuf, actPapAb, actPrintLastWiegung, actChangeView, actChangeWaage, actChangeMode}) {
        alMain->AddAction(action);
    }
    // Looked up at each press instead of once: an arrow does nothing while there is no module, no
    // list or no open table.
    auto dataset = [this]() -> TvykMemTable* {
        TvykPaPosListe* pos = WiegeModul() != nullptr ? WiegeModul()->PaPosListe() : nullptr;
        return pos != nullptr && pos->dsPap() != nullptr && pos->dsPap()->Active() ? pos->dsPap()
                                                                                   : nullptr;
    };
    connect(actPapAuf, &QAction::triggered, this, [dataset] {
        if (TvykMemTable* table = dataset()) {
            table->Prior();
        }
    });
    connect(actPapAb, &QAction::triggered, this, [dataset] {
        if (TvykMemTable* table = dataset()) {
            table->Next();
        }
    });
    connect(actPrintLastWiegung, &QAction::triggered, this,
            [this] { actPrintLastWiegungExecute(); });
    connect(actChangeView, &QAction::triggered, this, [this] { actChangeViewExecute(); });
    connect(actChangeWaage, &QAction::triggered, this, [this] { actChangeWaageExecute(); });
    connect(actChangeMode, &QAction::triggered, this, [this] { actChangeModeExecute(); });

    auto* arrows = new QWidget(gpFooterWidget);
    auto* arrowLayout = new QVBoxLayout(arrows);
    arrowLayout->setContentsMargins(0, 0, 0, 0);
    arrowLayout->setSpacing(4);
    // The two arrows are stacked in a widget of their own, which then fills a single footer
    // column.
    for (TvykAction* action : {actPapAuf, actPapAb}) {
        auto* button = new TvykcxButton(arrows);
        button->setFocusPolicy(Qt::NoFocus);
        // Half the footer's height each: big enough for a finger.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        QFont arrowFont = button->font();
        arrowFont.setPixelSize(24);
        button->setFont(arrowFont);
        button->setText(action->text());
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        arrowLayout->addWidget(button);
    }
    gpFooter->addWidget(arrows, 0, 2);
    AddFooterButton(actPrintLastWiegung, 3);
    AddFooterButton(actChangeView, 4);
    AddFooterButton(actChangeWaage, 5);
    // The mode switch takes the place of "Weiter": step 2 follows only a scan.
    gpFooter->removeWidget(btnNext);
    btnNext->hide();
    // Hiding the action does not close the way forward: SperrenUndWiegen calls actNextExecute
    // directly.
    actNext->setVisible(false);
    AddFooterButton(actChangeMode, 6);

    const TConfig* config = Config();
    // The setting is in seconds and the timer counts milliseconds, so 60 becomes 60000. Without a
    // configuration the interval is two minutes.
    Timer1.setInterval((config != nullptr ? config->AktualisierungsIntervall : 120) * 1000);
    connect(&Timer1, &QTimer::timeout, this, &TPositionenView::Timer1Timer);
}

TPositionenView::~TPositionenView() = default;

void TPositionenView::StyleGrid() {
    // As the order list: the same font and rows, the description takes the rest.
    grPap->setShowGrid(false);
    grPap->setAlternatingRowColors(true);
    QPalette rows = grPap->palette();
    rows.setColor(QPalette::AlternateBase, palette().color(QPalette::Button));
    grPap->setPalette(rows);
    grPap->setStyleSheet(QStringLiteral("QTableView::item { border-bottom: 1px solid #c0c0c0; }"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(14);
    grPap->setFont(font);
    QHeaderView* header = grPap->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    constexpr int kArtBez = 2;
    // Must follow the call above, which fixes all sections at once; in the other order the stretch
    // would be lost.
    header->setSectionResizeMode(kArtBez, QHeaderView::Stretch);
    // Pos, Artikel-Nr, -, LP-Kz, Menge, Abgewogen, Verbleibend, Merkm.
    const int widths[] = {60, 110, 0, 110, 140, 140, 140, 80};
    // The description's width in the table is a placeholder and is skipped. The seven other
    // columns add up to 780 pixels, and the stretched one gets what the grid has left.
    for (int column = 0; column < 8; ++column) {
        if (column != kArtBez) {
            grPap->setColumnWidth(column, widths[column]);
        }
    }
}

// Binds the table as it stands; the filter for open or weighed rows is set in LoadInternal.
void TPositionenView::DataSourceConnect() {
    if (WiegeModul() != nullptr && WiegeModul()->PaPosListe() != nullptr) {
        m_model->SetDataSet(WiegeModul()->PaPosListe()->dsPap());
    }
}

void TPositionenView::DataSourceDisconnect() {
    // LoadInternal needs an unbound model before it filters and binds again.
    m_model->SetDataSet(nullptr);
}

// Puts the view back to the open positions and, with two scales, chooses the scale by the order's
// quantity. A choice made by hand during an earlier visit is therefore replaced.
void TPositionenView::ViewActivate() {
    TCustomBarcodeView::ViewActivate();
    m_active = true;
    // Written directly, because SetMode would start a load whenever the mode differs.
    FMode = TvykPosAnzeigeModus::pamOffen;
    TConfig* config = WiegeModul() != nullptr ? &WiegeModul()->Config() : nullptr;
    if (config != nullptr) {
        actChangeWaage->setText(config->DeviceDescription1);
        lblActiveWaage->setText(QStringLiteral("Waage aktiv: ") + config->DeviceDescription1);
        // With a single scale there is nothing to switch: the button is hidden and DeviceNrActive
        // keeps its value.
        if (config->DeviceCount() < 2) {
            actChangeWaage->setVisible(false);
        } else {
            actChangeWaage->setVisible(true);
            const TvykMemTable* pak = WiegeModul()->PaKopfListe() != nullptr
                                          ? WiegeModul()->PaKopfListe()->dsPak()
                                          : nullptr;
            // A missing, closed or empty order table counts as quantity 0.
            const double pakMenge =
                pak != nullptr && pak->Active() && !pak->IsEmpty()
                    ? pak->CurrentRecord().Value(PakColumns::pak_menge).toDouble()
                    : 0.0;
            // Small orders go to scale 2. With a limit of 5, a quantity of 3 picks scale 2, while
            // exactly 5 picks scale 1. The button carries the name of the scale a press would
            // switch to and the label the one in use; actChangeWaageExecute relies on this
            // pairing.
            if (pakMenge < config->Device2AutoUnderWeight) {
                config->DeviceNrActive = 2;
                actChangeWaage->setText(config->DeviceDescription1);
                lblActiveWaage->setText(QStringLiteral("Waage aktiv: ") +
                                        config->DeviceDescription2);
            } else {
                config->DeviceNrActive = 1;
                actChangeWaage->setText(config->DeviceDescription2);
                lblActiveWaage->setText(QStringLiteral("Waage aktiv: ") +
                                        config->DeviceDescription1);
            }
        }
    }
    Timer1.start();
}

void TPositionenView::ViewDeactivate() {
    TCustomBarcodeView::ViewDeactivate();
    // The guard in DoBarcode reads this flag on its way out, so a scan that has left this view
    // does not start the timer again.
    m_active = false;
    Timer1.stop();
}

bool TPositionenView::LoadInternal() {
    TvykTraceScope trace(Pesora(), QStringLiteral("TPositionenView.LoadInternal"));
    // With the model still bound the load counts as not done: filter and binding are skipped and
    // false is returned. Callers that want a new filter must unbind first.
    const bool result = TCustomBarcodeView::LoadInternal() && !m_model->IsBound();
    UpdateModeAction();
    // No painting while the rows are filtered and bound anew. It has to be switched on again
    // whatever the result, or the grid would stay frozen.
    grPap->setUpdatesEnabled(false);
    TvykPaPosListe* pos = WiegeModul() != nullptr ? WiegeModul()->PaPosListe() : nullptr;
    if (result && pos != nullptr && pos->dsPap() != nullptr) {
        // Status 0 and 1 count as open and 2 as weighed; a status above 2 would show up in neither
        // list.
        const TvykRowFilter filter =
            FMode == TvykPosAnzeigeModus::pamOffen
                ? TvykRowFilter::IntegerBelow(PapColumns::pap__ws_status, 2)
                : TvykRowFilter::IntegerEquals(PapColumns::pap__ws_status, 2);
        // Filtering comes before binding, so the model does not get to see the unfiltered rows
        // first.
        filter.ApplyTo(*pos->dsPap());
        gbData->setTitle(GroupCaption(FMode));
        m_model->SetDataSet(pos->dsPap());
    }
    pnlPos->hide();
    grPap->setUpdatesEnabled(true);
    return result;
}

// Sets caption and state of the B/C switch from the order row under the cursor. In a mode other
// than B or C both stay as they are.
void TPositionenView::UpdateModeAction() {
    const TvykPaKopfListe* kopf = WiegeModul() != nullptr ? WiegeModul()->PaKopfListe() : nullptr;
    const TvykMemTable* pak = kopf != nullptr ? kopf->dsPak() : nullptr;
    // Without a current order row the value is 0, which disables the switch below.
    auto field = [pak](const char* AName) {
        return pak != nullptr && pak->Active() && !pak->IsEmpty()
                   ? pak->CurrentRecord().Value(QString::fromLatin1(AName)).toInt()
                   : 0;
    };
    if (Config() == nullptr) {
        return;
    }
    // The caption names the mode a press leads to, not the one in use. In B mode the button works
    // only if the order's wiegung_c is above 0, in C mode only if wiegung_b is.
    if (Config()->ViewModus() == TViewModus::vmBWiegung) {
        actChangeMode->setText(QStringLiteral("C-Wiegung"));
        actChangeMode->setEnabled(field("wiegung_c") > 0);
    } else if (Config()->ViewModus() == TViewModus::vmCWiegung) {
        actChangeMode->setText(QStringLiteral("B-Wiegung"));
        actChangeMode->setEnabled(field("wiegung_b") > 0);
    }
}

// Fetches the positions again for the current order and B/C mode, then rebuilds the view from
// them.
void TPositionenView::ReloadPositions() {
    TKalvioModul* modul = WiegeModul();
    if (modul == nullptr || modul->PaPosListe() == nullptr || modul->PaKopfListe() == nullptr) {
        return;
    }
    TvykPaPosListe& pos = *modul->PaPosListe();
    const bool geladen = pos.Load(modul->PaKopfListe()->PakIdNr(), modul->Config().ViewModus());
    // Runs after a failed load too, so that the grid does not go on showing rows the list has
    // dropped. The message follows once the view is up to date.
    LoadData();
    if (!geladen) {
        // The list is empty now: the operator must not take that for the order's state.
        ShowMessagePanel(LadeFehlerText(QStringLiteral("Die Positionen des Auftrags"), pos), true);
    }
}

// A skipped tick is not made up for; the next chance comes one interval later.
void TPositionenView::Timer1Timer() {
    // A refresh must not change the rows a scan or a waiting message works on.
    if (!m_active || ScanRunning() || AnyViewBusy() || Loading()) {
        return;
    }
    ReloadPositions();
}

void TPositionenView::actChangeModeExecute() {
    if (WiegeModul() == nullptr) {
        return;
    }
    // Blocks a second press while the positions are being reloaded.
    actChangeMode->setEnabled(false);
    TConfig& config = WiegeModul()->Config();
    if (config.ViewModus() == TViewModus::vmBWiegung) {
        // Must be written before the reload, because ReloadPositions passes the configuration's
        // mode to the load.
        config.SetViewModus(TViewModus::vmCWiegung);
        actChangeMode->setText(QStringLiteral("B-Wiegung"));
    } else if (config.ViewModus() == TViewModus::vmCWiegung) {
        config.SetViewModus(TViewModus::vmBWiegung);
        actChangeMode->setText(QStringLiteral("C-Wiegung"));
    }
    ReloadPositions();
    // Enabled first and judged afterwards: UpdateModeAction takes it back when the order has
    // nothing to weigh in the other mode.
    actChangeMode->setEnabled(true);
    UpdateModeAction();
}

void TPositionenView::actChangeViewExecute() {
    // The model is released first, since LoadInternal refuses to filter a bound one. The new mode
    // is always the opposite of the current one, so SetMode does reload.
    m_model->SetDataSet(nullptr);
    SetMode(FMode == TvykPosAnzeigeModus::pamOffen ? TvykPosAnzeigeModus::pamErledit
                                                   : TvykPosAnzeigeModus::pamOffen);
}

void TPositionenView::SetMode(TvykPosAnzeigeModus AValue) {
    TvykTraceScope trace(Pesora(), QStringLiteral("TPositionenView.SetMode"));
    // Setting the current mode again costs no load. The caller has to unbind the model beforehand,
    // as actChangeViewExecute does.
    if (AValue != FMode) {
        FMode = AValue;
        LoadData();
    }
}

void TPositionenView::actChangeWaageExecute() {
    if (WiegeModul() == nullptr) {
        return;
    }
    TConfig& config = WiegeModul()->Config();
    // Has to run before the button gets its new text: until then the caption is the name of the
    // scale being switched to. From scale 1 the label takes the name of scale 2, the button that
    // of scale 1, and DeviceNrActive becomes 2.
    lblActiveWaage->setText(QStringLiteral("Waage aktiv: ") + actChangeWaage->text());
    if (config.DeviceNrActive == 1) {
        actChangeWaage->setText(config.DeviceDescription1);
        // The number is all that changes here; DoBarcode reads it at the next scan to choose the
        // decimal places.
        config.DeviceNrActive = 2;
    } else {
        actChangeWaage->setText(config.DeviceDescription2);
        config.DeviceNrActive = 1;
    }
}

// Prints by the numbers the module remembers from the last weighing, so the row selected in the
// grid plays no part.
void TPositionenView::actPrintLastWiegungExecute() {
    if (WiegeModul() == nullptr) {
        return;
    }
    TBusyScope busy;
    const TvykFunctionResult printed =
        WiegeModul()->DruckWiegeEtikett(WiegeModul()->LastPakIdNr(), WiegeModul()->LastPapdIdNr());
    if (!printed.Success) {
        ShowMessagePanel(QStringLiteral("Etikett konnte nicht gedruckt werden!\r\n") + printed.Info,
                         true);
    }
}

// Supplies the dialog for entering a reference by hand instead of scanning it.
bool TPositionenView::DoInputEingabe(QString& ABarcode) {
    return TInputForm::ExecuteLagerreferenz(ABarcode);
}

void TPositionenView::actPrevExecute() {
    TvykTraceScope trace(Pesora(), QStringLiteral("TPositionenView.actPrevExecute"));
    if (WiegeModul() != nullptr && WiegeModul()->PaPosListe() != nullptr) {
        // The position data must not outlive the visit to this order, so it is cleared before the
        // step changes.
        WiegeModul()->PaPosListe()->ClearPosDaten();
    }
    TCustomBarcodeView::actPrevExecute();
}

// Gives 0 when there is no list or the order's row is not found. Callers compare with 2, so an
// unknown status counts as not yet weighed. The search leaves the order table's cursor on the row
// it found.
int TPositionenView::OrderWeighingStatus() {
    TKalvioModul* modul = WiegeModul();
    if (modul == nullptr || modul->PaKopfListe() == nullptr) {
        return 0;
    }
    // Read from the order's own row, wherever the cursor stands.
    TvykMemTable* pak = modul->PaKopfListe()->dsPak();
    const QString field = modul->Config().ViewModus() == TViewModus::vmCWiegung
                              ? PakColumns::status_wt_c
                              : PakColumns::status_wt_b;
    if (pak != nullptr && pak->Active() &&
        pak->Locate(PakColumns::pak_idnr, {modul->PaKopfListe()->PakIdNr()})) {
        return pak->CurrentRecord().Value(field).toInt();
    }
    return 0;
}

// Goes on to the scale only while the order still has something to weigh; from status 2 on it
// returns to the order list instead.
void TPositionenView::actNextExecute() {
    TvykTraceScope trace(Pesora(), QStringLiteral("TPositionenView.actNextExecute"));
    if (OrderWeighingStatus() < 2) {
        TCustomBarcodeView::actNextExecute();
    } else {
        actPrevExecute();
    }
}

void TPositionenView::DoBarcode(const QString& ABarcode) {
    TvykTraceScope trace(Pesora(), QStringLiteral("TPositionenView.DoBarcode"));
    TKalvioModul* modul = WiegeModul();
    if (modul == nullptr || modul->PaPosListe() == nullptr || modul->LbsListe() == nullptr ||
        modul->PaKopfListe() == nullptr) {
        return;
    }
    TBusyScope busy;
    // No refresh between the scan and its answer.
    Timer1.stop();
    // Runs on every return below, refusals included. The flag is checked because the scan may have
    // opened the scale view, and then the timer must stay off.
    const auto refreshAgain = qScopeGuard([this] {
        if (m_active) {
            Timer1.start();
        }
    });

    // Comes before the code is read, so even a scan that is refused as no reference has started
    // the scale.
    modul->StartWaage();
    const TBarcodeInfo code = ReadBarcode(ABarcode);
    if (code.Art != TBarcodeArt::baLagerzugang) {
        ShowMessagePanel(MsgKeineReferenz(ABarcode), true);
        return;
    }
    const TConfig& config = modul->Config();
    // Decimal places belong to the active scale; any number other than 1 or 2 falls back to three.
    const int dezimalstellen = config.DeviceNrActive == 1   ? config.DeviceDezimalstellen1
                               : config.DeviceNrActive == 2 ? config.DeviceDezimalstellen2
                                                            : 3;
    if (const std::optional<TGepruefterScan> scan =
            PruefeReferenz(ABarcode, code.Nummer, dezimalstellen)) {
        SperrenUndWiegen(*scan, dezimalstellen);
    }
}

// Expects DoBarcode to have checked the module and its lists; they are used here without a test.
// Each refusal is shown before an empty result goes back, so the caller has nothing to report.
std::optional<TPositionenView::TGepruefterScan> TPositionenView::PruefeReferenz(
    const QString& ABarcode, int ALzrIdNr, int ADezimalstellen) {
    TKalvioModul& modul = *WiegeModul();
    TvykPaPosListe& pos = *modul.PaPosListe();
    TvykLbsListe& lbs = *modul.LbsListe();

    // The outcome is kept aside, because a refusal by the scale check is reported ahead of a
    // failed load.
    const bool geladen = lbs.Load(ALzrIdNr, modul.Config().LoIdNrAbgang, 0, nullptr, false);
    const TvykFunctionResult waage = modul.CanGoToWaageView();
    if (!waage.Success) {
        ShowMessagePanel(waage.Info, true);
        return std::nullopt;
    }
    if (!geladen) {
        // A failed load is no "not found".
        ShowMessagePanel(
            LadeFehlerText(QStringLiteral("Die Lagerbestände der Referenz %1").arg(ALzrIdNr), lbs),
            true);
        return std::nullopt;
    }
    const int zeilen =
        lbs.dsLbs() != nullptr && lbs.dsLbs()->Active() ? lbs.dsLbs()->RecordCount() : 0;
    if (const std::optional<QString> refusal = CheckReferenzGefunden(
            {geladen, zeilen, lbs.MengeFV_B(), lbs.MengeFV_C()}, ABarcode, ALzrIdNr)) {
        ShowMessagePanel(*refusal, true);
        return std::nullopt;
    }

    // The oldest batch of the article as loaded: narrowing to the fixed place
    // leaves only the scanned batch, which can never be older than itself.
    TScanLage lage;
    // Both dates have to be read before AddFilter below narrows the rows.
    lage.ChargenDatumMin = lbs.ChargenDatumMin();
    lage.CharegeDatumMinLzr = lbs.CharegeDatumMinLzr();
    TGepruefterScan scan;
    scan.LzrIdNr = ALzrIdNr;
    // Moves the position list to the matching row; the values read from the list below and the
    // lock taken later depend on that cursor. If nothing matches, the scan goes on with its
    // defaults and CheckScan decides.
    const bool gefunden = pos.SucheArtikel(lbs.ArtikelNr(), ABarcode, ADezimalstellen);
    if (gefunden) {
        // The row SucheArtikel located; nothing reloads the list until the scan ends.
        const TvykRecordRef row = pos.dsPap()->CurrentRecord();
        scan.Allergen = row.Value(PapColumns::allergen).toString();
        scan.WsStatus = row.Value(PapColumns::pap__ws_status).toInt();
        scan.ArtBez = row.Value(PapColumns::artbez).toString();
        // A position without a fixed place, number 0, keeps the whole loaded stock.
        if (pos.LpIdNrFix() > 0) {
            lbs.AddFilter(
                TvykRowFilter::IntegerEquals(LbsColumns::lbe_lp_idnr, pos.LpIdNrFix())
                    .And(TvykRowFilter::IntegerEquals(LbsColumns::lbs_lzr_idnr, ALzrIdNr)));
        }
    }
    // Read after the filter, so that quantity, place and row count describe the fixed place alone
    // where there is one.
    const TChargenBestand bestand = LeseChargenBestand(lbs, pos);
    scan.MengeFV = bestand.MengeFV;
    scan.LbsLpKz = bestand.LpKz;

    // A row without a valid position number counts as not found, since there would be nothing to
    // lock.
    lage.PositionGefunden = gefunden && pos.PapIdNr() > 0;
    lage.LpIdNrFix = pos.LpIdNrFix();
    lage.PosLpKz = pos.LpKz();
    lage.ZeilenNachFilter = bestand.Zeilen;
    lage.LzrIdNr = ALzrIdNr;
    lage.LewDatum = bestand.LewDatum;
    lage.MengeFV = bestand.MengeFV;
    lage.LbsArtikelNr = lbs.ArtikelNr();
    if (const std::optional<QString> refusal = CheckScan(lage, QDate::currentDate())) {
        ShowMessagePanel(*refusal, true);
        return std::nullopt;
    }
    return scan;
}

// Locks first and talks afterwards: the warnings can stand for a while, and the position stays
// reserved meanwhile. Each early return below gives the lock back through the guard.
void TPositionenView::SperrenUndWiegen(const TGepruefterScan& AScan, int ADezimalstellen) {
    TKalvioModul& modul = *WiegeModul();
    TvykPaPosListe& pos = *modul.PaPosListe();
    TPositionsSperre sperre(pos, modul.PaKopfListe()->PakIdNr(), pos.PapIdNr());
    QString meldung;
    if (!sperre.Take(ADezimalstellen, meldung)) {
        // The refusal may come without a reason; a general sentence then stands in, so the panel
        // is not blank.
        ShowMessagePanel(meldung.isEmpty()
                             ? QStringLiteral("Die Position konnte nicht gesperrt werden!")
                             : meldung,
                         true);
        return;
    }
    if (const std::optional<QString> warnung = AllergenWarnung(AScan.Allergen)) {
        ShowMessagePanel(*warnung, true);
    }
    // Compares what the position still needs with the scanned batch's quantity and with the total
    // stock. Like the allergen note this only informs and does not stop the weighing.
    if (const std::optional<QString> warnung =
            MengenWarnung({pos.MengeOffen(), AScan.MengeFV, modul.LbsListe()->MengeFV_LzrGesamt(),
                           AScan.LbsLpKz, AScan.LzrIdNr})) {
        ShowMessagePanel(*warnung, true);
    }
    if (!isVisible()) {
        return;  // the window closed during a message: the lock is released
    }
    // Same border as in the filter of LoadInternal: status 2 is weighed. The value comes from the
    // checks, not from the row, which may have changed while the warnings stood.
    if (AScan.WsStatus > 1) {
        ShowMessagePanel(MsgBereitsGewogen(AScan.ArtBez), false);
        return;  // nothing to weigh: the lock is released
    }
    // The scale view takes the lock over and releases it when it is left; an
    // order that is already weighed goes back to the order list unlocked.
    if (OrderWeighingStatus() < 2) {
        sperre.HandOn();
    }
    actNextExecute();
}
