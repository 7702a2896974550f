#pragma once

#include "terminal/CustomBarcodeView.h"

#include <QString>
#include <QTimer>

#include <optional>

class QGroupBox;
class QLabel;
class QTableView;
class TPapGridModel;

enum class TvykPosAnzeigeModus { pamOffen, pamErledit };

// Step 1 of B- and C-weighing: the recipe positions of the chosen order. For each
// scanned goods-receipt reference it starts the scale in use, loads the batch's
// stock, checks it against the positions (fixed place, expiry, older batches,
// stock, recipe), locks the position for this station and opens the scale view.
// It also switches B/C weighing, open/weighed positions and the two scales, and
// reprints the last weighing label.
//
// A scan is handled from start to answer without a refresh in between; every
// value it judges is read from the rows it located. A lock it took is released
// on every way that does not lead into the scale view.
class TPositionenView : public TCustomBarcodeView {
    Q_OBJECT

public:
    TPositionenView(QWidget* AOwner, TKalvioModul* AWiegeModul, TViewStepMethod AOnPreview,
                    TViewStepMethod AOnNext);
    ~TPositionenView() override;

    void DataSourceConnect() override;
    void DataSourceDisconnect() override;
    void ViewActivate() override;
    void ViewDeactivate() override;

    TvykPosAnzeigeModus Mode() const { return FMode; }
    void SetMode(TvykPosAnzeigeModus AValue);

    // The refresh tick: reloads the positions unless a scan or message is running.
    void Timer1Timer();
    // The actions of the footer.
    void actChangeModeExecute();
    void actChangeViewExecute();
    void actChangeWaageExecute();
    void actPrintLastWiegungExecute();

    QTimer& RefreshTimer() { return Timer1; }
    QTableView* Grid() const { return grPap; }
    QGroupBox* DataBox() const { return gbData; }
    QLabel* ActiveWaageLabel() const { return lblActiveWaage; }
    TvykAction* ChangeModeAction() const { return actChangeMode; }
    TvykAction* ChangeWaageAction() const { return actChangeWaage; }
    TvykAction* ChangeViewAction() const { return actChangeView; }

protected:
    bool LoadInternal() override;
    bool DoInputEingabe(QString& ABarcode) override;
    void DoBarcode(const QString& ABarcode) override;
    void actNextExecute() override;
    void actPrevExecute() override;

private:
    // A scanned batch that passed every check, with the values of its position
    // row and its stock as they were read during the checks.
    struct TGepruefterScan {
        int LzrIdNr = 0;
        QString Allergen;
        int WsStatus = 0;
        QString ArtBez;
        double MengeFV = 0.0;
        QString LbsLpKz;
    };
    // Loads the batch and runs the checks; none after a refusal (shown).
    std::optional<TGepruefterScan> PruefeReferenz(const QString& ABarcode, int ALzrIdNr,
                                                  int ADezimalstellen);
    // Locks the position, shows the warnings and goes on to the scale view.
    void SperrenUndWiegen(const TGepruefterScan& AScan, int ADezimalstellen);
    void UpdateModeAction();
    void StyleGrid();
    // The order's weighing status of the current mode ("status_wt_b"/"_c").
    int OrderWeighingStatus();
    void ReloadPositions();

    TvykPosAnzeigeModus FMode = TvykPosAnzeigeModus::pamOffen;
    QGroupBox* gbData = nullptr;
    QTableView* grPap = nullptr;
    TPapGridModel* m_model = nullptr;
    QWidget* pnlInfo = nullptr;
    QLabel* lblActiveWaage = nullptr;
    QTimer Timer1;
    bool m_active = false;

    TvykAction* actPapAuf = nullptr;
    TvykAction* actPapAb = nullptr;
    TvykAction* actPrintLastWiegung = nullptr;
    TvykAction* actChangeView = nullptr;
    TvykAction* actChangeWaage = nullptr;
    TvykAction* actChangeMode = nullptr;
};
