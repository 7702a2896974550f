#pragma once

#include "core/ConstTypes.h"
#include "terminal/CustomView.h"

#include <QStringList>

#include <optional>

class QTableView;
class QTimer;
class TPakGridModel;
class TvykDataSource;

// Step 0: the production orders that the server lists for the view mode and
// area. From here the operator takes an order on ("Weiter"), switches between B-
// and C-weighing, ends the program or, on the BigBag station, starts a BigBag run
// that needs no order. The list reloads every refresh interval.
class TProduktionenView : public TCustomView {
    Q_OBJECT

public:
    TProduktionenView(QWidget* AOwner, TKalvioModul* AWiegeModul, TViewStepMethod AOnPreview,
                      TViewStepMethod AOnNext);
    ~TProduktionenView() override;

    void DataSourceConnect() override;
    void DataSourceDisconnect() override;
    void ViewActivate() override;
    void ViewDeactivate() override;

    // One refresh as the timer runs it; skipped while anything else runs.
    void Timer1Timer();

    TvykAction* actClose = nullptr;
    TvykAction* actPaAuf = nullptr;
    TvykAction* actPaAb = nullptr;
    TvykAction* actPaAuf10 = nullptr;
    TvykAction* actPaAb10 = nullptr;
    TvykAction* actChangeMode = nullptr;
    TvykAction* actSonderfunctions1 = nullptr;
    TvykAction* actSonderfunctions2 = nullptr;
    QTimer* Timer1 = nullptr;
    TvykDataSource* dsoPak = nullptr;
    QTableView* grPak = nullptr;

protected:
    bool LoadInternal() override;
    void actNextExecute() override;
    void actPrevExecute() override;

private:
    void BuildGrid();
    void BuildFooter();
    void actChangeModeExecute();
    void SonderfunktionExecute(TvykBigBagModus AModus);
    // Loads the storage-place stock for the BigBag views; a failure is said.
    bool LadeLagerbestaende();
    void MoveRows(int ADelta);
    void EnableNextByData();
    // Makes the selected row the list's current order; its id, 0 when none.
    int TakeSelectedOrder();
    // The working notes' warnings (an unfinished BigBag dose, outcomes the
    // operator gave up), said once in one panel, then cleared.
    void ShowNotes();
    std::optional<QString> TakeBigBagNote();
    QStringList TakeAufgegebenNotes();

    bool m_active = false;
    TPakGridModel* m_model = nullptr;
};
