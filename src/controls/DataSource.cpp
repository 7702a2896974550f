/*
 * The table and the enabled switch together decide what linked controls show, and DataSetAssigned
 * is emitted after a real change of either. Edit moves a browsing table into edit state on behalf
 * of a control.
 */
#include "controls/DataSource.h"

#include "foundation/Trace.h"

TvykDataSource::TvykDataSource(QObject* AParent) : QObject(AParent) {}

void TvykDataSource::SetDataSet(TvykMemTable* ADataSet) {
    if (ADataSet == m_dataSet) {
        return;
    }
    // Without this, the later destruction of the old table would clear the new one.
    disconnect(m_destroyed);
    m_dataSet = ADataSet;
    if (ADataSet != nullptr) {
        m_destroyed = connect(ADataSet, &QObject::destroyed, this, [this] {
            m_dataSet = nullptr;
            emit DataSetAssigned();
        });
    }
    emit DataSetAssigned();
}

void TvykDataSource::SetEnabled(bool AEnabled) {
    if (AEnabled != m_enabled) {
        m_enabled = AEnabled;
        emit DataSetAssigned();
    }
}

TDataSetState TvykDataSource::State() const {
    const TvykMemTable* table = ActiveDataSet();
    return table != nullptr ? table->State() : TDataSetState::dsInactive;
}

bool TvykDataSource::Edit() {
    TvykMemTable* table = ActiveDataSet();
    if (table == nullptr || !table->Active()) {
        return false;
    }
    if (table->State() == TDataSetState::dsBrowse && AutoEdit) {
        try {
            table->Edit();
        } catch (const TvykDataSetError& error) {
            // No current record: nothing to edit.
            TvykTrace::Main().LogValue(QStringLiteral("TvykDataSource.Edit"), error.Message());
        }
    }
    // The state is read again because Edit may have failed above; a table already inserting gives
    // true without an Edit call, and a browsing one with AutoEdit off gives false.
    return table->State() == TDataSetState::dsEdit || table->State() == TDataSetState::dsInsert;
}
