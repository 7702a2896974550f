/*
 * Presents a memory table to Qt views and turns the table's notices into model signals. Bind
 * connects the table, ResetAll rebuilds columns and rows, and Refresh adjusts the rows while the
 * columns stay. The model keeps its own row count, because views may only see it change between
 * the begin and end calls. That count can differ from the table's for a while, so the handlers
 * compare the two and reads are checked. Each full update ends by announcing the cursor row, after
 * the updating flag has been put back.
 */
#include "controls/MemTableModel.h"

#include "foundation/NumberFormat.h"
#include "foundation/Trace.h"
#include "foundation/VariantFunctions.h"

#include <QScopedValueRollback>

#include <utility>

namespace {

bool IsNumber(TvykValueKind kind) {
    return kind == TvykValueKind::Integer || kind == TvykValueKind::Float;
}

}  // namespace

TvykMemTableModel::TvykMemTableModel(QObject* AParent) : QAbstractTableModel(AParent) {}

void TvykMemTableModel::SetDataSource(TvykDataSource* ASource) {
    disconnect(m_sourceConnection);
    m_source = ASource;
    if (ASource != nullptr) {
        // The handler asks m_source when the signal arrives, so it binds whatever table is active
        // at that time.
        m_sourceConnection = connect(ASource, &TvykDataSource::DataSetAssigned, this, [this] {
            Bind(m_source ? m_source->ActiveDataSet() : nullptr);
        });
    }
    Bind(ASource != nullptr ? ASource->ActiveDataSet() : nullptr);
}

// A table set directly ends the following of a data source, which would otherwise replace it at
// its next change.
void TvykMemTableModel::SetDataSet(TvykMemTable* ATable) {
    disconnect(m_sourceConnection);
    m_source = nullptr;
    Bind(ATable);
}

void TvykMemTableModel::Bind(TvykMemTable* ATable) {
    // When the table is destroyed, m_table is already null by the time the destroyed signal calls
    // Bind(nullptr), so both sides are equal. The connections still in the list show that the old
    // rows have yet to be cleared, and the reset must go ahead.
    if (ATable == m_table && (ATable != nullptr || m_tableConnections.isEmpty())) {
        return;
    }
    for (const QMetaObject::Connection& connection : std::as_const(m_tableConnections)) {
        disconnect(connection);
    }
    m_tableConnections.clear();
    m_table = ATable;
    if (ATable != nullptr) {
        m_tableConnections = {
            connect(ATable, &TvykMemTable::DataSetChanged, this, &TvykMemTableModel::Refresh),
            connect(ATable, &TvykMemTable::RecordChanged, this, &TvykMemTableModel::RowChanged),
            connect(ATable, &TvykMemTable::Scrolled, this, &TvykMemTableModel::CursorMoved),
            connect(ATable, &TvykMemTable::StateChanged, this,
                    &TvykMemTableModel::CurrentRowEdited),
            connect(ATable, &TvykMemTable::FieldChanged, this,
                    &TvykMemTableModel::CurrentRowEdited),
            connect(ATable, &QObject::destroyed, this, [this] { Bind(nullptr); }),
        };
    }
    ResetAll();
}

void TvykMemTableModel::SetColumns(const QList<TvykGridColumn>& AColumns) {
    m_designed = AColumns;
    ResetAll();
}

void TvykMemTableModel::SetLocale(const QLocale& ALocale) {
    m_locale = ALocale;
    // Without rows or columns there is no valid index to report.
    if (m_rowCount > 0 && columnCount() > 0) {
        emit dataChanged(index(0, 0), index(m_rowCount - 1, columnCount() - 1));
    }
}

QStringList TvykMemTableModel::TableFieldNames() const {
    QStringList names;
    if (m_table) {
        for (const TvykFieldDef& def : m_table->FieldDefs()) {
            names << def.Name;
        }
    }
    return names;
}

// Fills one field position per column. Designed names are matched without regard to case, and a
// missing field gives -1 so the column keeps its place: designed Name and Foo over fields ID and
// NAME give 1 and -1. Without designed columns the positions come from m_autoFields, which must be
// up to date before this call.
void TvykMemTableModel::MapFields() {
    m_fieldOfColumn.clear();
    if (m_designed.isEmpty()) {
        for (int i = 0; i < m_autoFields.size(); ++i) {
            m_fieldOfColumn << i;
        }
        return;
    }
    for (const TvykGridColumn& column : std::as_const(m_designed)) {
        int field = -1;
        if (m_table) {
            const QList<TvykFieldDef>& defs = m_table->FieldDefs();
            for (int i = 0; i < defs.size() && field < 0; ++i) {
                if (defs[i].Name.compare(column.FieldName, Qt::CaseInsensitive) == 0) {
                    field = i;
                }
            }
        }
        m_fieldOfColumn << field;
    }
}

int TvykMemTableModel::TableRowCount() const {
    return m_table && m_table->Active() ? m_table->RecordCount() : 0;
}

void TvykMemTableModel::ResetAll() {
    {
        const QScopedValueRollback<bool> updating(m_updating, true);
        beginResetModel();
        m_autoFields = TableFieldNames();
        MapFields();
        m_rowCount = TableRowCount();
        endResetModel();
    }
    // Sent after the block, when Updating is false again. A reset makes views lose their current
    // index, so the row has to be announced even if the cursor never moved.
    emit CurrentRowChanged(CurrentRow());
}

void TvykMemTableModel::Refresh() {
    if (m_designed.isEmpty() && TableFieldNames() != m_autoFields) {
        ResetAll();  // other columns
        return;
    }
    {
        const QScopedValueRollback<bool> updating(m_updating, true);
        // Designed columns stay, but their fields may now sit at other positions in the table.
        MapFields();
        AdjustRowCount(TableRowCount());
        if (m_rowCount > 0 && columnCount() > 0) {
            emit dataChanged(index(0, 0), index(m_rowCount - 1, columnCount() - 1));
        }
    }
    emit CurrentRowChanged(CurrentRow());
}

// Keeps the columns (and with them the view's column settings) while the number
// of rows changes.
void TvykMemTableModel::AdjustRowCount(int ACount) {
    if (ACount < m_rowCount) {
        beginRemoveRows(QModelIndex(), ACount, m_rowCount - 1);
        m_rowCount = ACount;
        endRemoveRows();
    } else if (ACount > m_rowCount) {
        beginInsertRows(QModelIndex(), m_rowCount, ACount - 1);
        m_rowCount = ACount;
        endInsertRows();
    }
}

void TvykMemTableModel::RowChanged(int ARow) {
    // A different count means that more than this row has changed, so repainting it alone would
    // leave the view wrong.
    if (TableRowCount() != m_rowCount || ARow < 0 || ARow >= m_rowCount) {
        Refresh();
        return;
    }
    if (columnCount() > 0) {
        emit dataChanged(index(ARow, 0), index(ARow, columnCount() - 1));
    }
    emit CurrentRowChanged(CurrentRow());
}

void TvykMemTableModel::CursorMoved() {
    // A filter change moves the cursor before it reports the new rows.
    if (TableRowCount() != m_rowCount) {
        Refresh();
        return;
    }
    emit CurrentRowChanged(CurrentRow());
}

// The cells of the edited row come from the edit buffer, so a state or field change alters what
// they show. The cursor stays where it is and is not announced.
void TvykMemTableModel::CurrentRowEdited() {
    const int row = CurrentRow();
    if (row >= 0 && row < m_rowCount && columnCount() > 0) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

int TvykMemTableModel::CurrentRow() const {
    if (!m_table || !m_table->Active()) {
        return -1;
    }
    // RecNo counts from 1, so record 1 is row 0 and a RecNo of 0 gives -1. A row beyond the
    // model's own count also gives -1, because views do not have it yet.
    const int row = m_table->RecNo() - 1;
    return row < m_rowCount ? row : -1;
}

bool TvykMemTableModel::MoveCursor(int ARow) {
    if (!m_table || !m_table->Active() || ARow < 0 || ARow >= TableRowCount()) {
        return false;
    }
    if (m_table->ControlsDisabled()) {
        TvykTrace::Main().LogMessage(
            QStringLiteral("TvykMemTableModel.MoveCursor: controls disabled, cursor stays"));
        return false;
    }
    // Returns before SetRecNo, so choosing the row the cursor is already on does not post a
    // pending edit.
    if (ARow == CurrentRow()) {
        return true;
    }
    // The refusal becomes a return value here, as the call comes from a view's selection signal.
    // Only TvykDataSetError is caught.
    try {
        m_table->SetRecNo(ARow + 1);
    } catch (const TvykDataSetError& error) {
        TvykTrace::Main().LogValue(QStringLiteral("TvykMemTableModel.MoveCursor"), error.Message());
        return false;
    }
    return true;
}

int TvykMemTableModel::rowCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : m_rowCount;
}

int TvykMemTableModel::columnCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : static_cast<int>(m_fieldOfColumn.size());
}

int TvykMemTableModel::FieldIndex(int AColumn) const {
    if (AColumn < 0 || AColumn >= m_fieldOfColumn.size() || !m_table) {
        return -1;
    }
    const int field = m_fieldOfColumn[AColumn];
    // The map may be older than the table's structure until the next Refresh, so a position past
    // the last field counts as missing.
    return field < m_table->FieldDefs().size() ? field : -1;
}

QString TvykMemTableModel::FieldName(int AColumn) const {
    if (AColumn < 0 || AColumn >= m_fieldOfColumn.size()) {
        return {};
    }
    // A designed column gives its name even when the table has no such field.
    return m_designed.isEmpty() ? m_autoFields.value(AColumn) : m_designed[AColumn].FieldName;
}

QVariant TvykMemTableModel::CellValue(int ARow, int AField) const {
    // Rows may lag behind the table while its controls are disabled: such reads
    // stay in range and give null.
    if (!m_table || !m_table->Active() || AField < 0) {
        return {};
    }
    // The row being edited is read from the current record, so input not yet posted shows in the
    // grid. In other states RecordAt serves every row.
    if (m_table->State() == TDataSetState::dsEdit && ARow == m_table->RecNo() - 1) {
        return m_table->CurrentRecord().Value(AField);
    }
    return m_table->RecordAt(ARow).Value(AField);
}

// Expects a column that has a field, which data checks before calling. Null returns before the
// table is touched. The locale matters only for numbers with a display format; other values take
// the plain text form.
QString TvykMemTableModel::DisplayText(int /*ARow*/, int AColumn, const QVariant& AValue) const {
    if (!AValue.isValid()) {
        return {};
    }
    const TvykValueKind kind =
        vykFieldValueKind(m_table->FieldDefs()[FieldIndex(AColumn)].DataType);
    if (kind == TvykValueKind::Bytes) {
        return QStringLiteral("(BLOB)");
    }
    const QString format = m_designed.isEmpty() ? QString() : m_designed[AColumn].DisplayFormat;
    if (IsNumber(kind) && !format.isEmpty()) {
        return TvykNumberFormat::Format(AValue.toDouble(), format, m_locale);
    }
    return TvykVariantFunctions::vykVarToStrDef(AValue, QString());
}

QVariant TvykMemTableModel::data(const QModelIndex& AIndex, int ARole) const {
    if (!AIndex.isValid() || AIndex.row() >= m_rowCount) {
        return {};
    }
    const int field = FieldIndex(AIndex.column());
    // A designed column without a field stays blank, for every role.
    if (field < 0) {
        return {};
    }
    switch (ARole) {
        case Qt::DisplayRole:
            return DisplayText(AIndex.row(), AIndex.column(), CellValue(AIndex.row(), field));
        case ValueRole:
            return CellValue(AIndex.row(), field);
        case Qt::TextAlignmentRole:
            if (IsNumber(vykFieldValueKind(m_table->FieldDefs()[field].DataType))) {
                return QVariant::fromValue<int>(Qt::AlignRight | Qt::AlignVCenter);
            }
            return {};
        default:
            return {};
    }
}

QVariant TvykMemTableModel::headerData(int ASection, Qt::Orientation AOrientation,
                                       int ARole) const {
    if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= columnCount()) {
        // Row headers end up here too, and Qt's default numbers them from 1.
        return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
    }
    if (ARole == FieldNameRole) {
        return FieldName(ASection);
    }
    if (ARole == Qt::DisplayRole) {
        const QString caption = m_designed.isEmpty() ? QString() : m_designed[ASection].Caption;
        // This text is also what TvykGridColumnRule tests, so a caption starting with "{x}" keeps
        // the column out of its grid.
        return caption.isEmpty() ? FieldName(ASection) : caption;
    }
    return {};
}
