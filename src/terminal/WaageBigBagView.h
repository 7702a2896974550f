#pragma once

#include "core/BigBagButtonRules.h"
#include "core/BigBagRun.h"
#include "terminal/CustomBarcodeView.h"

#include <QTimer>

#include <array>
#include <initializer_list>
#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QTableView;
class QWidget;
class IBigBagDosisSpeicher;
class TvykAction;
class TvykDataSource;
class TvykMemTableModel;
class TvykWaageBigBag;
struct TvykBigBagDosingResult;
struct TSpeichernWiegungResult;
struct TvykFunctionResult;

// The work view of the BigBag station (steps 1 and 2). It shows the four
// storage places of the filling line (article, batch, stock, whether a BigBag
// is hung in) and below them the positions of the chosen order or the stock of
// the BigBag storage location, with the line's weights and status. What its
// place buttons do depends on the BigBag sub-mode the order list set: dose an
// order's position, assign a hung-in BigBag to a place by scanning place and
// batch (in either order) or clear a place, fill by hand, or run a place empty.
//
// While the view is shown it takes the component's data and finished notices.
// A refresh reads the rows it needs without moving any table's cursor, so the
// row a run works on stays where the operator put it.
class TWaageBigBagView : public TCustomBarcodeView {
    Q_OBJECT

public:
    TWaageBigBagView(QWidget* AOwner, TKalvioModul* AWiegeModul, TViewStepMethod AOnPreview,
                     TViewStepMethod AOnNext);
    ~TWaageBigBagView() override;

    void DataSourceConnect() override;
    void DataSourceDisconnect() override;
    void ViewActivate() override;
    void ViewDeactivate() override;

    // The place buttons of place AIndex (0 to 3).
    void DoLagerortMethode1(int AIndex);
    void DoLagerortMethode2(int AIndex);

    // Handlers of the component's notices while the view is shown.
    void DoChangeData(QObject* ASender);
    void DoWiegungFinished(QObject* ASender, const TvykBigBagDosingResult& AResult);
    // The line ended the running dose without finishing it; AStand holds what
    // went out.
    void DoRunAborted(QObject* ASender, const QString& AReason,
                      const TvykBigBagDosingResult& AStand);
    // The line went online or offline.
    void DoChangeOnline(QObject* ASender);
    // The PLC did not mirror the assignment of place AIndex back.
    void DoLagerortNichtBestaetigt(QObject* ASender, int AIndex, const QString& AReason);

    void UpdateLagerortLabels();
    void UpdateLagerortButtons();
    void UpdateLagerortBestand();
    static void SetBigBagStatusLabel(QLabel& ALabel, int AStatus);

    int BigBagEinhaengenLzrIdNr() const { return FiBigBagEinhaengenLzrIdNr; }
    int BigBagEinhaengenLpIdNr() const { return FiBigBagEinhaengenLpIdNr; }
    int Lagerort() const { return FiLagerort; }
    bool AutomatikModus() const { return FbAutomatikModus; }
    const TBigBagRun& Run() const { return m_run; }
    const TBigBagAutomatik& Automatik() const { return m_automatik; }

    // Controls, for the main window and tests.
    struct TPlatzAnzeige {
        TvykAction* actMethode1 = nullptr;
        TvykAction* actMethode2 = nullptr;
        QLabel* lblArtikelNr = nullptr;
        QLabel* lblArtikelBezeichnung = nullptr;
        QLabel* lblCharge = nullptr;
        QLabel* lblBestand = nullptr;
        QLabel* lblStatus = nullptr;
    };
    const TPlatzAnzeige& Platz(int AIndex) const { return m_plaetze.at(AIndex); }
    QTableView* Grid() const { return grWaageBigBag; }
    QWidget* WiegungPanel() const { return gpWiegung; }
    QLabel* BruttoLabel() const { return lblBrutto; }
    QLabel* StatusAnlageLabel() const { return lblStatusAnlage; }
    QLabel* BedarfLabel() const { return lblBedarf; }
    QLabel* WaageLabel() const { return lblWaage; }
    QLabel* DifferenzLabel() const { return lblDifferenz; }
    TvykAction* AutomatischWiegenAction() const { return actAutomatischWiegen; }
    TvykAction* AutomatischWiegenBreakAction() const { return actAutomatischWiegenBreak; }
    TvykAction* PrintAction() const { return actPrint; }
    TvykAction* WiegungAbbrechenAction() const { return actWiegungAbbrechen; }
    QLabel* HinweisLabel() const { return lblHinweis; }

signals:
    // A data notice of the line has been shown.
    void DataChangeShown();

protected:
    bool LoadInternal() override;
    bool DoInputEingabe(QString& ABarcode) override;
    void DoBarcode(const QString& ABarcode) override;

private:
    void BuildPlacePanel();
    void BuildGrid();
    void BuildWiegungPanel();
    void BuildFooter();
    void FitToScreen();
    void ShowColumns(std::initializer_list<int> AHidden, int AStretch);
    TvykWaageBigBag* WaageBigBag() const;
    TvykBigBagModus Modus() const;
    // The storage place configured for BigBag place AIndex; 0 when none is.
    static int KonfigurierterLagerplatz(const TConfig& AConfig, int AIndex);
    void RegisterHandlers(bool AOn);
    void SetEingabeEnabled(bool AEnabled);
    // Drops both scanned ids and closes the input.
    void StopEinhaengen();
    void ZeigeAbbruch(const QString& AText);
    // Loads the scanned batch on the scanned place and assigns it to place
    // FiLagerort when every check passes.
    void Einhaengen();
    void ApplyKnoepfe(const TBigBagKnoepfe& AKnoepfe);
    TBigBagAnlagenLage AnlagenLage() const;

    // Dosing (started from a place button in the dosing sub-modes), the
    // automatic run and the confirm with label print.
    void StartDosierung(int AIndex);
    void actAutomatischWiegenExecute();
    void actAutomatischWiegenBreakExecute();
    void actPrintExecute();
    void actWiegungAbbrechenExecute();

    void StartAuftrag(int AIndex);
    void StartManuellAbfuellen(int AIndex);
    void StartLeerfahren(int AIndex);
    // Hands the set-points of place AIndex to the line after the working note
    // is written; false (with the message shown) when the line refused.
    bool SendeSollwert(int AIndex, double ASollwert);
    // Ends a start that did not reach the line: message, position unlocked,
    // "Zurück" enabled, the automatic run stopped.
    void Verweigere(const QString& AText, bool AConfirm = true);
    void UnlockPosition();
    void BestaetigeAuftrag(const TvykBigBagDosingResult& AResult);
    void BucheBestand(const TvykBigBagDosingResult& AResult);
    void BeendeOhneMenge();
    void NaechsterAutomatikPlatz();
    // A place's run ended without a dose: an automatic run does not wait for it.
    void AutomatikOhneDosierung();
    void ZeigeAutomatikStand();
    // The line is idle after the end of the last run: the next place may start.
    bool AnlageBereit() const;
    // The line did not become ready for the next place in time.
    void AutomatikAnlageNichtBereit();
    void UpdateWiegungAbbrechen();
    // The line under the weighing panel: an unsaved dose, a run the line
    // still holds, or a dose that goes long without its finished notice.
    void UpdateHinweis();

    // A dose an earlier run left on record is said before a start notes its own.
    void MeldeVorherigeDosis();
    QString DosisText(double AGewicht) const;
    QString UngespeichertText() const;
    // A line of the BigBag log about the current run.
    void BigBagLog(const QString& AText);
    void NachDemSpeichern(const TSpeichernWiegungResult& AGespeichert, bool ABeendet);
    void HalteUngespeichert(const TSpeichernWiegungResult& AGespeichert);
    void WiederholeSpeichern();
    void VerwirfUngespeichert();

    // Saves the doses; made with the module.
    std::unique_ptr<IBigBagDosisSpeicher> m_speicher;
    TBigBagRun m_run;
    TBigBagAutomatik m_automatik;
    QTimer m_automatikTimer;
    // Points the operator to the cancel when a dose goes long without its
    // finished notice.
    QTimer m_fertigWarnung;
    bool m_fertigWarnungFaellig = false;
    // The automatic run waits for the line to be idle before its next place,
    // at most this long.
    static constexpr int kAnlageBereitFristMs = 30000;
    QTimer m_automatikBereitFrist;
    bool m_automatikWartetAufAnlage = false;
    // The confirmed total lies outside the position's band (automatic run).
    bool m_ausserBand = false;
    QLabel* lblHinweis = nullptr;
    // The stock list's quantity and the position's weighed quantity at the
    // start of the order run, for the correction and the tolerance band.
    double m_startMengeFV = 0.0;
    bool m_positionGesperrt = false;

    bool FbAutomatikModus = false;
    bool FbAutomatikModusBreak = false;
    bool FbAutomatikModusWait = false;
    bool FbMitMengenEingabe = false;
    int FiBigBagEinhaengenLzrIdNr = 0;
    int FiBigBagEinhaengenLpIdNr = 0;
    int FiLagerort = 0;
    int FiLpIdNrUmbuchen = 0;

    std::array<TPlatzAnzeige, kBigBagPlaetze> m_plaetze;
    // An assignment the PLC did not confirm, shown at its place until the
    // place is confirmed, assigned again or cleared.
    std::array<bool, kBigBagPlaetze> m_nichtBestaetigt{};
    TBigBagKnoepfe m_knoepfe;
    bool m_registered = false;

    QWidget* pnlLagerorte = nullptr;
    QGridLayout* m_placeGrid = nullptr;
    QTableView* grWaageBigBag = nullptr;
    TvykDataSource* dsoPap = nullptr;
    TvykDataSource* dsoLagerbestaende = nullptr;
    TvykMemTableModel* tvPap = nullptr;
    TvykMemTableModel* tvLagerbestaende = nullptr;
    QWidget* gpWiegung = nullptr;
    QLabel* lblBrutto = nullptr;
    QLabel* lblStatusAnlage = nullptr;
    QLabel* lblBedarf = nullptr;
    QLabel* lblWaage = nullptr;
    QLabel* lblDifferenz = nullptr;

    TvykAction* actAutomatischWiegen = nullptr;
    TvykAction* actAutomatischWiegenBreak = nullptr;
    TvykAction* actPrint = nullptr;
    TvykAction* actWiegungAbbrechen = nullptr;
};
