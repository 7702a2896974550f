/*
 * Runs the weighing step of the terminal: it reads one of up to two scales, subtracts a tare,
 * shows the result against the position's demand and tolerance, and saves the confirmed weighing.
 * The module enters through two hooks: DoStartWaage selects and starts the device and waits for a
 * reading, and DoCanGoToWaageView judges that reading. LoadInternal then clears the old state and
 * tries to take the tare. Readings of the device in use go to DoValue, which keeps net, tare and
 * correction in members that CanPrint and actPrintExecute work from. States without a usable
 * weight go to ShowOhneLesung instead. While m_active is set the position counts as locked, so
 * leaving or destroying the view has to unlock it.
 */
#include "terminal/WaageView.h"

#include "controls/ActionList.h"
#include "controls/Button.h"
#include "core/BatchStock.h"
#include "core/Config.h"
#include "core/KalvioModul.h"
#include "core/KontrollRules.h"
#include "core/LbsListe.h"
#include "core/OffenerAusgang.h"
#include "core/PaKopfListe.h"
#include "core/PaPosListe.h"
#include "core/ScanRules.h"
#include "core/WeighingRules.h"
#include "core/windows/DeviceSimulator.h"
#include "foundation/EventWait.h"
#include "foundation/GermanLocale.h"
#include "foundation/Trace.h"
#include "platform/memtable/MemTable.h"
#include "terminal/InputForm.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

const TvykTraceChannel& Pesora() {
    return TvykTrace::Channel(QStringLiteral("Pesora"));
}

const QString kNullText = QStringLiteral("0,000 KG");
const QString kKeineVerbindung = QStringLiteral("Keine Verbindung zur Waage");
const QString kWarteAufWaage = QStringLiteral("Warte auf Waage");
// Shown for gross and net while there is no reading, so that a missing value cannot be taken for a
// weight of zero.
const QString kKeinWert = QStringLiteral("–");
const QColor kYellow(0xFF, 0xFF, 0x00);
const QColor kLightBlue(0x81, 0x99, 0xF3);
const QColor kViolet(0xC9, 0x58, 0xC6);
const QColor kSummaryBlue(0x00, 0x00, 0xFF);
constexpr int kPollStepMs = 25;
constexpr int kGrossePixel = 48;   // the large lines of the weighing
constexpr int kZustandPixel = 30;  // a state in place of the weight

// A plain child widget does not paint its own Window colour, so without setAutoFillBackground the
// parent would show through.
void SetBackground(QWidget& AWidget, const QColor& AColour) {
    QPalette palette = AWidget.palette();
    palette.setColor(QPalette::Window, AColour);
    AWidget.setAutoFillBackground(true);
    AWidget.setPalette(palette);
}

// The size is in pixels, not points, so it does not follow the DPI of the screen.
QLabel* MakeLabel(QWidget* AParent, const QString& AText, const QColor& AColour, int APixelSize) {
    auto* label = new QLabel(AText, AParent);
    QFont font = label->font();
    font.setPixelSize(APixelSize);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AColour);
    label->setPalette(palette);
    return label;
}

// A row of a panel's grid: the caption left, the value (named for tests) right.
QLabel* AddValueRow(QWidget* APanel, const QString& ACaption, const QString& AName,
                    const QColor& ACaptionColour, const QColor& AValueColour, int APixelSize) {
    // The cast is unchecked: the panel must already have a QGridLayout. An empty grid already
    // counts one row, so the first value lands in row 1 and row 0 stays free; in the middle panel
    // lblWaage takes that row, and the values of all three panels line up.
    auto* layout = static_cast<QGridLayout*>(APanel->layout());
    const int row = layout->rowCount();
    layout->addWidget(MakeLabel(APanel, ACaption, ACaptionColour, APixelSize), row, 0);
    QLabel* value = MakeLabel(APanel, kNullText, AValueColour, APixelSize);
    value->setObjectName(AName);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(value, row, 1);
    return value;
}

// The small figures of the three upper panels: white captions.
QLabel* AddValue(QWidget* APanel, const QString& ACaption, const QString& AName,
                 const QColor& AColour = Qt::white) {
    return AddValueRow(APanel, ACaption, AName, Qt::white, AColour, 18);
}

}  // namespace

TWaageView::TWaageView(QWidget* AOwner, TKalvioModul* AWiegeModul, TViewStepMethod AOnPreview,
                       TViewStepMethod AOnNext)
    : TCustomView(AOwner, AWiegeModul, std::move(AOnPreview), std::move(AOnNext)) {
    setObjectName(QStringLiteral("WaageView"));
    // The labels are created here, so this has to come before ResetLabels, which writes to them.
    BuildWorkspace();
    ResetLabels();

    actDeviceTara = new TvykAction(QStringLiteral("TARA"), this);
    actDeviceNull = new TvykAction(QStringLiteral("Nullstellen"), this);
    actManuel = new TvykAction(QStringLiteral("manuelle Eingabe"), this);
    actPrint = new TvykAction(QStringLiteral("Bestätigung\r\nmit\r\nEtikettendruck"), this);
    for (TvykAction* action : {actDeviceTara, actDeviceNull, actManuel, actPrint}) {
        alMain->AddAction(action);
    }
    connect(actManuel, &QAction::triggered, this, [this] { actManuelExecute(); });
    connect(actPrint, &QAction::triggered, this, [this] { actPrintExecute(); });
    AddFooterButton(actDeviceTara, 1)->hide();
    AddFooterButton(actDeviceNull, 2)->hide();
    AddFooterButton(actManuel, 3);
    // "Bestätigung" takes the place of "Weiter".
    gpFooter->removeWidget(btnNext);
    btnNext->hide();
    actNext->setVisible(false);
    AddFooterButton(actPrint, 6);
    actPrint->setEnabled(false);

    const TConfig* config = Config();
    if (config != nullptr) {
        if (config->DeviceActive1) {
            Pesora().LogMessage(QStringLiteral("TWaageView.Create FDevice1"));
            FDevice1 =
                MakeDevice(QStringLiteral("FDevice1"), config->DevicePort1, config->DeviceBaud1);
            // Only scale 1 is connected at this point. DoStartWaage moves the connections to scale
            // 2 if the configuration names that one as active.
            UseDevice(FDevice1.get(), nullptr);
        }
        if (config->DeviceActive2) {
            Pesora().LogMessage(QStringLiteral("TWaageView.Create FDevice2"));
            FDevice2 =
                MakeDevice(QStringLiteral("FDevice2"), config->DevicePort2, config->DeviceBaud2);
        }
        if (config->DeviceSimulation) {
            // The simulator gets plain pointers, null for a scale that is not configured. The
            // devices stay owned by this view, which is why the destructor frees the simulator
            // before them.
            TfrmDeviceSimulator::Execute(FDevice1.get(), FDevice2.get(),
                                         &WiegeModul()->vykRegistry());
        }
    }
    if (WiegeModul() != nullptr) {
        // Both hooks capture this view, so the destructor has to clear them; a later call from the
        // module would otherwise reach a deleted object.
        WiegeModul()->OnCanGoToWaageView = [this] { return DoCanGoToWaageView(); };
        WiegeModul()->OnStartWaage = [this] { DoStartWaage(); };
    }
}

TWaageView::~TWaageView() {
    if (WiegeModul() != nullptr) {
        WiegeModul()->OnCanGoToWaageView = nullptr;
        WiegeModul()->OnStartWaage = nullptr;
    }
    // Closed in the middle of a weighing: the position must not stay locked.
    if (m_active) {
        UnlockPosition();
    }
    // A plain pointer into one of the two devices, cleared before they go. A signal that still
    // arrives then fails the comparison with FDeviceUse in the handlers and is dropped.
    FDeviceUse = nullptr;
    // The simulator window feeds only these devices.
    TfrmDeviceSimulator::FreeInstance();
    FDevice2.reset();
    FDevice1.reset();
}

// Only sets the device up; DoStartWaage starts it. The configuration holds the baud rate as an
// ordinal, which is translated to the real rate here.
std::unique_ptr<TvykDeviceMettlerV1> TWaageView::MakeDevice(const QString& AName,
                                                            const QString& APort,
                                                            int ABaudOrdinal) {
    auto device = std::make_unique<TvykDeviceMettlerV1>();
    device->setObjectName(AName);
    device->SetPort(APort);
    device->SetBaudRate(TConfig::BaudRateOfOrdinal(ABaudOrdinal));
    return device;
}

// Makes AUse the one device whose signals reach this view and silences the other. AOther may be
// null when there is no second scale, but AUse must not be.
void TWaageView::UseDevice(TvykDeviceMettlerV1* AUse, TvykDeviceMettlerV1* AOther) {
    if (AOther != nullptr) {
        AOther->StopStreaming();
        disconnect(AOther, nullptr, this, nullptr);
    }
    FDeviceUse = AUse;
    // DoStartWaage comes through here on each start, often with the same device. Without this
    // disconnect each start would add another set of connections, and one reading would run
    // DoValue several times. It finds the lambdas because they are connected with this view as
    // their context.
    disconnect(AUse, nullptr, this, nullptr);
    connect(AUse, &TvykDeviceMettlerV1::OnValue, this,
            [this](TvykDeviceMettlerV1* ADevice, double AValue) { DoValue(ADevice, AValue); });
    connect(AUse, &TvykDeviceMettlerV1::OnValueLost, this,
            [this](TvykDeviceMettlerV1* ADevice) { DoValueLost(ADevice); });
    connect(AUse, &TvykDeviceMettlerV1::OnOutOfRange, this,
            [this](TvykDeviceMettlerV1* ADevice, TvykDeviceMettler1Range ARange) {
                DoOutOfRange(ADevice, ARange);
            });
}

// Returns no result: whether the start worked shows only in the state of the device, which
// DoCanGoToWaageView reads afterwards.
void TWaageView::DoStartWaage() {
    TvykTraceScope trace(Pesora(), QStringLiteral("TWaageView.DoStartWaage"));
    const TConfig* config = Config();
    if (config == nullptr) {
        return;
    }
    if (config->DeviceNrActive == 1 && FDevice1) {
        UseDevice(FDevice1.get(), FDevice2.get());
        lblWaage->setText(config->DeviceDescription1);
        FiDezimalstellen = config->DeviceDezimalstellen1;
    } else if (config->DeviceNrActive == 2 && FDevice2) {
        UseDevice(FDevice2.get(), FDevice1.get());
        lblWaage->setText(config->DeviceDescription2);
        FiDezimalstellen = config->DeviceDezimalstellen2;
    }
    // The pointer alone is not enough. If the active number is 2 but only scale 1 was created,
    // neither branch above runs and FDeviceUse still points at scale 1 from the constructor;
    // WaageInBenutzung covers that case by returning 0.
    if (FDeviceUse == nullptr ||
        WaageInBenutzung(config->DeviceNrActive, FDevice1 != nullptr, FDevice2 != nullptr) == 0) {
        return;  // no scale in use: the entry check tells the operator
    }
    // The tare check must judge a reading taken after this start.
    if (!FDeviceUse->Start(config->DeviceSimulation)) {
        return;  // no port: no reading will come; the entry check tells the operator
    }
    // The local copy keeps the wait on the device that was just started. The result of the wait is
    // not used, because a timeout shows up later as HasValue being false.
    TvykDeviceMettlerV1* device = FDeviceUse;
    vykWaitPumping([device] { return device->HasValue(); }, kStartWaitMs, kPollStepMs);
}

// Entry check of the weighing step. Without a configuration it lets the operator pass; otherwise
// it needs a scale in use and a reading that satisfies the minimum tare.
TvykFunctionResult TWaageView::DoCanGoToWaageView() {
    const TConfig* config = Config();
    if (config == nullptr) {
        return TvykFunctionResult::Ok();
    }
    if (FDeviceUse == nullptr ||
        WaageInBenutzung(config->DeviceNrActive, FDevice1 != nullptr, FDevice2 != nullptr) == 0) {
        return TvykFunctionResult::Failed(MsgKeineWaage(FDevice1 != nullptr, FDevice2 != nullptr));
    }
    // Stays empty when the device has no value, so that PruefeMinimumTara can tell a missing
    // reading from a scale that really shows 0 kg.
    std::optional<double> reading;
    if (FDeviceUse->HasValue()) {
        reading = FDeviceUse->DeviceValue().ValueInUnit(TWeightUnit::wu_kg);
    }
    return PruefeMinimumTara(reading, config->MinimumTara);
}

// Prepares the view for a new weighing. The result comes from the base class alone; a tare that
// could not be taken yet is not a failure, since DoValue tries again.
bool TWaageView::LoadInternal() {
    ResetLabels();
    const bool result = TCustomView::LoadInternal();
    Pesora().LogMessage(QStringLiteral("TWaageView.LoadInternal SET TARA %1 %2")
                            .arg(FDeviceUse != nullptr ? FDeviceUse->vykTaraWert() : 0.0)
                            .arg(FDeviceUse != nullptr
                                     ? FDeviceUse->DeviceValue().ValueInUnit(TWeightUnit::wu_kg)
                                     : 0.0));
    QCoreApplication::processEvents();
    // Each load needs a fresh tare, or the previous container would falsify the net weight. The
    // state is cleared only after processEvents, because readings delivered there can still write
    // to these members through DoValue.
    m_taraGenommen = false;
    FAktuellerWert = 0.0;
    FAktuelleKorrektur = 0.0;
    actPrint->setEnabled(false);
    TakeTara();
    // TakeTara sets the flag only with a device that has a stable value, so FDeviceUse can be used
    // here without a further check.
    if (m_taraGenommen) {
        // Shown at once, not only with the next reading (2.5 s in simulation).
        DoValue(FDeviceUse, FDeviceUse->DeviceValue().ValueInUnit(TWeightUnit::wu_kg));
    } else {
        ShowOhneLesung(FDeviceUse != nullptr && FDeviceUse->ValueLost() ? kKeineVerbindung
                                                                        : kWarteAufWaage);
    }
    return result;
}

// Called by LoadInternal and, while the view is active, by DoValue until it succeeds. Success is
// reported only through m_taraGenommen; a call that finds no stable reading changes nothing.
void TWaageView::TakeTara() {
    // Only a stable reading is the empty container; a moving one waits for the
    // next reading that is stable.
    if (FDeviceUse == nullptr || !FDeviceUse->HasValue() || !FDeviceUse->DeviceValue().Stable()) {
        return;
    }
    FDeviceUse->SetTara_vyk();
    FAktuelleTara = FDeviceUse->vykTaraWert();
    m_taraGenommen = true;
    Pesora().LogValue(QStringLiteral("TWaageView tare taken"), FAktuelleTara);
}

void TWaageView::ViewActivate() {
    TvykTraceScope trace(Pesora(), QStringLiteral("TWaageView.ViewActivate"));
    m_active = true;
    // m_active is already set here, so a reading delivered by this call can take a tare that is
    // still missing.
    QCoreApplication::processEvents();
    // Manual entry is open only for a negative user id; with an id of 0 or above, or without a
    // module, the button stays disabled.
    actManuel->setEnabled(WiegeModul() != nullptr && WiegeModul()->UserId() < 0);
}

// Clearing m_active also makes a connection message that is still queued drop itself, and it keeps
// the destructor from unlocking the position a second time.
void TWaageView::ViewDeactivate() {
    TCustomView::ViewDeactivate();
    m_active = false;
    UnlockPosition();
}

// Releases the lock on the current position. Without a module or one of its lists there is no id
// to release, and the call does nothing.
void TWaageView::UnlockPosition() {
    if (WiegeModul() == nullptr || WiegeModul()->PaPosListe() == nullptr ||
        WiegeModul()->PaKopfListe() == nullptr) {
        return;
    }
    TvykPaPosListe& pos = *WiegeModul()->PaPosListe();
    QString text;
    pos.LockUnlockPosition(WiegeModul()->PaKopfListe()->PakIdNr(), pos.PapIdNr(), 0, false, text);
}

// Handles one gross reading in kilograms: it makes sure there is a tare, has the reading judged,
// stores the results and refreshes the labels, the chart and the print button. LoadInternal also
// calls it directly to show the first value.
void TWaageView::DoValue(TvykDeviceMettlerV1* ADevice, double AValue) {
    if (ADevice == nullptr || ADevice != FDeviceUse) {
        return;
    }
    const TConfig* config = Config();
    TvykPaPosListe* pos = WiegeModul() != nullptr ? WiegeModul()->PaPosListe() : nullptr;
    TvykLbsListe* lbs = WiegeModul() != nullptr ? WiegeModul()->LbsListe() : nullptr;
    if (config == nullptr || pos == nullptr || lbs == nullptr) {
        return;
    }
    // LoadInternal may have found the container still moving. Each further reading tries again
    // here, and until one is stable the operator sees the waiting text instead of a weight.
    if (m_active && !m_taraGenommen) {
        TakeTara();
        if (!m_taraGenommen) {
            // No tare yet, so no net weight: nothing to judge.
            ShowOhneLesung(kWarteAufWaage);
            return;
        }
    }
    const double tara = ADevice->vykTaraWert();
    Pesora().LogMessage(QStringLiteral("TWaageView.DoValue AValue : %1 Tara: %2 Toleranz: %3")
                            .arg(AValue)
                            .arg(tara)
                            .arg(config->ToleranzBestand));

    const TChargenBestand bestand = LeseChargenBestand(*lbs, *pos);
    // Everything the judgement needs goes into one record. BewerteLesung decides on net weight,
    // correction, stock warning and colours; the rest of this method only stores and shows its
    // answer.
    TLesung lesung;
    lesung.Brutto = AValue;
    lesung.Tara = tara;
    lesung.ChargeGeladen = bestand.Geladen;
    lesung.MengeFV = bestand.MengeFV;
    lesung.ToleranzBestand = config->ToleranzBestand;
    lesung.MinimumTara = config->MinimumTara;
    // Filled by order: demand, already weighed, lower tolerance, upper tolerance. Two swapped
    // values of the same type would compile without notice.
    lesung.Position = {pos->MengeBedarf(), pos->MengeGewogen(), pos->ToleranzMin(),
                       pos->ToleranzMax()};
    const TLesungsBewertung bewertung = BewerteLesung(lesung);

    // Stored before the test for a batch, so net and tare follow the newest reading even when
    // nothing is displayed. The correction stays 0 until a batch is loaded.
    FAktuellerWert = bewertung.Netto;
    FAktuelleTara = tara;
    FAktuelleKorrektur = 0.0;
    lblLagerbestandwarnung->hide();
    if (!bestand.Geladen) {
        return;  // no batch scanned: nothing to show
    }
    FAktuelleKorrektur = bewertung.Korrektur;
    if (bewertung.Bestandswarnung) {
        Pesora().LogMessage(QStringLiteral("TWaageView.DoValue stock short: ") +
                            *bewertung.Bestandswarnung);
        actPrint->setEnabled(false);
        lblLagerbestandwarnung->setText(*bewertung.Bestandswarnung);
        lblLagerbestandwarnung->show();
    }
    SetBackground(*gpWiegung, bewertung.Hintergrund);

    ShowPositionsWerte(*pos, FAktuellerWert);
    lblBruttoValue->setText(pos->MakeWertEinh(AValue));
    lblTaraValue->setText(pos->MakeWertEinh(tara));
    // Plain gross minus tare: 12.5 kg on the scale with a tare of 2.5 kg gives 10.0 kg. The large
    // line below shows the net weight that BewerteLesung returned.
    lblNettoValue->setText(pos->MakeWertEinh(AValue - tara));
    SetWaageText(pos->MakeWertEinhDezimalstellen(FAktuellerWert, FiDezimalstellen), true);
    lblBestandB->setText(pos->MakeWertEinh(lbs->MengeFV_B()));
    lblBestandC->setText(pos->MakeWertEinh(lbs->MengeFV_C()));
    UpdateChart(bewertung.Toleranz.Farbe);
    // Has to come after net and tare are stored, because CanPrint reads them from the members.
    actPrint->setEnabled(CanPrint());
}

// Shared display for waiting, lost connection, overload and underload. It sets the stored net
// weight to 0, so the last good value cannot be confirmed by mistake. The tare and m_taraGenommen
// are left alone, so the same container can go on when readings return.
void TWaageView::ShowOhneLesung(const QString& AWaageText) {
    FAktuellerWert = 0.0;
    FAktuelleKorrektur = 0.0;
    actPrint->setEnabled(false);
    lblLagerbestandwarnung->hide();
    SetBackground(*gpWiegung, TWiegeFarben::Schwarz);
    SetWaageText(AWaageText, false);
    lblBruttoValue->setText(kKeinWert);
    lblNettoValue->setText(kKeinWert);
    TvykPaPosListe* pos = WiegeModul() != nullptr ? WiegeModul()->PaPosListe() : nullptr;
    if (pos == nullptr) {
        return;
    }
    ShowPositionsWerte(*pos, 0.0);
    UpdateChart(TWiegeFarben::Schwarz);
}

// Writes the figures that depend on the position. DoValue passes the net weight and ShowOhneLesung
// passes 0, so demand and remainder stay readable without a scale. The large lines use the number
// of decimals configured for the active scale.
void TWaageView::ShowPositionsWerte(const TvykPaPosListe& APos, double ANetto) {
    const TPositionsMengen mengen{APos.MengeBedarf(), APos.MengeGewogen(), APos.ToleranzMin(),
                                  APos.ToleranzMax()};
    const double diff = AnzeigeDifferenz(mengen, ANetto);
    lblTargetValue->setText(APos.MakeWertEinh(APos.MengeBedarf()));
    lblMengeGewogen->setText(APos.MakeWertEinh(APos.MengeGewogen()));
    lblMengeOffen->setText(APos.MakeWertEinh(APos.MengeOffen()));
    lblToleranz->setText(APos.Toleranzbereich());
    lblDiffValue2->setText(APos.MakeWertEinh(diff));
    lblBedarf->setText(APos.MakeWertEinhDezimalstellen(APos.MengeOffen(), FiDezimalstellen));
    lblDiffValue->setText(APos.MakeWertEinhDezimalstellen(diff, FiDezimalstellen));
}

void TWaageView::SetWaageText(const QString& AText, bool AGewicht) {
    // A state such as "Keine Verbindung zur Waage" in the weight's large font
    // would not fit a small screen.
    QFont font = lblAktuellerWert->font();
    font.setPixelSize(AGewicht ? kGrossePixel : kZustandPixel);
    lblAktuellerWert->setFont(font);
    lblAktuellerWert->setText(AText);
}

// The display changes even when the view is not active; the message to the operator follows only
// during a weighing.
void TWaageView::DoValueLost(TvykDeviceMettlerV1* ADevice) {
    if (ADevice == nullptr || ADevice != FDeviceUse) {
        return;
    }
    Pesora().LogError(QStringLiteral("TWaageView: no connection to the scale ") +
                      ADevice->objectName());
    ShowOhneLesung(kKeineVerbindung);
    if (m_active) {
        // Not inside the device's poll: the message waits for a tap, and the
        // polls must go on meanwhile to find the scale again.
        QTimer::singleShot(0, this, [this] { MeldeKeineVerbindung(); });
    }
}

// Runs later from the event loop, so the situation is checked again: the view may have been left,
// another message may be waiting, or the scale may be back. This also keeps repeated losses from
// stacking up messages.
void TWaageView::MeldeKeineVerbindung() {
    if (!m_active || MessageWaiting() || FDeviceUse == nullptr || !FDeviceUse->ValueLost()) {
        return;
    }
    ShowMessagePanel(QStringLiteral("Keine Verbindung zur Waage!\r\nBitte Waage und Kabel prüfen."),
                     true);
}

// A range other than rgOverload is shown as underload. Like the other states without a weight,
// this one keeps the tare.
void TWaageView::DoOutOfRange(TvykDeviceMettlerV1* ADevice, TvykDeviceMettler1Range ARange) {
    if (ADevice == nullptr || ADevice != FDeviceUse) {
        return;
    }
    ShowOhneLesung(ARange == TvykDeviceMettler1Range::rgOverload ? QStringLiteral("Überlast")
                                                                 : QStringLiteral("Unterlast"));
}

// Collects the current state for the print rule and logs it with the result, so the trace shows
// why the button was enabled or not. A missing configuration, list or device counts as no.
bool TWaageView::CanPrint() {
    const TConfig* config = Config();
    TvykPaPosListe* pos = WiegeModul() != nullptr ? WiegeModul()->PaPosListe() : nullptr;
    TvykLbsListe* lbs = WiegeModul() != nullptr ? WiegeModul()->LbsListe() : nullptr;
    if (config == nullptr || pos == nullptr || lbs == nullptr || FDeviceUse == nullptr) {
        return false;
    }
    TDruckBedingung b;
    b.Stabil = FDeviceUse->HasValue() && FDeviceUse->DeviceValue().Stable();
    b.TaraGenommen = m_taraGenommen;
    b.Netto = FAktuellerWert;
    b.MengeGewogen = pos->MengeGewogen();
    b.ToleranzMax = pos->ToleranzMax();
    // Read again from the lists instead of being kept from the last DoValue, because the loaded
    // batch can change between two readings.
    b.MengeFV = LeseChargenBestand(*lbs, *pos).MengeFV;
    b.ToleranzBestand = config->ToleranzBestand;
    b.Barcode = pos->Barcode();
    b.Tara = FAktuelleTara;
    b.MinimumTara = config->MinimumTara;
    // The leading :: is needed: inside the class the name CanPrint finds this method, which takes
    // no argument, and the call would not compile.
    const bool result = ::CanPrint(b);
    Pesora().LogMessage(
        QStringLiteral("TWaageView.CanPrint stable %1 tare taken %2 net %3 weighed %4 max %5 "
                       "stock %6 barcode %7 tare %8 minimum %9 -> %10")
            .arg(b.Stabil)
            .arg(b.TaraGenommen)
            .arg(b.Netto)
            .arg(b.MengeGewogen)
            .arg(b.ToleranzMax)
            .arg(b.MengeFV)
            .arg(b.Barcode)
            .arg(b.Tara)
            .arg(b.MinimumTara)
            .arg(result));
    return result;
}

void TWaageView::actPrintExecute() {
    // The button reflects the last evaluation, so the conditions are checked once more at the
    // moment of saving. m_saving turns away a second trigger while the save or one of its
    // questions is still open, which could store the weighing twice.
    if (m_saving || !CanPrint()) {
        return;
    }
    TBusyScope busy;
    m_saving = true;
    actPrint->setEnabled(false);
    TSpeichernWiegungResult saved =
        WiegeModul()->SpeichernWiegung(FAktuellerWert, FAktuelleTara, FAktuelleKorrektur);
    // An earlier weighing with an open outcome needs a decision first. Its result replaces this
    // one and passes through the same checks below.
    if (saved.MussEntscheiden) {
        saved = OffeneSpeicherungEntscheiden(saved);
    }
    actPrint->setEnabled(true);
    m_saving = false;
    if (!saved.Saved()) {
        // Nothing is lost: the reading and the barcode stay for another try.
        ShowMessagePanel(saved.Info.isEmpty()
                             ? QStringLiteral("Die Wiegung konnte nicht gespeichert werden.")
                             : saved.Info,
                         true);
        actPrint->setEnabled(CanPrint());
        return;
    }
    // From here on the weighing is stored, so the remaining cases only inform and then go on to
    // the step back. The label error is tested before Success() because it has its own text and
    // needs no posting to be repeated.
    if (saved.Status == TWiegungSpeicherStatus::wssEtikettFehler) {
        // Nothing is lost: the label can be printed again from the positions.
        ShowMessagePanel(
            (saved.Info.isEmpty() ? QStringLiteral("Die Wiegung ist gespeichert, das Etikett "
                                                   "konnte aber nicht gedruckt werden.")
                                  : saved.Info) +
                QStringLiteral("\r\nBitte mit \"Letzte Wiegung drucken\" nachdrucken."),
            true, TMeldungsArt::maInfo);
    } else if (!saved.Success()) {
        // Saved, but its posting failed: the operator is told and goes on.
        ShowMessagePanel(saved.Info.isEmpty()
                             ? QStringLiteral("Die Wiegung ist gespeichert, aber nicht vollständig "
                                              "verbucht.")
                             : saved.Info,
                         true);
        BuchungNachholen();
    }
    actPrevExecute();  // step 1; leaving this view unlocks the position
    TvykPaPosListe* pos = WiegeModul()->PaPosListe();
    if (pos != nullptr && pos->dsPap() != nullptr && pos->dsPap()->IsEmpty()) {
        actPrevExecute();  // nothing left to weigh: the order list
    }
    if (CanPrint()) {
        DoValue(FDeviceUse, FAktuellerWert);
    }
}

// Asks up to two questions. Yes to the first sends the open weighing again and then saves the
// current one. Yes to the second gives the open one up without saving the current one. Two
// refusals return AOffen unchanged, so nothing is decided and the question comes back with the
// next attempt.
TSpeichernWiegungResult TWaageView::OffeneSpeicherungEntscheiden(
    const TSpeichernWiegungResult& AOffen) {
    TKalvioModul& modul = *WiegeModul();
    ShowMessagePanel(AOffen.Info, true);
    if (AskOperator(AOffen.Frage)) {
        modul.OffeneSpeicherungErneutSenden();
        return modul.SpeichernWiegung(FAktuellerWert, FAktuelleTara, FAktuelleKorrektur);
    }
    if (AskOperator(AusgangTexte::FrageAufgeben(modul.OffeneSpeicherungBeschreibung()))) {
        modul.OffeneSpeicherungAufgeben();
        // Only Info is filled. The current weighing was not sent, and the default status has to
        // count as not saved so that actPrintExecute shows this text and stays in the view.
        TSpeichernWiegungResult aufgegeben;
        aufgegeben.Info = QStringLiteral(
            "Die offene Wiegung wurde aufgegeben; die Auftragsliste weist darauf hin. Diese "
            "Wiegung wurde nicht gespeichert; bitte erneut bestätigen.");
        return aufgegeben;
    }
    return AOffen;
}

// Tries to complete a posting that failed after the weighing was stored. It stops after two
// attempts so that the operator is not held here; what is still open is left for the next
// weighing.
void TWaageView::BuchungNachholen() {
    constexpr int kVersuche = 2;
    for (int versuch = 0; versuch < kVersuche && WiegeModul()->HatOffeneBuchung(); ++versuch) {
        // A posting sent without an answer goes out again only by the operator's
        // choice; the module reads the order state first either way.
        const bool ungewiss = WiegeModul()->OffeneBuchungUngewiss();
        if (ungewiss) {
            if (!AskOperator(
                    KontrollRules::FrageBuchungWiederholen(WiegeModul()->OffeneBuchungPakIdNr()))) {
                break;
            }
        } else {
            ShowMessagePanel(QStringLiteral("Antippen, um die Buchung des Lagerbestands erneut "
                                            "zu versuchen."),
                             true);
        }
        const TSpeichernWiegungResult nachgeholt = WiegeModul()->OffeneBuchungNachholen(ungewiss);
        if (nachgeholt.Success()) {
            ShowMessagePanel(QStringLiteral("Es ist keine Buchung des Lagerbestands mehr offen."),
                             true);
            return;
        }
        ShowMessagePanel(nachgeholt.Info, true);
    }
    // The uncertain case is tested first because its text is the more exact one: the stock may
    // already be posted. If nothing is open any more, no closing message appears.
    if (WiegeModul()->OffeneBuchungUngewiss()) {
        ShowMessagePanel(QStringLiteral("Ob der Lagerbestand gebucht wurde, bleibt offen; mit der "
                                        "nächsten Wiegung wird der Auftragsstatus erneut "
                                        "geprüft."),
                         true);
    } else if (WiegeModul()->HatOffeneBuchung()) {
        ShowMessagePanel(QStringLiteral("Die Buchung des Lagerbestands bleibt offen; sie wird mit "
                                        "der nächsten Wiegung erneut versucht."),
                         true);
    }
}

// The entered weight takes the place of the net weight and then goes through actPrintExecute, so
// the conditions of CanPrint hold for it too. After a cancelled entry the net weight stays 0 until
// DoValue stores a new one.
void TWaageView::actManuelExecute() {
    FAktuellerWert = 0.0;
    double gewicht = 0.0;
    if (TInputForm::ExecuteGewicht(gewicht)) {
        FAktuellerWert = gewicht;
        actPrintExecute();
    }
}

// lblWaage is left out on purpose: it carries the name of the scale, which DoStartWaage sets
// before the view is loaded.
void TWaageView::ResetLabels() {
    for (QLabel* label : {lblTargetValue, lblMengeGewogen, lblMengeOffen, lblToleranz,
                          lblBruttoValue, lblTaraValue, lblNettoValue, lblBedarf, lblAktuellerWert,
                          lblDiffValue, lblDiffValue2, lblBestandB, lblBestandC}) {
        label->setText(kNullText);
    }
}

// Draws progress as a horizontal bar. With a demand of 10, 4 already weighed and 3 on the scale,
// the blue part ends at 4, the current colour goes on to 7, the dashed target stands at 10 and the
// axis ends at 11. The module and its position list must exist; both callers check this first.
void TWaageView::UpdateChart(const QColor& ACurrentColour) {
    TvykPaPosListe* pos = WiegeModul()->PaPosListe();
    const double gewogen = pos->MengeGewogen();
    const double bedarf = pos->MengeBedarf();
    m_axisX->setTitleText(QStringLiteral("[") + pos->ArtikelEinh() + QStringLiteral("]"));
    m_summaryUpper->replace({{0, 0.75}, {gewogen, 0.75}});
    m_summaryLower->replace({{0, 0.25}, {gewogen, 0.25}});
    // The current bar starts at 0, not at the end of the blue one. Only its part beyond the amount
    // already weighed is visible, because the summary is drawn over it.
    m_currentUpper->replace({{0, 0.75}, {gewogen + FAktuellerWert, 0.75}});
    m_currentLower->replace({{0, 0.25}, {gewogen + FAktuellerWert, 0.25}});
    sCurrent->setColor(ACurrentColour);
    sCurrent->setBorderColor(ACurrentColour);
    // Reaches from -1 to 2, beyond the visible range of -0.25 to 1.25, so the target line fills
    // the full height of the plot.
    sTarget->replace({{bedarf, -1}, {bedarf, 2}});
    // Ten percent of room keeps the target line off the right edge. Without a demand the axis
    // falls back to 0 to 1, since a range of zero width could not be drawn.
    m_axisX->setRange(0, bedarf > 0 ? bedarf * 1.1 : 1.0);
}

// Builds the view from top to bottom: three panels of small figures, the large weighing lines, the
// chart and the stock warning. The widgets belong to their Qt parents and need no delete here.
void TWaageView::BuildWorkspace() {
    auto* workspace = new QVBoxLayout(pnlWorkspace);
    workspace->setContentsMargins(0, 0, 0, 0);

    auto* gpMain1 = new QWidget(pnlWorkspace);
    auto* main1 = new QHBoxLayout(gpMain1);
    main1->setContentsMargins(0, 0, 0, 0);
    QWidget* panels[3];
    // Stretch factors, not pixels: they add up to 1000, so the left panel gets about 39 percent of
    // the width and the others 30.5 percent each.
    const int stretch[3] = {390, 305, 305};
    for (int i = 0; i < 3; ++i) {
        panels[i] = new QWidget(gpMain1);
        SetBackground(*panels[i], Qt::black);
        // Installs itself as the layout of the panel. It has to exist before the first AddValue,
        // which casts the panel's layout to this type.
        new QGridLayout(panels[i]);
        main1->addWidget(panels[i], stretch[i]);
    }
    lblTargetValue =
        AddValue(panels[0], QStringLiteral("Gesamtbedarf:"), QStringLiteral("lblTargetValue"));
    lblMengeGewogen =
        AddValue(panels[0], QStringLiteral("bereits gewogen:"), QStringLiteral("lblMengeGewogen"));
    lblMengeOffen = AddValue(panels[0], QStringLiteral("Restbedarf:"),
                             QStringLiteral("lblMengeOffen"), kYellow);
    lblToleranz =
        AddValue(panels[0], QStringLiteral("Toleranzbereich:"), QStringLiteral("lblToleranz"));
    lblWaage = MakeLabel(panels[1], QString(), kYellow, 18);
    lblWaage->setObjectName(QStringLiteral("lblWaage"));
    static_cast<QGridLayout*>(panels[1]->layout())->addWidget(lblWaage, 0, 0, 1, 2);
    lblDiffValue2 = AddValue(panels[1], QString(), QStringLiteral("lblDiffValue2"));
    lblBestandB = AddValue(panels[1], QStringLiteral("Raum B"), QStringLiteral("lblBestandB"));
    lblBestandC = AddValue(panels[1], QStringLiteral("Raum C"), QStringLiteral("lblBestandC"));
    lblBruttoValue =
        AddValue(panels[2], QStringLiteral("Bruttogewicht"), QStringLiteral("lblBruttoValue"));
    lblTaraValue =
        AddValue(panels[2], QStringLiteral("Taragewicht"), QStringLiteral("lblTaraValue"), kYellow);
    lblNettoValue =
        AddValue(panels[2], QStringLiteral("Nettogewicht"), QStringLiteral("lblNettoValue"));
    workspace->addWidget(gpMain1);

    gpWiegung = new QWidget(pnlWorkspace);
    gpWiegung->setObjectName(QStringLiteral("gpWiegung"));
    SetBackground(*gpWiegung, Qt::black);
    new QGridLayout(gpWiegung);
    // The large lines of the weighing: caption and value in one colour.
    auto addLine = [this](const QString& ACaption, const QString& AName, const QColor& AColour) {
        return AddValueRow(gpWiegung, ACaption, AName, AColour, AColour, kGrossePixel);
    };
    lblBedarf = addLine(QStringLiteral("Bedarf:"), QStringLiteral("lblBedarf"), kLightBlue);
    lblAktuellerWert =
        addLine(QStringLiteral("Waage:"), QStringLiteral("lblAktuellerWert"), kViolet);
    lblDiffValue =
        addLine(QStringLiteral("Differenz:"), QStringLiteral("lblDiffValue"), TWiegeFarben::Gruen);
    workspace->addWidget(gpWiegung, 1);

    lblLagerbestandwarnung = MakeLabel(pnlWorkspace, QString(), TWiegeFarben::Rot, 24);
    lblLagerbestandwarnung->setObjectName(QStringLiteral("lblLagerbestandwarnung"));
    SetBackground(*lblLagerbestandwarnung, Qt::black);
    lblLagerbestandwarnung->hide();

    m_chart = new QChart();
    m_chart->legend()->hide();
    // Little room around the plot, so that the axis labels and title are never cut.
    m_chart->setMargins(QMargins(8, 0, 16, 0));
    m_chart->setBackgroundRoundness(0);
    // Axis figures as every operator text: German decimal comma.
    m_chart->setLocale(vykGermanLocale());
    // The chart uses its locale for the axis figures only when this is switched on; setLocale
    // alone would leave the decimal point.
    m_chart->setLocalizeNumbers(true);
    m_axisX = new QValueAxis(m_chart);
    QFont axisFont = m_axisX->labelsFont();
    axisFont.setPixelSize(12);
    m_axisX->setLabelsFont(axisFont);
    m_axisX->setTitleFont(axisFont);
    m_axisX->setLabelFormat(QStringLiteral("%.1f"));
    m_axisY = new QValueAxis(m_chart);
    m_axisY->setRange(-0.25, 1.25);
    m_axisY->setVisible(false);
    m_chart->addAxis(m_axisX, Qt::AlignBottom);
    m_chart->addAxis(m_axisY, Qt::AlignLeft);
    // These lines only bound the area and are not added to the chart as series. The chart is their
    // parent, so they are freed with it.
    m_currentUpper = new QLineSeries(m_chart);
    m_currentLower = new QLineSeries(m_chart);
    sCurrent = new QAreaSeries(m_currentUpper, m_currentLower);
    sCurrent->setName(QStringLiteral("sCurrent"));
    m_summaryUpper = new QLineSeries(m_chart);
    m_summaryLower = new QLineSeries(m_chart);
    sSummary = new QAreaSeries(m_summaryUpper, m_summaryLower);
    sSummary->setName(QStringLiteral("sSummary"));
    sSummary->setColor(kSummaryBlue);
    sSummary->setBorderColor(kSummaryBlue);
    sTarget = new QLineSeries();
    sTarget->setName(QStringLiteral("sTarget"));
    QPen targetPen(Qt::blue, 5, Qt::DashLine);
    sTarget->setPen(targetPen);
    // The order decides what lies on top: the summary covers the beginning of the current bar, and
    // the target line crosses both. The axes can be attached only after the series has been added
    // to the chart.
    for (QAbstractSeries* series :
         std::initializer_list<QAbstractSeries*>{sCurrent, sSummary, sTarget}) {
        m_chart->addSeries(series);
        series->attachAxis(m_axisX);
        series->attachAxis(m_axisY);
    }
    // The view takes ownership of the chart, and with it of the axes and series added above.
    cMain = new QChartView(m_chart, pnlWorkspace);
    cMain->setObjectName(QStringLiteral("cMain"));
    // Tall where there is room, lower on a small screen.
    cMain->setMinimumHeight(96);
    // The chart and the weighing panel have the same stretch, so they share the free height until
    // the chart reaches 144 pixels; the rest goes to the large lines.
    cMain->setMaximumHeight(72 * 2);
    cMain->setContentsMargins(0, 0, 0, 0);
    workspace->addWidget(cMain, 1);
    // A hidden widget takes no room in the layout, so the warning needs space only while it is
    // shown.
    workspace->addWidget(lblLagerbestandwarnung);
}
