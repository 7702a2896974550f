#pragma once

#include "core/DeviceMettlerV1.h"
#include "core/KalvioModul.h"
#include "foundation/FunctionResult.h"
#include "terminal/CustomView.h"

#include <memory>

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QValueAxis;
class QAreaSeries;
class TvykPaPosListe;

// Step 2 of B- and C-weighing: shows the reading of the scale in use against the
// position's demand and band, the stock of the scanned batch and a bar chart,
// and saves the weighing (with its label) when the operator confirms.
//
// The view owns the terminal's serial scales: one device per active scale. The
// positions view starts the scale in use before it checks a scan (through the
// module's OnStartWaage) and asks whether this view may be entered (through
// OnCanGoToWaageView): the empty container on the scale must reach the minimum
// tare. Readings of the scale in use arrive also while the view is hidden.
//
// The software tare is taken from the first stable reading after the view is
// shown; until then nothing can be saved. Leaving the view, however it happens,
// unlocks the position; a weighing that the server did not take keeps the
// operator here with reading and barcode as they were.
class TWaageView : public TCustomView {
    Q_OBJECT

public:
    // Waits at most this long for the first reading of a started scale.
    static constexpr int kStartWaitMs = 3000;

    TWaageView(QWidget* AOwner, TKalvioModul* AWiegeModul, TViewStepMethod AOnPreview,
               TViewStepMethod AOnNext);
    ~TWaageView() override;

    void ViewActivate() override;
    void ViewDeactivate() override;

    // The module's two scale events.
    void DoStartWaage();
    TvykFunctionResult DoCanGoToWaageView();
    // One reading (kg) of a scale.
    void DoValue(TvykDeviceMettlerV1* ADevice, double AValue);
    // May the current reading be saved.
    bool CanPrint();
    // Every value label to "0,000 KG".
    void ResetLabels();

    // "Bestätigung mit Etikettendruck" and "manuelle Eingabe".
    void actPrintExecute();
    void actManuelExecute();

    TvykDeviceMettlerV1* Device1() const { return FDevice1.get(); }
    TvykDeviceMettlerV1* Device2() const { return FDevice2.get(); }
    TvykDeviceMettlerV1* DeviceUse() const { return FDeviceUse; }
    TvykAction* PrintAction() const { return actPrint; }
    TvykAction* ManuelAction() const { return actManuel; }
    double AktuellerWert() const { return FAktuellerWert; }
    double AktuelleTara() const { return FAktuelleTara; }
    double AktuelleKorrektur() const { return FAktuelleKorrektur; }
    bool TaraGenommen() const { return m_taraGenommen; }
    int Dezimalstellen() const { return FiDezimalstellen; }
    QWidget* WiegungPanel() const { return gpWiegung; }
    QLabel* Lagerbestandwarnung() const { return lblLagerbestandwarnung; }
    QLabel* NettoLabel() const { return lblNettoValue; }
    QLabel* AktuellerWertLabel() const { return lblAktuellerWert; }
    QLabel* DiffLabel() const { return lblDiffValue; }
    QChart* Chart() const { return m_chart; }

protected:
    bool LoadInternal() override;

private:
    std::unique_ptr<TvykDeviceMettlerV1> MakeDevice(const QString& AName, const QString& APort,
                                                    int ABaudOrdinal);
    void UseDevice(TvykDeviceMettlerV1* AUse, TvykDeviceMettlerV1* AOther);
    void TakeTara();
    // The weighing area without a usable reading: the position's figures, what
    // is still open as "Differenz", AWaageText in place of the weight, nothing
    // to confirm and no judgement of the band.
    void ShowOhneLesung(const QString& AWaageText);
    // The position's figures, and as "Differenz" what the net weight ANetto leaves.
    void ShowPositionsWerte(const TvykPaPosListe& APos, double ANetto);
    // The scale in use stopped delivering or cannot weigh the load.
    void DoValueLost(TvykDeviceMettlerV1* ADevice);
    void DoOutOfRange(TvykDeviceMettlerV1* ADevice, TvykDeviceMettler1Range ARange);
    void MeldeKeineVerbindung();
    // The weight line: a weight in the large font, a state in a smaller one.
    void SetWaageText(const QString& AText, bool AGewicht);
    void UnlockPosition();
    // Offers the operator to try an outstanding automatic posting again.
    void BuchungNachholen();
    // An open save that cannot be checked: the operator sends it again or gives
    // it up (each Nein preselected); the save's result afterwards.
    TSpeichernWiegungResult OffeneSpeicherungEntscheiden(const TSpeichernWiegungResult& AOffen);
    void UpdateChart(const QColor& ACurrentColour);
    void BuildWorkspace();

    int FiDezimalstellen = 3;
    double FAktuellerWert = 0.0;
    double FAktuelleTara = 0.0;
    double FAktuelleKorrektur = 0.0;
    std::unique_ptr<TvykDeviceMettlerV1> FDevice1;
    std::unique_ptr<TvykDeviceMettlerV1> FDevice2;
    TvykDeviceMettlerV1* FDeviceUse = nullptr;

    bool m_active = false;
    bool m_taraGenommen = false;
    bool m_saving = false;

    TvykAction* actPrint = nullptr;
    TvykAction* actManuel = nullptr;
    TvykAction* actDeviceTara = nullptr;
    TvykAction* actDeviceNull = nullptr;

    QLabel* lblTargetValue = nullptr;
    QLabel* lblMengeGewogen = nullptr;
    QLabel* lblMengeOffen = nullptr;
    QLabel* lblToleranz = nullptr;
    QLabel* lblWaage = nullptr;
    QLabel* lblDiffValue2 = nullptr;
    QLabel* lblBestandB = nullptr;
    QLabel* lblBestandC = nullptr;
    QLabel* lblBruttoValue = nullptr;
    QLabel* lblTaraValue = nullptr;
    QLabel* lblNettoValue = nullptr;
    QWidget* gpWiegung = nullptr;
    QLabel* lblBedarf = nullptr;
    QLabel* lblAktuellerWert = nullptr;
    QLabel* lblDiffValue = nullptr;
    QLabel* lblLagerbestandwarnung = nullptr;

    QChartView* cMain = nullptr;
    QChart* m_chart = nullptr;
    QValueAxis* m_axisX = nullptr;
    QValueAxis* m_axisY = nullptr;
    QLineSeries* m_currentUpper = nullptr;
    QLineSeries* m_currentLower = nullptr;
    QAreaSeries* sCurrent = nullptr;
    QLineSeries* m_summaryUpper = nullptr;
    QLineSeries* m_summaryLower = nullptr;
    QAreaSeries* sSummary = nullptr;
    QLineSeries* sTarget = nullptr;
};
