/*
 * Keeps a view's selection and the table's cursor on the same row. Cursor moves arrive through the
 * model's signal in ShowRow, and the operator's moves go through GridRowChanged to MoveCursor. The
 * m_showing flag marks selection changes made here, so they are not sent back as moves.
 */
#include "controls/GridCursorLink.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

TvykGridCursorLink::TvykGridCursorLink(QAbstractItemView& AView, TvykMemTableModel& AModel)
    : QObject(&AView), m_view(AView), m_model(&AModel) {
    // Comes before the connect below, because setting a model gives the view a new selection
    // model.
    m_view.setModel(&AModel);
    m_view.setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view.setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_view.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { GridRowChanged(current); });
    connect(&AModel, &TvykMemTableModel::CurrentRowChanged, this, &TvykGridCursorLink::ShowRow);
    ShowRow(AModel.CurrentRow());
}

void TvykGridCursorLink::ShowRow(int ARow) {
    QItemSelectionModel* selection = m_view.selectionModel();
    if (!m_model || selection == nullptr) {
        return;
    }
    const QModelIndex current = selection->currentIndex();
    if (ARow < 0) {
        if (current.isValid() || selection->hasSelection()) {
            m_showing = true;
            selection->clear();
            m_showing = false;
        }
        return;
    }
    // Ends the round trip when an accepted move is reported back.
    if (current.isValid() && current.row() == ARow && selection->isRowSelected(ARow)) {
        return;
    }
    const QModelIndex target = m_model->index(ARow, current.isValid() ? current.column() : 0);
    m_showing = true;
    selection->setCurrentIndex(target,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_showing = false;
    m_view.scrollTo(target);
}

void TvykGridCursorLink::GridRowChanged(const QModelIndex& ACurrent) {
    // Selection models shift their current index while rows are inserted or removed, and such
    // shifts must not move the cursor.
    if (m_showing || !m_model || m_model->Updating() || !ACurrent.isValid()) {
        return;
    }
    if (!m_model->MoveCursor(ACurrent.row())) {
        // Put the selection back once the view has finished this change.
        QMetaObject::invokeMethod(
            this, [this] { ShowRow(m_model ? m_model->CurrentRow() : -1); }, Qt::QueuedConnection);
    }
}
