#pragma once

#include "core/KalvioModul.h"
#include "core/KontrollRules.h"
#include "terminal/CustomBarcodeView.h"

#include <functional>

class QGroupBox;
class QLabel;
class QTableView;
class TKontrollGridModel;
class TvykDataSource;

// Step 1 of production control. The controller confirms each weighed container
// by scanning its weighing reference ("99") and each whole container taken from
// stock by its goods-receipt reference with piece number ("10"); each control is
// saved on the server at once. When the order is weighed completely (state 3)
// the controller confirms the control: the stock is posted and the control
// label printed.
//
// Only what the server took is marked in the grids; a control or posting the
// server refused is shown with the server's reason.
class TKontrollView : public TCustomBarcodeView {
    Q_OBJECT

public:
    // The order state at which the control can be confirmed.
    static constexpr int kStatusGewogen = 3;

    TKontrollView(QWidget* AOwner, TKalvioModul* AWiegeModul, TViewStepMethod AOnPreview,
                  TViewStepMethod AOnNext);
    ~TKontrollView() override;

    void DataSourceConnect() override;
    void DataSourceDisconnect() override;
    void ViewActivate() override;

    TvykKontrollAnzeigeModus AnzeigeModus() const { return FAnzeigeModus; }
    // Sets the display filter and reloads.
    void SetAnzeigeModus(TvykKontrollAnzeigeModus AValue);
    // The filter button: Alle -> Offen -> Erledigt -> Alle.
    void actPosKontrolleFilterExecute();

    QTableView* WiegungenGrid() const { return tvWiegePosBC; }
    QTableView* GebindeGrid() const { return tvPosA; }
    QLabel* InfoLabel() const { return lblKonrollInfo; }
    TvykAction* FilterAction() const { return actPosKontrolleFilter; }

protected:
    bool LoadInternal() override;
    bool DoInputEingabe(QString& ABarcode) override;
    void DoBarcode(const QString& ABarcode) override;
    // Confirms the control: posts the stock, prints the control label.
    void actNextExecute() override;

private:
    QTableView* MakeGrid(QGroupBox& ABox, TKontrollGridModel& AModel);
    void BuildFooter();
    void WiegungKontrollieren(const KontrollRules::TKontrollCode& ACode);
    void GebindeKontrollieren(const QString& ABarcode, const KontrollRules::TKontrollCode& ACode);
    // After a control the server took or refused: back to the scales on state
    // 1, else the grids are shown afresh.
    void NachKontrolle(int APakStatus);
    // Sends a control; when its open predecessor cannot be checked after its
    // answer window, the controller sends that again (then this one is sent
    // once more) or gives it up, each Nein preselected.
    TKontrollResult MitEntscheidung(const std::function<TKontrollResult()>& ASenden);
    // Prints the control label of the posted order; a failure is said, and the
    // controller may print it again.
    void KontrollEtikettDrucken(TKalvioModul& AModul);
    void Move(TvykDataSource& ASource, int ADelta);

    TvykKontrollAnzeigeModus FAnzeigeModus = TvykKontrollAnzeigeModus::kamAlle;
    TvykDataSource* dsoBC = nullptr;
    TvykDataSource* dsoA = nullptr;
    TKontrollGridModel* m_modelBC = nullptr;
    TKontrollGridModel* m_modelA = nullptr;
    QGroupBox* gbWiegePos = nullptr;
    QGroupBox* gbPosA = nullptr;
    QTableView* tvWiegePosBC = nullptr;
    QTableView* tvPosA = nullptr;
    QWidget* pnlKontrollInfo = nullptr;
    QLabel* lblKonrollInfo = nullptr;

    TvykAction* actPosWiegungAuf = nullptr;
    TvykAction* actPosWiegungAb = nullptr;
    TvykAction* actPosKontrolleAuf = nullptr;
    TvykAction* actPosKontrolleAb = nullptr;
    TvykAction* actPosKontrolleFilter = nullptr;
};
