#pragma once

#include "controls/MemTableModel.h"

#include <QObject>
#include <QPointer>

class QAbstractItemView;
class QModelIndex;

// Makes a view and the table behind its TvykMemTableModel follow each other:
// selecting a row moves the table's cursor, and every move of the cursor (or a
// change that moves it) selects its row. A move the table refuses (a pending
// record that cannot be posted, controls disabled) puts the selection back on
// the table's cursor. Sets the model on the view; lives as the view's child.
class TvykGridCursorLink : public QObject {
    Q_OBJECT

public:
    TvykGridCursorLink(QAbstractItemView& AView, TvykMemTableModel& AModel);

private:
    void ShowRow(int ARow);
    void GridRowChanged(const QModelIndex& ACurrent);

    QAbstractItemView& m_view;
    QPointer<TvykMemTableModel> m_model;
    bool m_showing = false;
};
