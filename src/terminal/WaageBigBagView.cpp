/*
 * Builds and runs the operator's screen for the BigBag weighing line: a panel with one column per
 * place, a grid that shows either the order positions or the stock, a weighing panel and the
 * footer actions. The state flows one way: notices from the weighing component refresh the labels,
 * a snapshot of the line goes to BigBagKnoepfe, and its answer sets captions, enabling and
 * visibility. The mode held by the weighing module decides what a place button does and which
 * model the grid carries. When places are assigned, a button press picks the place, two scans
 * supply storage place and goods reference, and only a pair that passes all checks reaches the
 * PLC. The component's handlers are registered while the view is active and must be gone before it
 * is destroyed.
 */
#include "terminal/WaageBigBagView.h"

#include "bigbag/WaageBigBag.h"
#include "controls/ActionList.h"
#include "controls/Button.h"
#include "controls/DataSource.h"
#include "controls/GridCursorLink.h"
#include "controls/MemTableModel.h"
#include "controls/TextEdit.h"
#include "core/Config.h"
#include "core/DatasetColumns.h"
#include "core/KalvioModul.h"
#include "core/Lagerbestaende.h"
#include "core/LbsListe.h"
#include "core/PaPosListe.h"
#include "core/RowFilter.h"
#include "core/ScanRules.h"
#include "foundation/EAN128.h"
#include "foundation/Trace.h"
#include "terminal/ActionBinding.h"
#include "terminal/BigBagModulSpeicher.h"
#include "terminal/InputForm.h"

#include <QDate>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace {

const TvykTraceChannel& Pesora() {
    return TvykTrace::Channel(QStringLiteral("Pesora"));
}

// Adds a fixed unit, so it suits only values kept in kilograms; the positions grid takes its unit
// from the row instead.
QString Kg(double AValue) {
    return FormatMenge(AValue) + QStringLiteral(" KG");
}

const QColor kBedarfColour(0x81, 0x98, 0xF3);
const QColor kWaageColour(0xC9, 0x58, 0xC6);
const QColor kDifferenzColour(0, 0x80, 0);
const QColor kSilver(0xC0, 0xC0, 0xC0);

// Row heights of the place panel: main button, article number, article text,
// batch, stock, hung-in state, second button.
constexpr std::array<int, 7> kPlaceRowHeights{100, 50, 50, 40, 40, 40, 100};
// The weighing panel's font; the screen width the sizes above are made for.
constexpr int kWiegungFontPixels = 48;
// Available width at which the weighing font needs no narrowing; 1024 pixels give a factor of
// about 0.76.
constexpr int kDesignWidth = 1340;
// Heights of the window at full size: what keeps its height (title, headers,
// the grid's least height, footer, status bar, frames) and what shrinks with
// the screen (the place rows and the weighing panel's three lines).
constexpr int kFixedHeight = 510;
// The seven place rows add up to 420 of this, which leaves 146 for the weighing panel. With the
// fixed part, full size needs 510 + 566 = 1076 pixels of available height, so a changed row height
// has to be carried over here.
constexpr int kScaledHeight = 566;
// Reached at about 736 pixels of available height (510 + 0.4 * 566); on a lower screen the sizes
// stop shrinking, so that the text stays legible.
constexpr double kLeastScale = 0.4;

// Each value is the index of a column in the SetColumns list of TBigBagPapModel. A column added or
// moved in one must be added or moved in the other, or alignment, units and hidden columns hit the
// wrong field.
enum PapColumn {
    colPos,
    colArtNr,
    colArtBez,
    colLpKz,
    colMenge,
    colAbgewogen,
    colVerbleibend,
    colAllergen,
    colMengeWiegung,
    colEinh,
    colWsStatus,
};

// The positions level: the three quantities with ",0.000", a blank and the
// row's unit, headers right-aligned, the allergen mark centred.
class TBigBagPapModel : public TvykMemTableModel {
public:
    // The columns headed with their raw field names are there for the program, not the operator:
    // LoadInternal hides them along with the unit column, whose value DisplayText still reads.
    explicit TBigBagPapModel(QObject* AParent) : TvykMemTableModel(AParent) {
        SetColumns({
            {PapColumns::pap_pos, QStringLiteral("Pos"), {}},
            {PapColumns::pap_artnr, QStringLiteral("Artikel-Nr"), {}},
            {PapColumns::artbez, QStringLiteral("Artikelbezeichnung"), {}},
            {PapColumns::lp_kz, QStringLiteral("LP-Kz"), {}},
            {PapColumns::pap_menge, QStringLiteral("Menge"), {}},
            {PapColumns::papd_menge, QStringLiteral("Abgewogen"), {}},
            {PapColumns::menge_wiegung_offen, QStringLiteral("Verbleibend"), {}},
            {PapColumns::allergen, QStringLiteral("Allergen"), {}},
            {PapColumns::menge_wiegung, QStringLiteral("menge_wiegung"), {}},
            {PapColumns::art_einh, QStringLiteral("Einh"), {}},
            {PapColumns::pap__ws_status, QStringLiteral("pap__ws_status"), {}},
        });
    }

    // The quantities that get a unit and right alignment. colMengeWiegung stays out, since that
    // column is hidden and keeps the base class's text.
    static bool IsMenge(int AColumn) {
        return AColumn == colMenge || AColumn == colAbgewogen || AColumn == colVerbleibend;
    }

    // Only the alignment of the quantity and allergen columns is decided here. Other roles, and
    // the alignment of the remaining columns, fall through to the base class, which also supplies
    // the data.
    QVariant data(const QModelIndex& AIndex, int ARole) const override {
        if (ARole == Qt::TextAlignmentRole) {
            if (IsMenge(AIndex.column())) {
                return QVariant::fromValue<int>(Qt::AlignRight | Qt::AlignVCenter);
            }
            if (AIndex.column() == colAllergen) {
                return QVariant::fromValue<int>(Qt::AlignCenter);
            }
        }
        return TvykMemTableModel::data(AIndex, ARole);
    }

    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override {
        if (ARole == Qt::TextAlignmentRole && AOrientation == Qt::Horizontal && IsMenge(ASection)) {
            return QVariant::fromValue<int>(Qt::AlignRight | Qt::AlignVCenter);
        }
        return TvykMemTableModel::headerData(ASection, AOrientation, ARole);
    }

protected:
    QString DisplayText(int ARow, int AColumn, const QVariant& AValue) const override {
        if (!IsMenge(AColumn) || !AValue.isValid()) {
            return TvykMemTableModel::DisplayText(ARow, AColumn, AValue);
        }
        // A negative index means that the unit has no field to read; the quantity is then shown
        // with an empty unit rather than dropped.
        const int einh = FieldIndex(colEinh);
        const QString unit = einh >= 0 ? CellValue(ARow, einh).toString() : QString();
        return FormatMenge(AValue.toDouble()) + QLatin1Char(' ') + unit;
    }
};

// Indexes into the SetColumns list of TBigBagLagerModel, with the same duty to keep both in step
// as for PapColumn.
enum LagerColumn {
    colLArtNr,
    colLArtBez1,
    colLArtBez2,
    colLLoKz,
    colLLpKz,
    colLLzrIdNr,
    colLLbsIdNr,
    colLDatum,
    colLBestand,
};

// The stock level, shown in the modes other than weighing. Its quantity carries no unit, so the
// column's format string is enough and DisplayText needs no override; only the alignment of cell
// and header is added.
class TBigBagLagerModel : public TvykMemTableModel {
public:
    explicit TBigBagLagerModel(QObject* AParent) : TvykMemTableModel(AParent) {
        SetColumns({
            {LagerbestandColumns::artnr, QStringLiteral("Artikel-Nr"), {}},
            {LagerbestandColumns::art_bez1, QStringLiteral("Art-Bezeichnung 1"), {}},
            {LagerbestandColumns::art_bez2, QStringLiteral("Art-Bezeichnung 2"), {}},
            {LagerbestandColumns::lo_kz, QStringLiteral("LO-Kz"), {}},
            {LagerbestandColumns::lp_kz, QStringLiteral("LP-Kz"), {}},
            {LagerbestandColumns::lbs_lzr_idnr, QStringLiteral("LZR-ID"), {}},
            {LagerbestandColumns::lbsidnr, QStringLiteral("LBS-ID"), {}},
            {LagerbestandColumns::lew_datum, QStringLiteral("Chargendatum"), {}},
            {LagerbestandColumns::menge_lbs_fv, QStringLiteral("Lagerbestand"),
             QStringLiteral(",0.000")},
        });
    }

    QVariant data(const QModelIndex& AIndex, int ARole) const override {
        if (ARole == Qt::TextAlignmentRole && AIndex.column() == colLBestand) {
            return QVariant::fromValue<int>(Qt::AlignRight | Qt::AlignVCenter);
        }
        return TvykMemTableModel::data(AIndex, ARole);
    }

    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override {
        if (ARole == Qt::TextAlignmentRole && AOrientation == Qt::Horizontal &&
            ASection == colLBestand) {
            return QVariant::fromValue<int>(Qt::AlignRight | Qt::AlignVCenter);
        }
        return TvykMemTableModel::headerData(ASection, AOrientation, ARole);
    }
};

// Changes one role in a copy of the label's palette, so its other colours stay as they were. The
// status labels are recoloured this way at each refresh.
void SetTextColour(QLabel& ALabel, const QColor& AColour) {
    QPalette palette = ALabel.palette();
    palette.setColor(QPalette::WindowText, AColour);
    ALabel.setPalette(palette);
}

QLabel* CentredLabel(const QString& AName, QWidget* AParent) {
    auto* label = new QLabel(AParent);
    label->setObjectName(AName);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

// The index counts from 0, so 0 yields BigBagLp1. The lookup with at() throws std::out_of_range
// for an index outside the array instead of reading past it. Einhaengen treats a result of 0 or
// less as "no place configured".
int TWaageBigBagView::KonfigurierterLagerplatz(const TConfig& AConfig, int AIndex) {
    const std::array<int, kBigBagPlaetze> plaetze{AConfig.BigBagLp1, AConfig.BigBagLp2,
                                                  AConfig.BigBagLp3, AConfig.BigBagLp4};
    return plaetze.at(AIndex);
}

// The order of the build steps matters: FitToScreen needs the place grid and the weighing panel,
// and BuildFooter puts the cancel button and the hint into the weighing panel's layout. Without a
// module the view can still be built; it then has no store, and m_run gets a null pointer. The
// grid alone has a stretch factor, so it takes the height the two panels leave over.
TWaageBigBagView::TWaageBigBagView(QWidget* AOwner, TKalvioModul* AWiegeModul,
                                   TViewStepMethod AOnPreview, TViewStepMethod AOnNext)
    : TCustomBarcodeView(AOwner, AWiegeModul, std::move(AOnPreview), std::move(AOnNext)),
      m_speicher(AWiegeModul != nullptr ? std::make_unique<TBigBagModulSpeicher>(*AWiegeModul)
                                        : nullptr),
      m_run(AWiegeModul != nullptr ? &AWiegeModul->MerkInfos() : nullptr) {
    setObjectName(QStringLiteral("WaageBigBagView"));
    auto* workspace = new QVBoxLayout(pnlWorkspace);
    workspace->setContentsMargins(0, 0, 0, 0);
    BuildPlacePanel();
    BuildGrid();
    BuildWiegungPanel();
    // Before the window first measures the view: a hidden view's least size
    // counts as well, and a window once grown past the screen stays so.
    FitToScreen();
    workspace->addWidget(pnlLagerorte);
    workspace->addWidget(grWaageBigBag, 1);
    workspace->addWidget(gpWiegung);
    BuildFooter();
}

// Takes the handlers back if the view is destroyed while still active, so that the component does
// not call into a dead object. After ViewDeactivate this changes nothing, because m_registered is
// already false.
TWaageBigBagView::~TWaageBigBagView() {
    RegisterHandlers(false);
}

// Each place is one grid column, and the rows follow kPlaceRowHeights: main button in row 0, the
// five labels in rows 1 to 5, second button in row 6. The captions set here are those of the
// weighing mode; UpdateLagerortButtons replaces them as soon as the state of the line is
// evaluated.
void TWaageBigBagView::BuildPlacePanel() {
    pnlLagerorte = new QWidget(pnlWorkspace);
    pnlLagerorte->setObjectName(QStringLiteral("pnlLagerorte"));
    pnlLagerorte->setAutoFillBackground(true);
    QPalette white = pnlLagerorte->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlLagerorte->setPalette(white);
    auto* grid = new QGridLayout(pnlLagerorte);
    grid->setContentsMargins(4, 4, 4, 4);
    m_placeGrid = grid;
    QFont bold = font();
    bold.setPointSize(12);
    bold.setBold(true);
    for (int platz = 0; platz < kBigBagPlaetze; ++platz) {
        grid->setColumnStretch(platz, 1);
        TPlatzAnzeige& p = m_plaetze[platz];
        const QString n = QString::number(platz);
        p.actMethode1 =
            new TvykAction(BigBagHauptCaption(TvykBigBagModus::bbmWiegung, platz), this);
        p.actMethode1->setObjectName(QStringLiteral("actArtikeLagerortMethode1_") + n);
        p.actMethode2 =
            new TvykAction(BigBagZweitCaption(TvykBigBagModus::bbmWiegung, platz), this);
        p.actMethode2->setObjectName(QStringLiteral("actArtikeLagerortMethode2_") + n);
        alMain->AddAction(p.actMethode1);
        alMain->AddAction(p.actMethode2);
        // A press during an automatic run is dropped here as well, whatever state the button
        // shows, since the run itself chooses the places. The place index is captured by value
        // because the loop variable is gone when the action fires.
        connect(p.actMethode1, &QAction::triggered, this, [this, platz] {
            if (!FbAutomatikModus) {
                DoLagerortMethode1(platz);
            }
        });
        connect(p.actMethode2, &QAction::triggered, this, [this, platz] {
            if (!FbAutomatikModus) {
                DoLagerortMethode2(platz);
            }
        });
        // Without a focus policy a press leaves the keyboard focus where it was. The expanding
        // size policy lets the button fill its row, whose height FitToScreen sets.
        auto button = [this, &grid, platz](TvykAction* AAction, int ARow) {
            auto* result = new TvykcxButton(pnlLagerorte);
            result->setFocusPolicy(Qt::NoFocus);
            result->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            BindButtonToAction(*result, *AAction);
            grid->addWidget(result, ARow, platz);
        };
        button(p.actMethode1, 0);
        p.lblArtikelNr =
            CentredLabel(QStringLiteral("lblLagerort%1ArtikelNr").arg(platz), pnlLagerorte);
        p.lblArtikelNr->setFont(bold);
        p.lblArtikelBezeichnung = CentredLabel(
            QStringLiteral("lblLagerort%1ArtikelBezeichnung").arg(platz), pnlLagerorte);
        p.lblArtikelBezeichnung->setWordWrap(true);
        p.lblCharge = CentredLabel(QStringLiteral("lblLagerort%1Charge").arg(platz), pnlLagerorte);
        p.lblBestand =
            CentredLabel(QStringLiteral("lblLagerort%1Bestand").arg(platz), pnlLagerorte);
        p.lblStatus = CentredLabel(QStringLiteral("lblLagerort%1Status").arg(platz), pnlLagerorte);
        p.lblStatus->setFont(bold);
        int row = 1;
        for (QLabel* label :
             {p.lblArtikelNr, p.lblArtikelBezeichnung, p.lblCharge, p.lblBestand, p.lblStatus}) {
            grid->addWidget(label, row++, platz);
        }
        button(p.actMethode2, 6);
    }
}

// One table view serves two models, each with its own data source; LoadInternal puts the one for
// the current mode into the view. Both sources start without a dataset.
void TWaageBigBagView::BuildGrid() {
    grWaageBigBag = new QTableView(pnlWorkspace);
    grWaageBigBag->setObjectName(QStringLiteral("grWaageBigBag"));
    grWaageBigBag->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grWaageBigBag->setFocusPolicy(Qt::NoFocus);
    grWaageBigBag->setSortingEnabled(false);
    grWaageBigBag->horizontalHeader()->setStretchLastSection(true);
    dsoPap = new TvykDataSource(this);
    dsoLagerbestaende = new TvykDataSource(this);
    tvPap = new TBigBagPapModel(this);
    tvPap->SetDataSource(dsoPap);
    tvLagerbestaende = new TBigBagLagerModel(this);
    tvLagerbestaende->SetDataSource(dsoLagerbestaende);
    grWaageBigBag->setModel(tvPap);
}

// Each row holds up to two pairs of caption and value, in columns 0/1 and 2/3. The value columns
// take the spare width, so the right-aligned numbers keep their edge while their digits change.
void TWaageBigBagView::BuildWiegungPanel() {
    gpWiegung = new QWidget(pnlWorkspace);
    gpWiegung->setObjectName(QStringLiteral("gpWiegung"));
    gpWiegung->setAutoFillBackground(true);
    QPalette black = gpWiegung->palette();
    black.setColor(QPalette::Window, Qt::black);
    gpWiegung->setPalette(black);
    // The large font is set on the panel and not on the labels, which inherit it. That is why
    // FitToScreen can resize all the values by changing this one font.
    QFont big = font();
    big.setPixelSize(kWiegungFontPixels);
    gpWiegung->setFont(big);
    auto* grid = new QGridLayout(gpWiegung);
    grid->setContentsMargins(12, 4, 12, 4);
    auto pair = [&](const QString& ACaption, const QString& AName, const QColor& AColour, int ARow,
                    int AColumn) {
        auto* caption = new QLabel(ACaption, gpWiegung);
        SetTextColour(*caption, AColour);
        auto* value = new QLabel(gpWiegung);
        value->setObjectName(AName);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        SetTextColour(*value, AColour);
        grid->addWidget(caption, ARow, AColumn);
        grid->addWidget(value, ARow, AColumn + 1);
        return value;
    };
    lblBrutto = pair(QStringLiteral("Bruttogewicht:"), QStringLiteral("lblBrutto"), kSilver, 0, 0);
    lblStatusAnlage =
        pair(QStringLiteral("Status Anlage:"), QStringLiteral("lblStatusAnlage"), kSilver, 0, 2);
    lblBedarf = pair(QStringLiteral("Bedarf:"), QStringLiteral("lblBedarf"), kBedarfColour, 1, 0);
    lblWaage = pair(QStringLiteral("Waage:"), QStringLiteral("lblWaage"), kWaageColour, 1, 2);
    lblDifferenz =
        pair(QStringLiteral("Differenz:"), QStringLiteral("lblDifferenz"), kDifferenzColour, 2, 0);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
}

// Must run after BuildWiegungPanel, because it adds the cancel button and the hint to that panel's
// grid. It also sets up the three single-shot timers that drive the finish warning and the
// automatic run.
void TWaageBigBagView::BuildFooter() {
    auto action = [this](const QString& AText, const QString& AName) {
        auto* result = new TvykAction(AText, this);
        result->setObjectName(AName);
        alMain->AddAction(result);
        return result;
    };
    actAutomatischWiegen =
        action(QStringLiteral("Automatisch \r\nWiegen"), QStringLiteral("actAutomatischWiegen"));
    actAutomatischWiegenBreak = action(QStringLiteral("Automatik \r\nabbrechen"),
                                       QStringLiteral("actAutomatischWiegenBreak"));
    actPrint =
        action(QStringLiteral("Bestätigung\r\nmit\r\nEtikettendruck"), QStringLiteral("actPrint"));
    actWiegungAbbrechen =
        action(QStringLiteral("Wiegung abbrechen"), QStringLiteral("actWiegungAbbrechen"));
    connect(actAutomatischWiegen, &QAction::triggered, this,
            [this] { actAutomatischWiegenExecute(); });
    connect(actAutomatischWiegenBreak, &QAction::triggered, this,
            [this] { actAutomatischWiegenBreakExecute(); });
    connect(actPrint, &QAction::triggered, this, [this] { actPrintExecute(); });
    connect(actWiegungAbbrechen, &QAction::triggered, this,
            [this] { actWiegungAbbrechenExecute(); });
    AddFooterButton(actAutomatischWiegen, 4);
    AddFooterButton(actAutomatischWiegenBreak, 5);
    // The confirm takes the place of "Weiter".
    gpFooter->removeWidget(btnNext);
    btnNext->hide();
    actNext->setVisible(false);
    AddFooterButton(actPrint, 6);
    // The cancel of a running dose sits in the weighing panel, beside the
    // values it concerns; it is enabled only while a dose is awaited.
    auto* cancel = new TvykcxButton(gpWiegung);
    cancel->setObjectName(QStringLiteral("btnWiegungAbbrechen"));
    cancel->setFocusPolicy(Qt::NoFocus);
    // An explicit size of their own keeps the cancel button and the hint out of the panel's large
    // font and out of its scaling in FitToScreen.
    QFont normal = font();
    normal.setPointSize(16);
    cancel->setFont(normal);
    BindButtonToAction(*cancel, *actWiegungAbbrechen);
    // The cast relies on BuildWiegungPanel having given the panel a QGridLayout. Row 2 has only
    // the difference on its left, so the button can span columns 2 and 3.
    static_cast<QGridLayout*>(gpWiegung->layout())->addWidget(cancel, 2, 2, 1, 2);
    actWiegungAbbrechen->setEnabled(false);
    lblHinweis = new QLabel(gpWiegung);
    lblHinweis->setObjectName(QStringLiteral("lblHinweis"));
    lblHinweis->setFont(normal);
    lblHinweis->setWordWrap(true);
    SetTextColour(*lblHinweis, Qt::red);
    static_cast<QGridLayout*>(gpWiegung->layout())->addWidget(lblHinweis, 3, 0, 1, 4);
    m_fertigWarnung.setSingleShot(true);
    // The state is asked again when the time is up: if the run no longer waits for its finish by
    // then, the flag becomes false and no warning is due.
    connect(&m_fertigWarnung, &QTimer::timeout, this, [this] {
        m_fertigWarnungFaellig = m_run.AwaitsFinish();
        UpdateHinweis();
    });
    m_automatikBereitFrist.setSingleShot(true);
    // Limits how long an automatic run waits for the line to become ready; when it expires,
    // AutomatikAnlageNichtBereit takes over.
    m_automatikBereitFrist.setInterval(kAnlageBereitFristMs);
    connect(&m_automatikBereitFrist, &QTimer::timeout, this,
            [this] { AutomatikAnlageNichtBereit(); });
    m_automatikTimer.setSingleShot(true);
    // The pause before the automatic run goes on to its next place. DoChangeData starts it once
    // the line is ready, and ViewDeactivate stops it.
    m_automatikTimer.setInterval(TBigBagAutomatik::kWarteMs);
    connect(&m_automatikTimer, &QTimer::timeout, this, [this] { NaechsterAutomatikPlatz(); });
}

// May be null, with or without a module, so callers have to check the result before they use it.
TvykWaageBigBag* TWaageBigBagView::WaageBigBag() const {
    return WiegeModul() != nullptr ? WiegeModul()->WaageBigBag() : nullptr;
}

// Without a module the view behaves as in the weighing mode, the same mode ViewDeactivate goes
// back to.
TvykBigBagModus TWaageBigBagView::Modus() const {
    return WiegeModul() != nullptr ? WiegeModul()->BigBagModus() : TvykBigBagModus::bbmWiegung;
}

// ---------------------------------------------------------------------------
// Showing and leaving

void TWaageBigBagView::DataSourceConnect() {
    // Only the positions are attached here; the stock gets its dataset in LoadInternal. Without a
    // positions list the source keeps what it had.
    TvykPaPosListe* pos = WiegeModul() != nullptr ? WiegeModul()->PaPosListe() : nullptr;
    if (pos != nullptr) {
        dsoPap->SetDataSet(pos->dsPap());
    }
}

void TWaageBigBagView::DataSourceDisconnect() {
    // An empty source is the sign by which LoadInternal knows that it has to filter and attach the
    // positions again.
    dsoPap->SetDataSet(nullptr);
}

// Registering and unregistering must name the same five handlers, so a new one belongs in both
// branches. Without a component the method returns before it touches m_registered, and the flag
// still tells what was really registered.
void TWaageBigBagView::RegisterHandlers(bool AOn) {
    TvykWaageBigBag* waage = WaageBigBag();
    if (waage == nullptr) {
        return;
    }
    // The component keeps each handler once, however often the view is shown.
    if (AOn) {
        waage->RegisterOnChangeData(this, &TWaageBigBagView::DoChangeData);
        waage->RegisterOnFinished(this, &TWaageBigBagView::DoWiegungFinished);
        waage->RegisterOnNotConfirmed(this, &TWaageBigBagView::DoLagerortNichtBestaetigt);
        waage->RegisterOnRunAborted(this, &TWaageBigBagView::DoRunAborted);
        waage->RegisterOnChangeOnline(this, &TWaageBigBagView::DoChangeOnline);
    } else if (m_registered) {
        waage->UnRegisterOnChangeData(this, &TWaageBigBagView::DoChangeData);
        waage->UnRegisterOnFinished(this, &TWaageBigBagView::DoWiegungFinished);
        waage->UnRegisterOnNotConfirmed(this, &TWaageBigBagView::DoLagerortNichtBestaetigt);
        waage->UnRegisterOnRunAborted(this, &TWaageBigBagView::DoRunAborted);
        waage->UnRegisterOnChangeOnline(this, &TWaageBigBagView::DoChangeOnline);
    }
    m_registered = AOn;
}

// Two factors are worked out, one from the height for the rows and the smaller of height and width
// for the font. With 1024 x 768 available, the height gives (768 - 510) / 566 = 0.456 and the
// width 0.764, so a row of 100 becomes 45 and the font of 48 becomes 21 pixels.
void TWaageBigBagView::FitToScreen() {
    // The place rows and the weighing panel shrink with the screen's height, so
    // that the footer and the status bar stay on a screen of 1024 x 768 as well.
    const QScreen* screen = window() != nullptr && window()->screen() != nullptr
                                ? window()->screen()
                                : QGuiApplication::primaryScreen();
    // Without a screen the size stays invalid and both factors are 1, so the view keeps its full
    // design size.
    const QSize available = screen != nullptr ? screen->availableSize() : QSize();
    // The frame, the grid and the footer keep their height; the rest shrinks.
    const double hoch = available.isValid()
                            ? std::clamp(double(available.height() - kFixedHeight) / kScaledHeight,
                                         kLeastScale, 1.0)
                            : 1.0;
    const double breit =
        available.isValid() ? std::min(1.0, double(available.width()) / kDesignWidth) : 1.0;
    // These are least heights: a row still grows when its content, such as a wrapped article text,
    // needs more.
    for (int row = 0; row < static_cast<int>(kPlaceRowHeights.size()); ++row) {
        m_placeGrid->setRowMinimumHeight(row, int(kPlaceRowHeights[row] * hoch));
    }
    if (gpWiegung != nullptr) {
        QFont big = gpWiegung->font();
        big.setPixelSize(int(kWiegungFontPixels * std::min(hoch, breit)));
        gpWiegung->setFont(big);
    }
}

void TWaageBigBagView::ViewActivate() {
    TvykTraceScope trace(Pesora(), QStringLiteral("TWaageBigBagView.ViewActivate"));
    TCustomBarcodeView::ViewActivate();
    // Measured again at each showing, since the window may by now be on another screen than when
    // the view was built.
    FitToScreen();
    actPrint->setEnabled(false);
    RegisterHandlers(true);
    UpdateWiegungAbbrechen();
    // Drops a half-finished scan from an earlier showing and locks the input until a place button
    // opens it.
    StopEinhaengen();
    UpdateLagerortLabels();
    // Assigning places has nothing to do with an order, so its header and position panels are
    // hidden in that mode.
    const bool belegung = Modus() == TvykBigBagModus::bbmSiloBelegung;
    pnlKopf->setVisible(!belegung);
    pnlPos->setVisible(!belegung);
    UpdateLagerortButtons();
    // In the weighing mode LoadInternal fills the stock texts, after it has loaded the stock
    // afresh; here they would still show the old list.
    if (Modus() != TvykBigBagModus::bbmWiegung) {
        UpdateLagerortBestand();
    }
    FiLpIdNrUmbuchen = 0;
    FbMitMengenEingabe = false;
}

// Puts the module back to the weighing mode, so another mode has to be set anew before the view is
// shown for it. The timers are stopped before the automatic run is ended, so that no late timeout
// carries on a run that is over.
void TWaageBigBagView::ViewDeactivate() {
    if (WiegeModul() != nullptr) {
        WiegeModul()->SetBigBagModus(TvykBigBagModus::bbmWiegung);
    }
    // Leaving the view ends the automatic run; a running dose is still
    // ended by its own finished notice or the line.
    m_automatikTimer.stop();
    m_automatikBereitFrist.stop();
    m_automatikWartetAufAnlage = false;
    m_automatik.Beenden();
    FbAutomatikModus = false;
    RegisterHandlers(false);
    TCustomBarcodeView::ViewDeactivate();
}

// Prepares the grid for the current mode. The result is true only if a dataset was newly attached;
// a load that finds the right one in place returns false, though it still sets the columns and the
// look of the grid.
bool TWaageBigBagView::LoadInternal() {
    TvykTraceScope trace(Pesora(), QStringLiteral("TWaageBigBagView.LoadInternal"));
    TCustomBarcodeView::LoadInternal();
    bool result = false;
    TKalvioModul* modul = WiegeModul();
    if (modul != nullptr && Modus() == TvykBigBagModus::bbmWiegung) {
        // The stock has to be loaded before UpdateLagerortBestand, which reads the place
        // quantities from this list.
        if (modul->Lagerbestaende() != nullptr) {
            modul->Lagerbestaende()->Load(modul->Config().LoIdNrAbgang);
        }
        UpdateLagerortBestand();
        grWaageBigBag->setModel(tvPap);
        TvykPaPosListe* pos = modul->PaPosListe();
        if (pos != nullptr && pos->dsPap() != nullptr && dsoPap->DataSet() == nullptr) {
            // Leaves the positions whose status is below 2, that is 0 or 1 but not 2. The filter
            // is set before the dataset is attached, so the grid does not first show rows that
            // vanish again.
            TvykRowFilter::IntegerBelow(PapColumns::pap__ws_status, 2).ApplyTo(*pos->dsPap());
            dsoPap->SetDataSet(pos->dsPap());
            result = true;
        }
        ShowColumns({colMengeWiegung, colEinh, colWsStatus}, colArtBez);
        grWaageBigBag->setSelectionMode(QAbstractItemView::NoSelection);
        grWaageBigBag->verticalHeader()->hide();
        grWaageBigBag->setShowGrid(false);
        grWaageBigBag->setStyleSheet(
            QStringLiteral("QTableView::item { border-bottom: 1px solid #c0c0c0; }"));
    } else if (modul != nullptr) {
        grWaageBigBag->setModel(tvLagerbestaende);
        TvykLagerbestaende* lager = modul->Lagerbestaende();
        // Compares the datasets instead of testing for null, so a list that now offers another
        // dataset is attached as well.
        if (lager != nullptr && dsoLagerbestaende->DataSet() != lager->dsLagerbestaende()) {
            dsoLagerbestaende->SetDataSet(lager->dsLagerbestaende());
            result = true;
        }
        ShowColumns({colLArtBez2}, colLArtBez1);
        grWaageBigBag->setSelectionBehavior(QAbstractItemView::SelectRows);
        grWaageBigBag->setSelectionMode(QAbstractItemView::SingleSelection);
        grWaageBigBag->verticalHeader()->show();
        grWaageBigBag->setShowGrid(true);
        grWaageBigBag->setStyleSheet(QString());
    }
    // Applies to both modes: after a load the position panel is hidden in weighing too, although
    // ViewActivate makes it visible there.
    pnlPos->hide();
    return result;
}

void TWaageBigBagView::ShowColumns(std::initializer_list<int> AHidden, int AStretch) {
    // Both levels share the grid's header, whose sections keep their state.
    QHeaderView* header = grWaageBigBag->horizontalHeader();
    // Needs the new model to be in the view already, as it goes by that model's column count. All
    // columns are shown before the unwanted ones are hidden: index 8 is the hidden menge_wiegung
    // among the positions but the stock quantity in the other model, which would otherwise stay
    // hidden after a change of mode. The last section must not stretch, so that AStretch alone
    // takes the spare width.
    header->setStretchLastSection(false);
    for (int column = 0; column < grWaageBigBag->model()->columnCount(); ++column) {
        grWaageBigBag->setColumnHidden(column, false);
        header->setSectionResizeMode(
            column, column == AStretch ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    }
    for (int column : AHidden) {
        grWaageBigBag->setColumnHidden(column, true);
    }
    grWaageBigBag->setWordWrap(false);
}

// ---------------------------------------------------------------------------
// The line's state

void TWaageBigBagView::DoChangeData(QObject* /*ASender*/) {
    // The view is brought up to date first and DataChangeShown is emitted last, so a receiver of
    // that signal finds labels and buttons in their new state.
    UpdateLagerortLabels();
    UpdateLagerortButtons();
    UpdateHinweis();
    // Notices can arrive again while the pause is running. The check for an active timer keeps
    // them from restarting it, which would push the next place back each time.
    if (m_automatikWartetAufAnlage && AnlageBereit() && !m_automatikTimer.isActive()) {
        m_automatikTimer.start();
    }
    emit DataChangeShown();
}

void TWaageBigBagView::DoChangeOnline(QObject* /*ASender*/) {
    // Offline leaves no place button enabled, without waiting for a data notice.
    UpdateLagerortLabels();
    UpdateLagerortButtons();
}

// Status 2 alone counts as hung in; every other value is shown as not hung in.
void TWaageBigBagView::SetBigBagStatusLabel(QLabel& ALabel, int AStatus) {
    if (AStatus == 2) {
        ALabel.setText(QStringLiteral("BigBag eingehängt"));
        SetTextColour(ALabel, kDifferenzColour);
    } else {
        ALabel.setText(QStringLiteral("BigBag NICHT eingehängt"));
        SetTextColour(ALabel, Qt::red);
    }
}

void TWaageBigBagView::UpdateLagerortLabels() {
    TvykWaageBigBag* waage = WaageBigBag();
    if (waage == nullptr) {
        return;
    }
    // The RCV block holds what this side sets for the line, such as article, batch and setpoint,
    // while the SND block holds what the PLC reports back. Texts and setpoint come from the first,
    // status and weights from the second.
    const TvykSSDB_PLS_RCV& rcv = waage->SSDB_PLS_RCV();
    const TvykSSDB_PLS_SND& snd = waage->SSDB_PLS_SND();
    for (int platz = 0; platz < kBigBagPlaetze; ++platz) {
        const TvykLagerort_RCV& place = rcv.Lagerort(platz);
        TPlatzAnzeige& p = m_plaetze[platz];
        p.lblArtikelNr->setText(place.ArtikelNr);
        p.lblArtikelBezeichnung->setText(place.Artikelbezeichnung());
        p.lblCharge->setText(
            QStringLiteral("LZR-ID: %1 LBS-ID: %2").arg(place.LzrIdNr).arg(place.LbsIdNr));
        const int status = snd.Lagerort(platz).Status();
        // The mark for an unconfirmed assignment lapses by itself once the BigBag hangs or the
        // place has no article any more. Otherwise the red text would cover the real status for
        // good.
        if (status == 2 || place.ArtikelNr.isEmpty()) {
            m_nichtBestaetigt[platz] = false;
        }
        if (m_nichtBestaetigt[platz]) {
            p.lblStatus->setText(QStringLiteral("Zuordnung nicht bestätigt"));
            SetTextColour(*p.lblStatus, Qt::red);
        } else {
            SetBigBagStatusLabel(*p.lblStatus, status);
        }
    }
    lblBedarf->setText(Kg(rcv.Sollwert));
    lblWaage->setText(Kg(snd.Istgewicht_Dosierung()));
    // What is still to be dosed: a setpoint of 25 with 24.8 dosed gives 0.2, and the value turns
    // negative when too much was dosed.
    lblDifferenz->setText(Kg(rcv.Sollwert - snd.Istgewicht_Dosierung()));
    lblBrutto->setText(Kg(snd.Bruttogewicht()));
    // Until the PLC was read its status is not known.
    lblStatusAnlage->setText(QString::number(waage->PlcGelesen() ? snd.Status() : -1));
}

// Finds the stock for each place by article number and place code. The optional keeps two cases
// apart: no matching line leaves the label empty, while a line with no quantity left is shown as
// zero.
void TWaageBigBagView::UpdateLagerortBestand() {
    TvykWaageBigBag* waage = WaageBigBag();
    TvykLagerbestaende* lager = WiegeModul() != nullptr ? WiegeModul()->Lagerbestaende() : nullptr;
    const TvykMemTable* stock = lager != nullptr ? lager->dsLagerbestaende() : nullptr;
    for (int platz = 0; platz < kBigBagPlaetze; ++platz) {
        std::optional<double> bestand;
        if (waage != nullptr && stock != nullptr && stock->Active()) {
            const QString artikelNr = waage->SSDB_PLS_RCV().Lagerort(platz).ArtikelNr;
            // The place codes count from 1 and the index from 0, so index 0 looks for "BB1". Of
            // several matching lines the first one counts.
            const QString lpKz = QStringLiteral("BB%1").arg(platz + 1);
            // Read row by row: the stock grid's current row stays where it is.
            stock->ForEachRecord([&](const TvykRecordRef& ARow) {
                if (!bestand && ARow.Value(LagerbestandColumns::artnr).toString() == artikelNr &&
                    ARow.Value(LagerbestandColumns::lp_kz).toString() == lpKz) {
                    bestand = ARow.Value(LagerbestandColumns::menge_lbs_fv).toDouble();
                }
            });
        }
        m_plaetze[platz].lblBestand->setText(bestand ? Kg(*bestand) : QString());
    }
}

// Gathers all that the button rules need into one value, so that they can decide without access to
// the view, the component or the datasets. It only reads and changes nothing on the line.
TBigBagAnlagenLage TWaageBigBagView::AnlagenLage() const {
    TBigBagAnlagenLage lage;
    lage.Modus = Modus();
    lage.AutomatikLaeuft = FbAutomatikModus;
    lage.DosierungLaeuft = !m_run.Idle();
    TvykWaageBigBag* waage = WaageBigBag();
    // Without a component the places keep their default values. Past this point the module cannot
    // be null, since WaageBigBag() takes the component from it.
    if (waage == nullptr) {
        return lage;
    }
    // The line still holds the last run: nothing new starts before it is ended.
    lage.DosierungLaeuft = lage.DosierungLaeuft || waage->EndeOffen();
    // In test mode the line counts as reachable even without a connection.
    lage.Erreichbar = waage->Online() || waage->TestModus();
    lage.PlcStatus = waage->SSDB_PLS_SND().Status();
    for (int platz = 0; platz < kBigBagPlaetze; ++platz) {
        const TvykLagerort_SND& snd = waage->SSDB_PLS_SND().Lagerort(platz);
        const TvykLagerort_RCV& rcv = waage->SSDB_PLS_RCV().Lagerort(platz);
        TBigBagPlatzLage& p = lage.Plaetze[platz];
        p.MirrorArtikelNr = snd.Mirror_ArtikelNr();
        p.MirrorChargencode = snd.Mirror_Chargencode();
        p.Status = snd.Status();
        p.Handmodus = snd.Handmodus();
        p.ArtikelNr = rcv.ArtikelNr;
        p.Artikelbezeichnung = rcv.Artikelbezeichnung();
    }
    // The open positions, read without moving the positions' cursor: the row
    // the operator (or a run) stands on must stay current.
    TvykPaPosListe* pos = WiegeModul()->PaPosListe();
    if (pos != nullptr && pos->dsPap() != nullptr && pos->dsPap()->Active()) {
        pos->dsPap()->ForEachRecord([&lage](const TvykRecordRef& ARow) {
            lage.OffeneArtikel << ARow.Value(PapColumns::pap_artnr).toString();
        });
    }
    return lage;
}

// The last result goes in together with the new state, and ApplyKnoepfe stores the answer for the
// next call. The rules for the buttons therefore belong in BigBagKnoepfe and not in this view.
void TWaageBigBagView::UpdateLagerortButtons() {
    ApplyKnoepfe(BigBagKnoepfe(AnlagenLage(), m_knoepfe));
}

void TWaageBigBagView::ApplyKnoepfe(const TBigBagKnoepfe& AKnoepfe) {
    m_knoepfe = AKnoepfe;
    // An empty caption means "leave the text as it is"; enabling and visibility are set in any
    // case.
    auto apply = [](TvykAction& AAction, const TBigBagKnopf& AKnopf) {
        if (!AKnopf.Caption.isEmpty()) {
            AAction.setText(AKnopf.Caption);
        }
        AAction.setEnabled(AKnopf.Enabled);
        AAction.setVisible(AKnopf.Visible);
    };
    for (int platz = 0; platz < kBigBagPlaetze; ++platz) {
        apply(*m_plaetze[platz].actMethode1, AKnoepfe.Haupt[platz]);
        apply(*m_plaetze[platz].actMethode2, AKnoepfe.Zweit[platz]);
    }
    apply(*actAutomatischWiegen, AKnoepfe.Automatik);
    apply(*actAutomatischWiegenBreak, AKnoepfe.AutomatikAbbrechen);
    gpWiegung->setVisible(AKnoepfe.WiegePanelVisible);
}

void TWaageBigBagView::DoLagerortNichtBestaetigt(QObject* /*ASender*/, int AIndex,
                                                 const QString& AReason) {
    Pesora().LogMessage(QStringLiteral("TWaageBigBagView: ") + AReason);
    // The reason is already logged at this point, so a notice with an index that fits no place
    // still leaves a trace but marks nothing.
    if (AIndex < 0 || AIndex >= kBigBagPlaetze) {
        return;
    }
    m_nichtBestaetigt[AIndex] = true;
    // The refresh may take the mark away at once, if the place reports status 2 or has no article.
    UpdateLagerortLabels();
}

// ---------------------------------------------------------------------------
// Place buttons

void TWaageBigBagView::DoLagerortMethode1(int AIndex) {
    TvykTraceScope trace(Pesora(),
                         QStringLiteral("TWaageBigBagView.DoLagerortMethode1 %1").arg(AIndex));
    if (AIndex < 0 || AIndex >= kBigBagPlaetze) {
        return;
    }
    // Remembered beyond this call: the scans arrive later, and Einhaengen assigns them to this
    // place.
    FiLagerort = AIndex;
    if (Modus() != TvykBigBagModus::bbmSiloBelegung) {
        StartDosierung(AIndex);
        return;
    }
    TvykWaageBigBag* waage = WaageBigBag();
    if (waage == nullptr) {
        return;
    }
    // A place can be assigned only when the PLC's mirror shows neither article nor batch. If one
    // of them is still set, the operator has to empty the place first, which the second button
    // does in this mode.
    const TvykLagerort_SND& mirror = waage->SSDB_PLS_SND().Lagerort(AIndex);
    if (!mirror.Mirror_ArtikelNr().isEmpty() || !mirror.Mirror_Chargencode().isEmpty()) {
        ShowMessagePanel(QStringLiteral("Artikel oder Charge an der Anlage noch gesetzt!"), true);
        return;
    }
    // Only now does the input accept codes; DoBarcode collects them until both halves are there.
    SetEingabeEnabled(true);
    BarcodeEdit()->setFocus(Qt::OtherFocusReason);
}

void TWaageBigBagView::DoLagerortMethode2(int AIndex) {
    if (AIndex < 0 || AIndex >= kBigBagPlaetze) {
        return;
    }
    switch (Modus()) {
        case TvykBigBagModus::bbmWiegung:
            // The flag holds only while this call runs. It is taken back right after, so that the
            // next press of the main button does not ask for a quantity as well.
            FbMitMengenEingabe = true;
            DoLagerortMethode1(AIndex);
            FbMitMengenEingabe = false;
            break;
        case TvykBigBagModus::bbmSiloBelegung:
            if (TvykWaageBigBag* waage = WaageBigBag()) {
                // If the component refuses to clear the place, its reason is shown and the mark
                // and labels stay untouched, since nothing has changed on the line.
                const TvykFunctionResult geleert = waage->DoLagerortClear(AIndex);
                if (!geleert.Success) {
                    ShowMessagePanel(geleert.Info, true);
                    break;
                }
                m_nichtBestaetigt[AIndex] = false;
                UpdateLagerortLabels();
                UpdateLagerortButtons();
            }
            break;
        case TvykBigBagModus::bbmManuelAbfuellen:
        case TvykBigBagModus::bbmLeerfahren:
            break;
    }
}

// ---------------------------------------------------------------------------
// Assignment by scanning place and batch

void TWaageBigBagView::SetEingabeEnabled(bool AEnabled) {
    BarcodeEdit()->setEnabled(AEnabled);
    EingabeLabel()->setEnabled(AEnabled);
}

// A 0 in either number stands for "not scanned yet". The chosen place in FiLagerort is kept, but
// with the input locked the operator has to press a place button again.
void TWaageBigBagView::StopEinhaengen() {
    FiBigBagEinhaengenLzrIdNr = 0;
    FiBigBagEinhaengenLpIdNr = 0;
    SetEingabeEnabled(false);
}

// The scan state is reset before the message appears, so nothing of the failed attempt is left
// when the operator begins again.
void TWaageBigBagView::ZeigeAbbruch(const QString& AText) {
    StopEinhaengen();
    ShowMessagePanel(AText, true);
}

bool TWaageBigBagView::DoInputEingabe(QString& ABarcode) {
    return TInputForm::ExecuteLzrIdLpIdNr(ABarcode);
}

void TWaageBigBagView::DoBarcode(const QString& ABarcode) {
    TvykTraceScope trace(Pesora(), QStringLiteral("TWaageBigBagView.DoBarcode"));
    TBusyScope busy;
    // The two codes may come in either order. Each is tried as a place first and as a goods
    // reference second; a code that is neither changes nothing. If the reference comes first, the
    // place number is still 0 and the method returns; the place code then completes the pair and
    // Einhaengen runs.
    const TvykEAN128::TDecodeResult platz = TvykEAN128::DecodeLagerPlatzIDFromBarcode(ABarcode);
    if (platz.Success) {
        // A second place code ends the whole attempt instead of replacing the first, because it
        // would be unclear which of the two was meant. The same holds for a second goods reference
        // below.
        if (FiBigBagEinhaengenLpIdNr != 0) {
            ZeigeAbbruch(QStringLiteral("Es wurde schon ein Lagerplatz eingescannt!"));
            return;
        }
        bool ok = false;
        // A place code whose value is not a number is stored as 0, which counts as not scanned, so
        // the method goes on waiting for a place.
        const int lpIdNr = platz.Value.toInt(&ok);
        FiBigBagEinhaengenLpIdNr = ok ? lpIdNr : 0;
    } else if (const TvykEAN128::TDecodeResultInteger referenz =
                   TvykEAN128::DecodeLagerzugangsreferenzFromBarcodeAsInteger(ABarcode);
               referenz.Success) {
        if (FiBigBagEinhaengenLzrIdNr != 0) {
            ZeigeAbbruch(QStringLiteral("Es wurde schon ein Artikel eingescannt!"));
            return;
        }
        FiBigBagEinhaengenLzrIdNr = referenz.Value;
    }
    if (FiBigBagEinhaengenLpIdNr == 0 || FiBigBagEinhaengenLzrIdNr == 0) {
        return;  // waits for the other code
    }
    Einhaengen();
}

void TWaageBigBagView::Einhaengen() {
    // Checks the scanned pair step by step and hands it to the line only at the end. Each failed
    // check stops through ZeigeAbbruch, so up to the call of DoLagerortSet1 nothing on the line
    // has changed and the operator can start over.
    TKalvioModul* modul = WiegeModul();
    TvykWaageBigBag* waage = WaageBigBag();
    if (modul == nullptr || waage == nullptr || modul->LbsListe() == nullptr) {
        StopEinhaengen();
        return;
    }
    const int lzrIdNr = FiBigBagEinhaengenLzrIdNr;
    const int lpIdNr = FiBigBagEinhaengenLpIdNr;
    const TConfig& config = modul->Config();
    // A BigBag dosed from this place is taken from the line place configured
    // for it; stock on any other place would not be found then.
    const int linienPlatz = KonfigurierterLagerplatz(config, FiLagerort);
    // Without a configured place any storage place is accepted at this step. The message counts
    // from 1, so index 0 is reported as BigBag 1.
    if (linienPlatz > 0 && lpIdNr != linienPlatz) {
        ZeigeAbbruch(QStringLiteral("Lagerplatz passt nicht zu BigBag %1").arg(FiLagerort + 1));
        return;
    }

    TvykLbsListe& lbs = *modul->LbsListe();
    const bool geladen = lbs.Load(lzrIdNr, config.LoIdNrAbgang, lpIdNr, nullptr, false);
    const TvykMemTable* zeilen = lbs.dsLbs();
    if (!geladen || zeilen == nullptr || !zeilen->Active() || zeilen->IsEmpty()) {
        QString text = QStringLiteral("LZR-D \"%1\" nicht gefunden!").arg(lzrIdNr);
        // Nothing usable was found on the scanned place, but there is stock under B or C. Naming
        // those quantities tells the operator that the reference exists, and only the kinds with a
        // quantity above zero are listed.
        if (lbs.MengeFV_B() > 0 || lbs.MengeFV_C() > 0) {
            text += QStringLiteral("\r\n\r\nLZR-ID %1 vorhanden\r\n").arg(lzrIdNr);
            QStringList teile;
            if (lbs.MengeFV_B() > 0) {
                teile << QStringLiteral("Lagerbestand B: ") + FormatMenge(lbs.MengeFV_B());
            }
            if (lbs.MengeFV_C() > 0) {
                teile << QStringLiteral("Lagerbestand C: ") + FormatMenge(lbs.MengeFV_C());
            }
            text += teile.join(QStringLiteral("\r\n"));
        }
        ZeigeAbbruch(text);
        return;
    }
    // The stock line on the scanned place.
    struct TZeile {
        int LbsIdNr = 0;
        QDate LewDatum;
        QString LpKz;
    };
    std::optional<TZeile> zeile;
    // Takes the first line on the scanned place; later matches are passed over because the
    // optional is already filled.
    zeilen->ForEachRecord([&](const TvykRecordRef& ARow) {
        if (!zeile && ARow.Value(LbsColumns::lbe_lp_idnr).toInt() == lpIdNr) {
            zeile = TZeile{ARow.Value(LbsColumns::lbsidnr).toInt(),
                           ARow.Value(LbsColumns::lew_datum).toDate(),
                           ARow.Value(LbsColumns::lp_kz).toString()};
        }
    });
    if (!zeile) {
        ZeigeAbbruch(QStringLiteral("Artikel liegt nicht auf dem Lagerplatz!"));
        return;
    }
    const QDate lewDatum = zeile->LewDatum;
    // A returned text means the batch is refused and says why; an empty optional lets it pass.
    if (const std::optional<QString> abgelaufen = CheckAbgelaufen(lewDatum, QDate::currentDate())) {
        ZeigeAbbruch(*abgelaufen);
        return;
    }
    // Older stock has to be used up first. A batch of the same date as the oldest passes, one that
    // is a day younger is refused with the reference of the older one. Without a valid oldest date
    // there is nothing to compare, and the check is skipped.
    if (lbs.ChargenDatumMin().isValid() && lewDatum > lbs.ChargenDatumMin()) {
        ZeigeAbbruch(QStringLiteral("Es gibt Referenzen (LZR-ID: %1) mit einem geringeren Datum!")
                         .arg(lbs.CharegeDatumMinLzr()));
        return;
    }
    if (lbs.MengeFV() <= 0) {
        QString text = QStringLiteral("Es ist kein Bestand auf diesem Lagerplatz!");
        // The code of the scanned place, as the stock list has it.
        if (!zeile->LpKz.isEmpty()) {
            text += QStringLiteral("\r\nLagerplatz: ") + zeile->LpKz;
        }
        ZeigeAbbruch(text);
        return;
    }
    // Outside the assignment of places the scan ends after the checks and nothing is written. The
    // numbers are cleared but the input is not locked here, so another pair can follow.
    if (Modus() != TvykBigBagModus::bbmSiloBelegung) {
        FiBigBagEinhaengenLzrIdNr = 0;
        FiBigBagEinhaengenLpIdNr = 0;
        return;
    }
    const int lbsIdNr = zeile->LbsIdNr;

    UpdateLagerortLabels();
    // Locks the input before the dosing data are read. On the successful path this is the only
    // step that does so, since the end of the method just clears the two numbers.
    SetEingabeEnabled(false);
    const TvykResulArtikelInfoBigBag info = lbs.GetArtikelInfos4BigBag(lbs.ArtikelNr());
    if (!info.Success) {
        ZeigeAbbruch(QStringLiteral("Dosierdaten konnten nicht geladen werden\r\n") +
                     lbs.LastError());
        return;
    }
    // For this and the next three values 0 means "not maintained for the article". They are
    // checked before the assignment, so a place is not taken by an article that lacks its dosing
    // data. The after-run is required even if the place already has a learned one.
    if (info.Grobstrom == 0) {
        ZeigeAbbruch(QStringLiteral("Grobstrom ist nicht definiert"));
        return;
    }
    if (info.Feinstrom == 0) {
        ZeigeAbbruch(QStringLiteral("Feinstrom ist nicht definiert"));
        return;
    }
    if (info.GF_Umschaltung == 0) {
        ZeigeAbbruch(QStringLiteral("GF Umschaltung ist nicht definiert"));
        return;
    }
    if (info.Nachlauf == 0) {
        ZeigeAbbruch(QStringLiteral("Nachlauf ist nicht definiert"));
        return;
    }

    // Written before the component is asked, so a refused assignment is in the log as well. The
    // place is logged with its index from 0, unlike in the messages to the operator.
    modul->WriteToLogFile(
        QStringLiteral("Silobelegung Platz: %1 LbsIdNr: %2").arg(FiLagerort).arg(lbsIdNr));
    // The component checks the place and hands article and batch to the PLC;
    // the rest of the place is filled only once it took the assignment, so a
    // refused one leaves the place as it was.
    m_nichtBestaetigt[FiLagerort] = false;
    // The goods reference goes to the PLC as the batch, and the place is given by its index from
    // 0.
    const TvykFunctionResult gesetzt = waage->DoLagerortSet1(info.ArtikelNr, lzrIdNr, FiLagerort);
    if (!gesetzt.Success) {
        ZeigeAbbruch(gesetzt.Info);
        UpdateLagerortLabels();
        return;
    }
    // A reference into the component's own data, not a copy: what is written below is what the
    // labels and later doses read.
    TvykLagerort_RCV& place = waage->SSDB_PLS_RCV().Lagerort(FiLagerort);
    place.ArtikelNr = info.ArtikelNr;
    place.SetArtikelbezeichnung(info.Artikelbez);
    place.Feinstrom = info.Feinstrom;
    place.Grobstrom = info.Grobstrom;
    place.GF_Umschaltung = info.GF_Umschaltung;
    place.LzrIdNr = lzrIdNr;
    place.LbsIdNr = lbsIdNr;
    // With a stored after-run of 0.3 and 0.5 in the article data the place keeps 0.3; only a place
    // that still has 0 takes the 0.5.
    if (place.Nachlauf == 0) {
        place.Nachlauf = info.Nachlauf;  // an after-run the line learned stays
    }
    // Has to follow the filling of the place, because the labels and the button rules read
    // article, text and numbers from it.
    UpdateLagerortLabels();
    UpdateLagerortButtons();
    FiBigBagEinhaengenLzrIdNr = 0;
    FiBigBagEinhaengenLpIdNr = 0;
}
