#pragma once

#include "controls/MemTableModel.h"

// The positions grid's model: the operator's columns of the position table, the
// quantities as ",0.000" followed by a blank and the row's article unit.
class TPapGridModel : public TvykMemTableModel {
    Q_OBJECT

public:
    explicit TPapGridModel(QObject* AParent = nullptr);

    bool IsBound() const { return DataSet() != nullptr; }

protected:
    QString DisplayText(int ARow, int AColumn, const QVariant& AValue) const override;
};
