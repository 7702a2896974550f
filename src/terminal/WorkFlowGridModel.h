#pragma once

#include "controls/MemTableModel.h"

// The configuration window's grid over the weighing module's work-flow table:
// the view mode's caption (read only) and its work-flow id, which is edited in
// the grid and posted to the table at once. Rows are neither added nor removed.
class TWorkFlowGridModel : public TvykMemTableModel {
    Q_OBJECT

public:
    static constexpr int kCaptionColumn = 0;
    static constexpr int kWorkFlowColumn = 1;

    explicit TWorkFlowGridModel(QObject* AParent = nullptr);

    Qt::ItemFlags flags(const QModelIndex& AIndex) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    // Posts the id to the table's row; false (and nothing changed) when the row
    // cannot be reached or the table refuses the value.
    bool setData(const QModelIndex& AIndex, const QVariant& AValue,
                 int ARole = Qt::EditRole) override;
};
