/*
 * Makes a grid's columns from its model's header data and keeps track of which ones it made. The
 * constructor hides the model columns the grid already has, and CreateAllItems then walks the
 * fields, lets CreateItemByField accept or refuse each, and finally makes sure one column can be
 * seen. The list of made columns is the shared state: it prevents duplicates, and its order
 * decides which column counts as the first.
 */
#include "controls/GridColumnRule.h"

#include "foundation/Trace.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace {

// Hourglass and frozen drawing for the time the columns are made.
class BusyGrid {
public:
    // Qt stacks override cursors, so this set needs exactly one restore. The destructor supplies
    // it even when an exception leaves the scope, and a copy would restore twice.
    explicit BusyGrid(QTableView& grid) : m_grid(grid) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_grid.setUpdatesEnabled(false);
    }
    ~BusyGrid() {
        m_grid.setUpdatesEnabled(true);
        QGuiApplication::restoreOverrideCursor();
    }
    BusyGrid(const BusyGrid&) = delete;
    BusyGrid& operator=(const BusyGrid&) = delete;

private:
    QTableView& m_grid;
};

QString DisplayLabel(const QAbstractItemModel& model, int column) {
    return model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

}  // namespace

// The model must be on the grid already, since only columns present now are hidden.
TvykGridColumnRule::TvykGridColumnRule(QTableView& AGrid) : m_grid(AGrid) {
    // Columns exist only once they are made.
    if (const QAbstractItemModel* model = m_grid.model()) {
        for (int column = 0; column < model->columnCount(); ++column) {
            m_grid.setColumnHidden(column, true);
        }
    }
}

QString TvykGridColumnRule::FieldName(int AModelColumn) const {
    const QAbstractItemModel* model = m_grid.model();
    if (model == nullptr) {
        return {};
    }
    // A model that does not answer this role falls back to the label, while a valid but empty name
    // is kept.
    const QVariant name = model->headerData(AModelColumn, Qt::Horizontal, FieldNameRole);
    return name.isValid() ? name.toString() : DisplayLabel(*model, AModelColumn);
}

bool TvykGridColumnRule::HasColumn(int AModelColumn) const {
    return std::find(m_columns.begin(), m_columns.end(), AModelColumn) != m_columns.end();
}

bool TvykGridColumnRule::CreateItemByField(int AModelColumn) {
    const QAbstractItemModel* model = m_grid.model();
    if (model == nullptr || DisplayLabel(*model, AModelColumn).startsWith(QStringLiteral("{x}"))) {
        return false;
    }
    // A repeated call still returns true but does not hide the column again, so one already made
    // visible stays so.
    if (!HasColumn(AModelColumn)) {
        m_columns.push_back(AModelColumn);
        m_grid.setColumnHidden(AModelColumn, true);
    }
    return true;
}

void TvykGridColumnRule::CreateAllItems(bool AMissingItemsOnly) {
    const QAbstractItemModel* model = m_grid.model();
    if (model == nullptr) {
        return;
    }
    TvykTrace::DevExpress().LogMessage(
        QStringLiteral("TcxGridDBDataController.CreateAllItems GridView") + m_grid.objectName());
    const BusyGrid busy(m_grid);
    for (int column = 0; column < model->columnCount(); ++column) {
        // A column that exists already is kept as it is in both cases: the grid
        // shows each model column once.
        if (!AMissingItemsOnly || !HasColumn(column)) {
            CreateItemByField(column);
        }
    }
    ShowFirstColumnWhenNoneVisible();
}

void TvykGridColumnRule::ShowFirstColumnWhenNoneVisible() {
    const bool anyVisible = std::any_of(m_columns.begin(), m_columns.end(), [this](int column) {
        return !m_grid.isColumnHidden(column);
    });
    if (anyVisible || m_columns.empty()) {
        return;
    }
    // With made columns VykGuid and Name, the second is shown. If VykGuid is the only one, nothing
    // is shown.
    if (FieldName(m_columns.front()).toLower() != QStringLiteral("vykguid")) {
        m_grid.setColumnHidden(m_columns.front(), false);
    } else if (m_columns.size() >= 2) {
        m_grid.setColumnHidden(m_columns[1], false);
    }
}
