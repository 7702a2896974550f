#pragma once

#include "controls/DataSource.h"
#include "foundation/GermanLocale.h"
#include "platform/memtable/MemTable.h"

#include <QAbstractTableModel>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QStringList>

// A grid column bound to a field by name.
struct TvykGridColumn {
    QString FieldName;
    QString Caption;        // empty: the field name
    QString DisplayFormat;  // for numbers, e.g. ",0.000"; empty: plain
};

// Grid model over a memory table: one row per row of the table (in the table's
// filter and order), one column per field or per designed column. It follows the
// table's changes (cursor moves, posts, deletes, filter changes, reloads and
// structure rebuilds, also those made through another table of its attach group)
// and reports where the table's cursor is; TvykGridCursorLink makes a view follow
// it. While the table's controls are disabled it reports nothing; the table's
// single change notice on enabling brings it up to date.
//
// Designed columns stay as they are when the table is reloaded, so a view keeps
// their widths and hidden states. Without them the columns are the fields; they
// are rebuilt (model reset) only when the field names change.
class TvykMemTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Header data of a column: the field name (for TvykGridColumnRule).
    static constexpr int FieldNameRole = Qt::UserRole;
    // Cell data: the stored value; an invalid QVariant for null.
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit TvykMemTableModel(QObject* AParent = nullptr);

    TvykMemTable* DataSet() const { return m_table; }
    void SetDataSet(TvykMemTable* ATable);
    // Follows the data source's active data set from now on (nullptr: stop).
    void SetDataSource(TvykDataSource* ASource);
    TvykDataSource* DataSource() const { return m_source; }

    // Fixed columns; an empty list makes one column per field.
    void SetColumns(const QList<TvykGridColumn>& AColumns);
    // The field of a column; -1 when the table has no such field.
    int FieldIndex(int AColumn) const;
    QString FieldName(int AColumn) const;

    // Row of the table's cursor; -1 without a current row.
    int CurrentRow() const;
    // Moves the table's cursor to the row (posting a pending edit, as every move
    // does). False when the row does not exist, the table's controls are disabled
    // (code is working through the table) or the pending record could not be
    // posted; the reason goes to the trace.
    bool MoveCursor(int ARow);
    // True while the model is adjusting its rows; views must not move the cursor then.
    bool Updating() const { return m_updating; }

    QLocale Locale() const { return m_locale; }
    void SetLocale(const QLocale& ALocale);

    int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex& AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation,
                        int ARole = Qt::DisplayRole) const override;

signals:
    // The table's cursor is now on this row (-1: none).
    void CurrentRowChanged(int ARow);

protected:
    // The value of a cell: the edit buffer on the row being edited.
    QVariant CellValue(int ARow, int AField) const;
    // Operator text of a cell; override for texts of your own.
    virtual QString DisplayText(int ARow, int AColumn, const QVariant& AValue) const;

private:
    void Bind(TvykMemTable* ATable);
    void Refresh();
    void ResetAll();
    void AdjustRowCount(int ACount);
    void RowChanged(int ARow);
    void CursorMoved();
    void CurrentRowEdited();
    QStringList TableFieldNames() const;
    void MapFields();
    int TableRowCount() const;

    QPointer<TvykMemTable> m_table;
    QPointer<TvykDataSource> m_source;
    QList<QMetaObject::Connection> m_tableConnections;
    QMetaObject::Connection m_sourceConnection;
    QList<TvykGridColumn> m_designed;
    QStringList m_autoFields;  // the fields that make the columns without designed ones
    QList<int> m_fieldOfColumn;
    int m_rowCount = 0;
    bool m_updating = false;
    QLocale m_locale = vykGermanLocale();
};
