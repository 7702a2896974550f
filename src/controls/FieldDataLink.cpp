/*
 * Keeps a line edit and one field of a table's current record in step. Signals from the table lead
 * to Reload, which shows the field's value; typing puts the record into edit state and marks the
 * input as pending. UpdateData later writes it, called by the edit or by the handler that Bind
 * registers with the table. m_showing and m_writing keep the two directions from triggering each
 * other.
 */
#include "controls/FieldDataLink.h"

#include "platform/memtable/FieldValue.h"

#include <QLineEdit>
#include <QScopedValueRollback>

#include <utility>

TvykFieldDataLink::TvykFieldDataLink(QLineEdit& AEdit, ShowFunction AShow, ReadFunction ARead)
    : QObject(&AEdit), m_edit(AEdit), m_show(std::move(AShow)), m_read(std::move(ARead)) {
    connect(&AEdit, &QLineEdit::textEdited, this, &TvykFieldDataLink::TextEdited);
}

void TvykFieldDataLink::SetDataSource(TvykDataSource* ASource) {
    for (const QMetaObject::Connection& connection : std::as_const(m_sourceConnections)) {
        disconnect(connection);
    }
    m_source = ASource;
    if (ASource != nullptr) {
        m_sourceConnections = {
            connect(ASource, &TvykDataSource::DataSetAssigned, this, &TvykFieldDataLink::Bind),
            // A freed source unbinds the edit: its input must no longer stop the
            // table's posts, which nothing could write it through any more.
            connect(ASource, &QObject::destroyed, this, &TvykFieldDataLink::Bind),
        };
    }
    Bind();
}

void TvykFieldDataLink::SetDataField(const QString& AName) {
    m_dataField = AName;
    Reload();
}

TvykMemTable* TvykFieldDataLink::DataSet() const {
    return m_source ? m_source->ActiveDataSet() : nullptr;
}

void TvykFieldDataLink::Bind() {
    TvykMemTable* table = DataSet();
    // A table that is already connected is left alone, so the update handler is not registered
    // twice; the value is still reloaded.
    if (table != m_table || m_tableConnections.isEmpty()) {
        if (m_table) {
            // The handler is registered under this link, so the old table has to drop it or it
            // would go on calling UpdateData here.
            m_table->RemoveUpdateRecordHandlers(this);
        }
        for (const QMetaObject::Connection& connection : std::as_const(m_tableConnections)) {
            disconnect(connection);
        }
        m_tableConnections.clear();
        m_table = table;
        if (table != nullptr) {
            m_tableConnections = {
                connect(table, &TvykMemTable::DataSetChanged, this,
                        &TvykFieldDataLink::RecordMayHaveChanged),
                connect(table, &TvykMemTable::Scrolled, this,
                        &TvykFieldDataLink::RecordMayHaveChanged),
                connect(table, &TvykMemTable::RecordChanged, this, &TvykFieldDataLink::RowChanged),
                connect(table, &TvykMemTable::StateChanged, this, &TvykFieldDataLink::StateChanged),
                connect(table, &TvykMemTable::FieldChanged, this, &TvykFieldDataLink::FieldChanged),
            };
            table->AddUpdateRecordHandler(this, [this] {
                QString error;
                if (!UpdateData(error)) {
                    // The handler returns nothing, so an exception is its way to report a failed
                    // write and its text to the table.
                    throw TvykDataSetError(error);
                }
            });
        }
    }
    Reload();
}

int TvykFieldDataLink::FieldIndex() const {
    const TvykMemTable* table = DataSet();
    return table != nullptr && table->Active() && !m_dataField.isEmpty()
               ? table->FindField(m_dataField)
               : -1;
}

QVariant TvykFieldDataLink::Value() const {
    const TvykMemTable* table = DataSet();
    const int field = FieldIndex();
    // RecNo 0 means there is no current record. A record being inserted or edited is exempt, so
    // its values are shown even then.
    if (field < 0 || (!Editing() && table->RecNo() == 0)) {
        return {};
    }
    return table->Value(field);
}

bool TvykFieldDataLink::Editing() const {
    const TvykMemTable* table = DataSet();
    return table != nullptr &&
           (table->State() == TDataSetState::dsEdit || table->State() == TDataSetState::dsInsert);
}

bool TvykFieldDataLink::CanModify() const {
    const TvykMemTable* table = DataSet();
    // The field test comes first because a valid index also proves that the source and the table
    // exist.
    return FieldIndex() >= 0 && (Editing() || (m_source->AutoEdit && !table->IsEmpty()));
}

bool TvykFieldDataLink::Edit() {
    if (FieldIndex() < 0) {
        return false;
    }
    // Entering edit state can raise StateChanged while m_modified is still false. Without this
    // flag the reload would overwrite the character just typed.
    const QScopedValueRollback<bool> writing(m_writing,
                                             true);  // entering edit state changes no value
    return Editing() || m_source->Edit();
}

// Discards pending input, since m_modified is cleared before the field's value is shown. During
// the link's own writes it does nothing, which keeps the text in the edit.
void TvykFieldDataLink::Reload() {
    if (m_writing) {
        return;
    }
    const QScopedValueRollback<bool> showing(m_showing, true);
    m_modified = false;
    m_show(Value());
}

void TvykFieldDataLink::RecordMayHaveChanged() {
    // While the record is still being edited (e.g. another view of the rows posted
    // its own record), the operator's pending input stays.
    if (!(m_modified && Editing())) {
        Reload();
    }
}

void TvykFieldDataLink::RowChanged(int ARow) {
    const TvykMemTable* table = DataSet();
    // Rows count from 0 and RecNo from 1: the third record has RecNo 3 and is row 2.
    if (table != nullptr && ARow == table->RecNo() - 1) {
        RecordMayHaveChanged();
    }
}

void TvykFieldDataLink::StateChanged() {
    // A new record shows its empty values; entering edit state changes nothing.
    if (!m_writing) {
        RecordMayHaveChanged();
    }
}

// Unlike the record signals, a change to this very field replaces pending input too. The link's
// own write does not, because Reload returns while m_writing is set.
void TvykFieldDataLink::FieldChanged(int AField) {
    if (AField == FieldIndex()) {
        Reload();
    }
}

void TvykFieldDataLink::TextEdited() {
    if (m_showing) {
        return;
    }
    if (!Edit()) {
        Reload();  // no record that may be changed: the typing is undone
        return;
    }
    // Set only once the record is in edit state, so pending input always has a record it can go
    // to.
    m_modified = true;
}

// Without pending input this succeeds and writes nothing. After a failure m_modified stays set, so
// the input is kept and the next call tries again.
bool TvykFieldDataLink::UpdateData(QString& AErrorText) {
    if (!m_modified) {
        return true;
    }
    QVariant value;
    if (!m_read(value, AErrorText)) {
        return false;
    }
    if (!WriteValue(value, AErrorText)) {
        return false;
    }
    m_modified = false;
    return true;
}

bool TvykFieldDataLink::WriteValue(const QVariant& AValue, QString& AErrorText) {
    const int field = FieldIndex();
    if (field < 0 || !Edit()) {
        AErrorText = QStringLiteral("Der Datensatz kann nicht bearbeitet werden.");
        return false;
    }
    try {
        // SetValue can raise FieldChanged, and the flag stops that signal from reloading the edit
        // halfway through. The rollback resets it even when SetValue throws.
        const QScopedValueRollback<bool> writing(m_writing, true);
        DataSet()->SetValue(field, AValue);
    } catch (const TvykDataSetError& error) {
        AErrorText = error.Message();
        return false;
    }
    return true;
}

QString TvykFieldDataLink::EditText(const QVariant& AValue) {
    return vykFieldValueText(AValue);
}

// The edit becomes the link's QObject parent and deletes it, so the caller must not. This also
// lets both lambdas hold the edit by reference.
TvykFieldDataLink& TvykFieldDataLink::ForText(QLineEdit& AEdit) {
    return *new TvykFieldDataLink(
        AEdit, [&AEdit](const QVariant& AValue) { AEdit.setText(EditText(AValue)); },
        [&AEdit](QVariant& AValue, QString&) {
            AValue = AEdit.text();
            return true;
        });
}

void TvykFieldBound::ClearField(bool AShowsValue, const QVariant& AEmpty) {
    QString error;
    if (AShowsValue && m_link.CanModify() && m_link.WriteValue(AEmpty, error)) {
        // The write itself suppresses reloading, so the emptied value has to be shown explicitly.
        m_link.Reload();
    }
}
