#pragma once

#include "controls/GridCursorLink.h"
#include "controls/MemTableModel.h"

#include <QTableView>

// Read-only grid over a data source (or a table) whose selected row is the
// table's cursor. Columns: SetColumns on the model, or one per field.
class TvykDBGrid : public QTableView {
    Q_OBJECT

public:
    explicit TvykDBGrid(QWidget* AParent = nullptr) : QTableView(AParent), m_model(this) {
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        new TvykGridCursorLink(*this, m_model);  // child of the grid
    }

    TvykMemTableModel& Model() { return m_model; }
    void SetDataSource(TvykDataSource* ASource) { m_model.SetDataSource(ASource); }
    void SetDataSet(TvykMemTable* ATable) { m_model.SetDataSet(ATable); }

private:
    TvykMemTableModel m_model;
};
