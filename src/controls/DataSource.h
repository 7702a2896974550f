#pragma once

#include "platform/memtable/MemTable.h"

#include <QObject>
#include <QPointer>

// Connects data-aware controls (grids, data-bound edits) to a memory table. The
// views switch the table of a data source while they are shown; the controls
// follow. A disabled source shows the controls no table at all.
class TvykDataSource : public QObject {
    Q_OBJECT

public:
    explicit TvykDataSource(QObject* AParent = nullptr);

    TvykMemTable* DataSet() const { return m_dataSet; }
    // nullptr unbinds. A table that is destroyed unbinds itself.
    void SetDataSet(TvykMemTable* ADataSet);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool AEnabled);
    // The table the controls show: the data set while the source is enabled.
    TvykMemTable* ActiveDataSet() const { return m_enabled ? m_dataSet.data() : nullptr; }
    // dsInactive without an active data set.
    TDataSetState State() const;

    // Typing into a data-bound control puts the browsed record into edit state.
    bool AutoEdit = true;
    // Makes the current record editable when it is not yet: true when the data
    // set is editing or inserting afterwards. Never throws.
    bool Edit();

signals:
    // The data set or Enabled changed: linked controls bind to ActiveDataSet().
    void DataSetAssigned();

private:
    QPointer<TvykMemTable> m_dataSet;
    QMetaObject::Connection m_destroyed;
    bool m_enabled = true;
};
