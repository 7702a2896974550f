#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

class TvykMemTable;

// The positions grid: the visible rows of the position table with the columns
// the operator sees; quantities as ",0.000" and the article unit. The rows are
// read when the table reports a change, with the table's cursor put back.
class TPapGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TPapGridModel(QObject* AParent = nullptr);

    // Binds the table (not owned); null unbinds.
    void SetTable(TvykMemTable* ATable);
    bool IsBound() const { return !m_table.isNull(); }

    int rowCount(const QModelIndex& AParent = {}) const override;
    int columnCount(const QModelIndex& AParent = {}) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation,
                        int ARole = Qt::DisplayRole) const override;

private:
    void Reread();

    QPointer<TvykMemTable> m_table;
    QList<QStringList> m_rows;
    bool m_reading = false;
};
