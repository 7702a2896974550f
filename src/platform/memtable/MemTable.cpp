/*
 * Keeps datasets in memory whose field definitions and rows lie in a TvykMemTableCommon that
 * several attached tables can share, while every table has its own cursor, filter, index choice
 * and edit buffer. A change to the shared data is announced through Changed, which raises version
 * counters and tells the other tables. A table holds a list of pointers to the rows it shows, and
 * Sync rebuilds that list when the counters have moved on. AddFieldDef needs a closed table; after
 * Open, Edit or Append fills a buffer that Post writes into the shared rows.
 */
#include "platform/memtable/MemTable.h"

#include "platform/memtable/FieldValue.h"
#include "platform/memtable/MainThread.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Holds the mutex for its lifetime if take is true; otherwise m_mutex stays null and the
// destructor has nothing to release. Copying is forbidden because two objects would unlock the
// same mutex twice.
class OptionalLock {
public:
    OptionalLock(std::mutex& mutex, bool take) : m_mutex(take ? &mutex : nullptr) {
        if (m_mutex) {
            m_mutex->lock();
        }
    }
    ~OptionalLock() {
        if (m_mutex) {
            m_mutex->unlock();
        }
    }
    OptionalLock(const OptionalLock&) = delete;
    OptionalLock& operator=(const OptionalLock&) = delete;

private:
    std::mutex* m_mutex;
};

// Trims the names and drops blank parts: "Name; ;City" gives "Name" and "City".
QStringList SplitFieldNames(const QString& names) {
    QStringList result;
    for (const QString& name : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!name.trimmed().isEmpty()) {
            result << name.trimmed();
        }
    }
    return result;
}

}  // namespace

// ---------------------------------------------------------------- common

TvykMemTable* TvykMemTableCommon::vykAttachTable(int AIndex) {
    OptionalLock lock(m_lock, !m_standalone);
    if (AIndex < 0 || static_cast<std::size_t>(AIndex) >= m_attached.size()) {
        throw std::out_of_range("vykAttachTable: index out of range");
    }
    // Can be null: DetachTable leaves an empty slot behind, so a caller walking from 0 to
    // AttachCount() has to test the pointer.
    return m_attached[static_cast<std::size_t>(AIndex)];
}

int TvykMemTableCommon::AttachCount() {
    OptionalLock lock(m_lock, !m_standalone);
    return static_cast<int>(m_attached.size());
}

int TvykMemTableCommon::AttachPosition(TvykMemTable* table) {
    OptionalLock lock(m_lock, !m_standalone);
    m_attached.push_back(table);
    return static_cast<int>(m_attached.size()) - 1;
}

// Blanks the slot instead of erasing it, so the positions that AttachPosition returned to other
// tables stay right. AttachCount therefore goes on counting the slot.
void TvykMemTableCommon::DetachTable(TvykMemTable* table) {
    OptionalLock lock(m_lock, !m_standalone);
    std::replace(m_attached.begin(), m_attached.end(), table, static_cast<TvykMemTable*>(nullptr));
}

// Maps lower-case names to positions, which makes field lookup case-insensitive. It has to run
// after a change to m_fieldDefs and before Changed, since the tables told there may look fields
// up.
void TvykMemTableCommon::RebuildFieldIndex() {
    m_fieldIndex.clear();
    for (int i = 0; i < m_fieldDefs.size(); ++i) {
        m_fieldIndex.insert(m_fieldDefs[i].Name.toLower(), i);
    }
}

// A structure change raises both counters, because rows laid out for the old fields are stale too.
// The origin is left out and brings itself up to date; a null origin tells every attached table.
void TvykMemTableCommon::Changed(TvykMemTable* origin, bool structure) {
    ++m_rowsVersion;
    if (structure) {
        ++m_structureVersion;
    }
    // Copy: a notified table may attach or detach others.
    const std::vector<TvykMemTable*> tables = m_attached;
    for (TvykMemTable* table : tables) {
        if (table != nullptr && table != origin) {
            table->CommonChanged(structure);
        }
    }
}

// ---------------------------------------------------------------- record, field

QVariant TvykRecordRef::Value(int field) const {
    return field >= 0 && field < m_values.size() ? m_values[field] : QVariant();
}

const QVariant& TvykRecordRef::ValueRef(int field) const {
    static const QVariant none;
    return field >= 0 && field < m_values.size() ? m_values[field] : none;
}

// An unknown name becomes index -1, for which the overload by index gives null;
// TvykMemTable::FieldByName throws in that case.
QVariant TvykRecordRef::Value(const QString& fieldName) const {
    return Value(m_table.m_common->m_fieldIndex.value(fieldName.toLower(), -1));
}

const TvykFieldDef& TvykField::Def() const {
    return m_table->FieldDefs()[m_index];
}

QVariant TvykField::Value() const {
    return m_table->Value(m_index);
}

void TvykField::SetValue(const QVariant& value) {
    m_table->SetValue(m_index, value);
}

QString TvykField::AsString() const {
    return vykFieldValueText(Value());
}

qint64 TvykField::AsInteger() const {
    return Value().toLongLong();
}

double TvykField::AsFloat() const {
    return Value().toDouble();
}

bool TvykField::AsBoolean() const {
    return Value().toBool();
}

QDateTime TvykField::AsDateTime() const {
    const QVariant value = Value();
    if (value.typeId() == QMetaType::QDate) {
        return value.toDate().startOfDay();
    }
    if (value.typeId() == QMetaType::QTime) {
        // A time alone needs a day to become a date-time: 08:30 gives 1899-12-30 08:30.
        return QDateTime(QDate(1899, 12, 30), value.toTime());
    }
    return value.toDateTime();
}

QByteArray TvykField::AsBytes() const {
    return Value().toByteArray();
}

// ---------------------------------------------------------------- table: life, structure

TvykMemTable::TvykMemTable(QObject* parent)
    : QObject(parent), m_common(std::make_shared<TvykMemTableCommon>()) {
    m_common->AttachPosition(this);
}

TvykMemTable::~TvykMemTable() {
    // Clears the slot so that Changed no longer calls this table. The shared data itself goes away
    // with the last table that holds m_common.
    m_common->DetachTable(this);
}

const QList<TvykFieldDef>& TvykMemTable::FieldDefs() const {
    return m_common->m_fieldDefs;
}

void TvykMemTable::CheckActive() const {
    if (!Active()) {
        throw TvykDataSetError(
            QStringLiteral("Operation nicht möglich: die Tabelle ist geschlossen"));
    }
}

void TvykMemTable::CheckClosed(const char* operation) const {
    if (Active()) {
        throw TvykDataSetError(
            QStringLiteral("%1 nicht möglich: die Tabelle ist geöffnet").arg(operation));
    }
}

void TvykMemTable::CheckEditing() const {
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert) {
        throw TvykDataSetError(
            QStringLiteral("Die Tabelle ist nicht im Bearbeitungs- oder Einfügemodus"));
    }
}

// Moving the cursor implies saving: a pending edit is posted first. If Post throws, for instance
// over an empty required field, the caller's move does not take place and the table stays in its
// edit state.
void TvykMemTable::CheckBrowseMode() {
    CheckActive();
    if (m_state != TDataSetState::dsBrowse) {
        Post();
    }
}

void TvykMemTable::AddFieldDef(const QString& name, TFieldType type, int size, bool required) {
    VYK_ASSERT_MAIN_THREAD();
    CheckClosed("Feld anlegen");
    if (name.isEmpty() || m_common->m_fieldIndex.contains(name.toLower())) {
        throw TvykDataSetError(QStringLiteral("Feldname '%1' ist leer oder doppelt").arg(name));
    }
    if (vykFieldValueKind(type) == TvykValueKind::None) {
        throw TvykDataSetError(QStringLiteral("Feldtyp %1 wird nicht unterstützt (Feld '%2')")
                                   .arg(vykFieldTypeName(type), name));
    }
    m_common->m_fieldDefs.append(TvykFieldDef{name, type, size, required});
    m_common->RebuildFieldIndex();
    // Existing rows get a null for the new field, which keeps the length of Values equal to the
    // number of definitions. Sorting and Locate index into Values without a check and depend on
    // this.
    for (auto& row : m_common->m_rows) {
        row->Values.append(QVariant());
    }
    m_common->Changed(this, true);
}

// The rows go together with the definitions, because their values are found by field position
// alone.
void TvykMemTable::ClearFields() {
    VYK_ASSERT_MAIN_THREAD();
    CheckClosed("Felder löschen");
    m_common->m_fieldDefs.clear();
    m_common->m_rows.clear();
    m_common->RebuildFieldIndex();
    m_fieldsCreated = false;
    m_common->Changed(this, true);
}

void TvykMemTable::CreateFields() {
    m_fieldsCreated = true;
}

// Gives 0 until the fields are created, even when definitions exist; Value and SetValue refuse
// every index until then.
int TvykMemTable::FieldCount() const {
    return m_fieldsCreated ? static_cast<int>(FieldDefs().size()) : 0;
}

int TvykMemTable::FindField(const QString& name) const {
    return m_fieldsCreated ? m_common->m_fieldIndex.value(name.toLower(), -1) : -1;
}

TvykField TvykMemTable::FieldByName(const QString& name) {
    const int index = FindField(name);
    if (index < 0) {
        throw TvykDataSetError(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
    }
    return TvykField(*this, index);
}

TvykField TvykMemTable::Field(int index) {
    if (index < 0 || index >= FieldCount()) {
        throw TvykDataSetError(QStringLiteral("Feldnummer %1 außerhalb des Bereichs").arg(index));
    }
    return TvykField(*this, index);
}

// ---------------------------------------------------------------- open, close, sync

void TvykMemTable::Open() {
    VYK_ASSERT_MAIN_THREAD();
    if (Active()) {
        return;
    }
    if (FieldDefs().isEmpty()) {
        throw TvykDataSetError(QStringLiteral("Tabelle kann nicht geöffnet werden: keine Felder"));
    }
    m_fieldsCreated = true;
    // Has to be set before Sync, because RebuildVisible leaves the row list empty for an inactive
    // table.
    m_state = TDataSetState::dsBrowse;
    m_seenRows = 0;
    m_current = nullptr;
    Sync();
    MoveTo(0);
    NotifyDataSetChanged();
}

void TvykMemTable::Close() {
    VYK_ASSERT_MAIN_THREAD();
    if (!Active()) {
        return;
    }
    // A pending edit is thrown away here, not posted; a caller that wants to keep it has to call
    // Post first.
    m_buffer.clear();
    m_state = TDataSetState::dsInactive;
    m_fieldsCreated = false;  // default field objects live while the table is open
    m_visible.clear();
    m_current = nullptr;
    m_cursor = -1;
    m_bof = m_eof = true;
    NotifyDataSetChanged();
}

// Called before the row list or the cursor is used, so that changes made through another attached
// table show up on the next access. It costs two comparisons when nothing has changed.
void TvykMemTable::Sync() const {
    if (m_seenStructure != m_common->m_structureVersion) {
        m_seenStructure = m_common->m_structureVersion;
        // The structure step comes first because it forces the row step below. With no current row
        // left, the rebuild keeps the cursor's position instead of looking for its old row.
        m_current = nullptr;
        m_seenRows = 0;
    }
    if (m_seenRows != m_common->m_rowsVersion) {
        RebuildVisible();
    }
}

bool TvykMemTable::Passes(const Record& record) const {
    return !m_filtered || !m_filter || m_filter(TvykRecordRef(*this, record.Values));
}

void TvykMemTable::RebuildVisible() const {
    // Noted before the filter runs, so that a filter function which asks this table for something
    // like its record count does not start a second rebuild inside this one.
    m_seenRows = m_common->m_rowsVersion;
    m_visible.clear();
    if (!Active()) {
        return;
    }
    m_visible.reserve(m_common->m_rows.size());
    for (const auto& row : m_common->m_rows) {
        if (Passes(*row)) {
            m_visible.push_back(row.get());
        }
    }
    const auto index = std::find_if(m_indexes.begin(), m_indexes.end(),
                                    [&](const IndexDef& def) { return def.Name == m_indexName; });
    if (index != m_indexes.end()) {
        QList<int> fields;
        for (const QString& name : SplitFieldNames(index->Fields)) {
            // Looked up by name on every rebuild, since the fields may have changed after
            // vykAddIndex checked them; a name that no longer exists drops out of the sort.
            const int field = m_common->m_fieldIndex.value(name.toLower(), -1);
            if (field >= 0) {
                fields << field;
            }
        }
        // The first field that differs decides. The stable sort leaves rows with equal keys in the
        // order in which they are stored.
        std::stable_sort(m_visible.begin(), m_visible.end(), [&](Record* a, Record* b) {
            for (int field : fields) {
                const int order = vykCompareFieldValues(a->Values[field], b->Values[field]);
                if (order != 0) {
                    return order < 0;
                }
            }
            return false;
        });
    }
    // The cursor follows its row when sorting has moved it. If the row is no longer listed, the
    // position is kept as far as possible: cursor 4 in a list now 3 rows long becomes 2.
    const auto found = std::find(m_visible.begin(), m_visible.end(), m_current);
    if (m_current != nullptr && found != m_visible.end()) {
        m_cursor = static_cast<int>(found - m_visible.begin());
    } else {
        m_cursor = m_visible.empty()
                       ? -1
                       : std::clamp(m_cursor, 0, static_cast<int>(m_visible.size()) - 1);
    }
    m_current = m_cursor >= 0 ? m_visible[static_cast<std::size_t>(m_cursor)] : nullptr;
    if (m_visible.empty()) {
        m_bof = m_eof = true;
    }
}

// Called by Changed on the other tables of the group. It does not rebuild the row list itself; the
// listeners of the event read the table again, and Sync does the work then.
void TvykMemTable::CommonChanged(bool structure) {
    if (structure && m_state != TDataSetState::dsInactive && m_state != TDataSetState::dsBrowse) {
        // The edit buffer is laid out by the old fields, so a structure change discards it. A mere
        // row change leaves a pending edit alone.
        m_buffer.clear();
        m_state = TDataSetState::dsBrowse;
    }
    // An open table needs at least one field, the same rule that Open enforces.
    if (structure && Active() && FieldDefs().isEmpty()) {
        Close();
        return;
    }
    if (Active()) {
        NotifyDataSetChanged();
    }
}

// ---------------------------------------------------------------- cursor

int TvykMemTable::RecordCount() const {
    Sync();
    return static_cast<int>(m_visible.size());
}

int TvykMemTable::CurrentIndex() const {
    Sync();
    return m_cursor;
}

int TvykMemTable::RecNo() const {
    return CurrentIndex() + 1;
}

// Searches from the back because appended rows stand there. A row that the filter hides is not
// found, and the cursor then stays where it was.
void TvykMemTable::PlaceCursorOn(Record* record) {
    const auto found = std::find(m_visible.rbegin(), m_visible.rend(), record);
    if (found != m_visible.rend()) {
        // Turns the reverse position into an index: for the last of 5 rows, rend - found is 5,
        // which gives 4.
        m_cursor = static_cast<int>(m_visible.rend() - found) - 1;
        m_current = record;
        m_bof = m_eof = false;
    }
}

// Clamps the index, so 7 in a table of 3 rows lands on 2. It clears both end flags on a table with
// rows, which is why First and Last set theirs after the call.
void TvykMemTable::MoveTo(int index) {
    Sync();
    const int count = static_cast<int>(m_visible.size());
    if (count == 0) {
        m_cursor = -1;
        m_current = nullptr;
        m_bof = m_eof = true;
        return;
    }
    m_cursor = std::clamp(index, 0, count - 1);
    m_current = m_visible[static_cast<std::size_t>(m_cursor)];
    m_bof = m_eof = false;
}

void TvykMemTable::First() {
    VYK_ASSERT_MAIN_THREAD();
    CheckBrowseMode();
    MoveTo(0);
    m_bof = true;
    NotifyScroll();
}

void TvykMemTable::Last() {
    VYK_ASSERT_MAIN_THREAD();
    CheckBrowseMode();
    MoveTo(RecordCount() - 1);
    m_eof = true;
    NotifyScroll();
}

void TvykMemTable::Next() {
    VYK_ASSERT_MAIN_THREAD();
    CheckBrowseMode();
    const int index = CurrentIndex();
    if (index + 1 < RecordCount()) {
        MoveTo(index + 1);
        NotifyScroll();
    } else {
        // On the last row the cursor stays put and just the flag changes, without a scroll event.
        // A loop over the rows therefore ends on Eof, not on a changed position.
        m_eof = true;
    }
}

void TvykMemTable::Prior() {
    VYK_ASSERT_MAIN_THREAD();
    CheckBrowseMode();
    const int index = CurrentIndex();
    if (index > 0) {
        MoveTo(index - 1);
        NotifyScroll();
    } else {
        m_bof = true;
    }
}

void TvykMemTable::SetRecNo(int recNo) {
    VYK_ASSERT_MAIN_THREAD();
    CheckBrowseMode();
    // Record numbers start at 1. A number out of range, or that of the current row, moves nothing,
    // but a pending edit has been posted by then.
    if (recNo >= 1 && recNo <= RecordCount() && recNo != RecNo()) {
        MoveTo(recNo - 1);
        NotifyScroll();
    }
}

bool TvykMemTable::Locate(const QString& fieldNames, const QVariantList& values,
                          TvykLocateOptions options) {
    VYK_ASSERT_MAIN_THREAD();
    CheckBrowseMode();
    const QStringList names = SplitFieldNames(fieldNames);
    if (names.size() != values.size() || names.isEmpty()) {
        throw TvykDataSetError(QStringLiteral("Locate: Felder und Werte passen nicht zusammen"));
    }
    QList<int> fields;
    QVariantList wanted;
    for (int i = 0; i < names.size(); ++i) {
        // FieldByName throws for an unknown field, whereas a value that the field's type cannot
        // take just means that nothing is found.
        fields << FieldByName(names[i]).Index();
        const TvykFieldDef& def = FieldDefs()[fields.last()];
        const bool text = vykFieldValueKind(def.DataType) == TvykValueKind::Text;
        try {
            wanted << (text ? QVariant(values[i].isValid() ? QVariant(values[i].toString())
                                                           : QVariant())
                            : vykConvertFieldValue(def, values[i]));
        } catch (const TvykDataSetError&) {
            return false;  // a value that no field value can equal
        }
    }
    const Qt::CaseSensitivity cs =
        options.CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const auto matches = [&](const Record& record) {
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant& have = record.Values[fields[i]];
            const QVariant& want = wanted[i];
            // Null equals null and nothing else; an empty text does not match it.
            if (!want.isValid() || !have.isValid()) {
                if (want.isValid() != have.isValid()) {
                    return false;
                }
                continue;
            }
            // PartialKey and CaseInsensitive have an effect on text fields alone: with both set,
            // "mei" finds "Meier". Other kinds have to be equal.
            if (want.typeId() == QMetaType::QString) {
                const QString text = have.toString();
                const bool equal = options.PartialKey ? text.startsWith(want.toString(), cs)
                                                      : text.compare(want.toString(), cs) == 0;
                if (!equal) {
                    return false;
                }
            } else if (vykCompareFieldValues(have, want) != 0) {
                return false;
            }
        }
        return true;
    };
    // Goes through the rows this table shows, in their order, and stops at the first match.
    // Without a match the cursor stays where it is.
    Sync();
    for (std::size_t i = 0; i < m_visible.size(); ++i) {
        if (matches(*m_visible[i])) {
            MoveTo(static_cast<int>(i));
            NotifyScroll();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- editing

const QVariantList& TvykMemTable::CurrentValues() const {
    static const QVariantList none;
    // During an edit the buffer is read, so fields show values that are not posted yet. The
    // returned reference is good until the buffer or the row changes.
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert) {
        return m_buffer;
    }
    Sync();
    return m_current != nullptr ? m_current->Values : none;
}

QVariant TvykMemTable::Value(int field) const {
    if (field < 0 || field >= FieldCount()) {
        throw TvykDataSetError(QStringLiteral("Feldnummer %1 außerhalb des Bereichs").arg(field));
    }
    const QVariantList& values = CurrentValues();
    return field < values.size() ? values[field] : QVariant();
}

QVariant TvykMemTable::Convert(int field, const QVariant& value) const {
    return vykConvertFieldValue(FieldDefs()[field], value);
}

void TvykMemTable::SetValue(int field, const QVariant& value) {
    VYK_ASSERT_MAIN_THREAD();
    CheckEditing();
    if (field < 0 || field >= FieldCount()) {
        throw TvykDataSetError(QStringLiteral("Feldnummer %1 außerhalb des Bereichs").arg(field));
    }
    // Convert can throw; the assignment has then not happened and the buffer still holds the old
    // value.
    m_buffer[field] = Convert(field, value);
    if (ControlsDisabled()) {
        m_changePending = true;
    } else {
        emit FieldChanged(field);
    }
}

TvykRecordRef TvykMemTable::CurrentRecord() const {
    return TvykRecordRef(*this, CurrentValues());
}

// Reads the stored rows, so an edit in progress does not show here, unlike in CurrentRecord. A row
// number out of range gives a record whose values all read as null.
TvykRecordRef TvykMemTable::RecordAt(int row) const {
    static const QVariantList none;
    Sync();
    if (row < 0 || static_cast<std::size_t>(row) >= m_visible.size()) {
        return TvykRecordRef(*this, none);
    }
    return TvykRecordRef(*this, m_visible[static_cast<std::size_t>(row)]->Values);
}

void TvykMemTable::Append() {
    VYK_ASSERT_MAIN_THREAD();
    CheckBrowseMode();
    // Starts with a null for every field. No shared row exists until Post, so Cancel just has to
    // drop the buffer.
    m_buffer = QVariantList(FieldDefs().size());
    m_state = TDataSetState::dsInsert;
    NotifyStateChanged();
}

void TvykMemTable::Edit() {
    VYK_ASSERT_MAIN_THREAD();
    CheckActive();
    // A second Edit, or an Edit during an insert, keeps the buffer with the changes made so far.
    if (m_state != TDataSetState::dsBrowse) {
        return;
    }
    Sync();
    if (m_current == nullptr) {
        throw TvykDataSetError(QStringLiteral("Kein aktueller Datensatz zum Bearbeiten"));
    }
    m_buffer = m_current->Values;
    m_state = TDataSetState::dsEdit;
    NotifyStateChanged();
}

void TvykMemTable::Post() {
    VYK_ASSERT_MAIN_THREAD();
    CheckEditing();
    // Runs before the check for required fields, so a handler can still fill them in. An exception
    // from here or from that check leaves the buffer and the edit state as they are.
    RunUpdateRecordHandlers();
    for (int i = 0; i < FieldDefs().size(); ++i) {
        if (FieldDefs()[i].Required && !m_buffer[i].isValid()) {
            throw TvykDataSetError(
                QStringLiteral("Feld '%1' muss einen Wert haben").arg(FieldDefs()[i].Name));
        }
    }
    // The row list has to be current before the new row is added: the short cuts below mark it as
    // up to date without rebuilding it.
    Sync();
    const bool inserted = m_state == TDataSetState::dsInsert;
    const bool simpleOrder = m_indexName.isEmpty();
    Record* record = nullptr;
    if (inserted) {
        // Rows are held by pointer, so growing m_rows does not move a Record and the addresses in
        // the row lists stay valid.
        m_common->m_rows.push_back(std::make_unique<Record>(Record{std::move(m_buffer)}));
        record = m_common->m_rows.back().get();
    } else {
        record = m_current;
        record->Values = std::move(m_buffer);
    }
    m_buffer.clear();
    m_state = TDataSetState::dsBrowse;
    m_current = record;
    m_common->Changed(this, false);
    // An edit that moves its row (index order) or hides it (filter) changes the
    // rows, not only one of them.
    bool rowsChanged = false;
    if (inserted && simpleOrder && Passes(*record)) {
        // Appending keeps the order: no need to rebuild this table's row list.
        m_visible.push_back(record);
        // Changed has just raised the counter. Taking over its value tells Sync that this list
        // already includes the change and saves a rebuild.
        m_seenRows = m_common->m_rowsVersion;
    } else if (!inserted && simpleOrder && Passes(*record)) {
        m_seenRows = m_common->m_rowsVersion;
    } else {
        RebuildVisible();
        rowsChanged = true;
    }
    PlaceCursorOn(record);
    // An edit that stays in place reports its one row; -1 makes the listeners read the whole table
    // again.
    NotifyPosted(inserted || rowsChanged ? -1 : m_cursor);
}

void TvykMemTable::Cancel() {
    VYK_ASSERT_MAIN_THREAD();
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert) {
        m_buffer.clear();
        m_state = TDataSetState::dsBrowse;
        NotifyDataSetChanged();
    }
}

void TvykMemTable::Delete() {
    VYK_ASSERT_MAIN_THREAD();
    CheckActive();
    // A record being inserted is not stored yet, so dropping the buffer is enough. In edit state
    // the changes are dropped below and the stored row is deleted as well.
    if (m_state == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    Cancel();
    Sync();
    if (m_current == nullptr) {
        throw TvykDataSetError(QStringLiteral("Kein aktueller Datensatz zum Löschen"));
    }
    auto& rows = m_common->m_rows;
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.get() == m_current; });
    // The pointer leaves the list before the row is freed, so the list does not point to a deleted
    // record when the other tables are told.
    m_visible.erase(m_visible.begin() + m_cursor);
    rows.erase(row);
    m_common->Changed(this, false);
    m_seenRows = m_common->m_rowsVersion;
    m_current = nullptr;
    // The same index now belongs to the row that followed. After the last of 3 rows is deleted,
    // index 2 is clamped to 1; an empty table gets cursor -1.
    MoveTo(m_cursor);
    NotifyDataSetChanged();
    NotifyScroll();
}

void TvykMemTable::AppendRecords(std::vector<QVariantList> rows) {
    AppendRows(std::move(rows), true);
}

void TvykMemTable::AppendConvertedRecords(std::vector<QVariantList> rows) {
    AppendRows(std::move(rows), false);
}

// Works in two passes: the first converts and checks the whole batch, the second stores it. A bad
// row therefore throws before anything is added. The update-record handlers do not run for these
// rows.
void TvykMemTable::AppendRows(std::vector<QVariantList> rows, bool convert) {
    VYK_ASSERT_MAIN_THREAD();
    CheckBrowseMode();
    const QList<TvykFieldDef>& defs = FieldDefs();
    std::vector<TvykValueKind> kinds;
    kinds.reserve(std::size_t(defs.size()));
    for (const TvykFieldDef& def : defs) {
        // Looked up once per field here instead of once per value in the loop below.
        kinds.push_back(vykFieldValueKind(def.DataType));
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        QVariantList& values = rows[r];
        try {
            if (values.size() > defs.size()) {
                throw TvykDataSetError(
                    QStringLiteral("%1 Werte für %2 Felder").arg(values.size()).arg(defs.size()));
            }
            // A short row is filled up with nulls, which the required check below then sees.
            values.resize(defs.size());
            for (int i = 0; i < defs.size(); ++i) {
                if (convert) {
                    vykConvertFieldValueInPlace(defs[i], kinds[std::size_t(i)], values[i]);
                }
                if (defs[i].Required && !values[i].isValid()) {
                    throw TvykDataSetError(
                        QStringLiteral("Feld '%1' muss einen Wert haben").arg(defs[i].Name));
                }
            }
        } catch (const TvykDataSetError& error) {
            // Adds the position within the batch, counted from 1, so a fault in rows[0] is
            // reported as "(Zeile 1)".
            throw TvykDataSetError(error.Message() + QStringLiteral(" (Zeile %1)").arg(r + 1));
        }
    }
    if (rows.empty()) {
        return;
    }
    // As in Post, the row list has to be current before the new rows are added to it directly.
    Sync();
    auto& stored = m_common->m_rows;
    const std::size_t first = stored.size();
    stored.reserve(first + rows.size());
    for (QVariantList& values : rows) {
        stored.push_back(std::make_unique<Record>(Record{std::move(values)}));
    }
    m_common->Changed(this, false);
    if (m_indexName.isEmpty()) {
        // Appending keeps the order: only the new rows join this table's row list.
        for (std::size_t i = first; i < stored.size(); ++i) {
            if (Passes(*stored[i])) {
                m_visible.push_back(stored[i].get());
            }
        }
        m_seenRows = m_common->m_rowsVersion;
    } else {
        RebuildVisible();
    }
    PlaceCursorOn(stored.back().get());
    NotifyPosted(-1);
}

// Removes the rows for every attached table, not just those this table's filter shows. The field
// definitions stay.
void TvykMemTable::EmptyTable() {
    VYK_ASSERT_MAIN_THREAD();
    Cancel();
    m_common->m_rows.clear();
    m_common->Changed(this, false);
    m_current = nullptr;
    MoveTo(0);
    NotifyDataSetChanged();
}

// ---------------------------------------------------------------- filter, indexes

void TvykMemTable::SetFilter(TvykRecordFilter filter) {
    m_filter = std::move(filter);
    if (m_filtered && Active()) {
        // Marks the row list as stale although the shared rows have not changed, because the
        // counters know nothing of this table's own filter.
        m_seenRows = 0;
        First();
        NotifyDataSetChanged();
    }
}

void TvykMemTable::SetFiltered(bool filtered) {
    if (filtered == m_filtered) {
        return;
    }
    m_filtered = filtered;
    if (Active()) {
        m_seenRows = 0;
        First();
        NotifyDataSetChanged();
    }
}

// Just records the index; sorting happens in RebuildVisible once SetIndexName has chosen it. Field
// names are matched without regard to case, index names exactly.
void TvykMemTable::vykAddIndex(const QString& Name, const QString& Fields) {
    for (const QString& name : SplitFieldNames(Fields)) {
        if (!m_common->m_fieldIndex.contains(name.toLower())) {
            throw TvykDataSetError(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
        }
    }
    auto existing = std::find_if(m_indexes.begin(), m_indexes.end(),
                                 [&](const IndexDef& def) { return def.Name == Name; });
    if (existing != m_indexes.end()) {
        throw TvykDataSetError(QStringLiteral("Index '%1' existiert bereits").arg(Name));
    }
    m_indexes.push_back(IndexDef{Name, Fields});
}

QStringList TvykMemTable::IndexNames() const {
    QStringList names;
    for (const IndexDef& def : m_indexes) {
        names << def.Name;
    }
    return names;
}

// An empty name goes back to the order in which the rows are stored.
void TvykMemTable::SetIndexName(const QString& name) {
    if (!name.isEmpty() && std::none_of(m_indexes.begin(), m_indexes.end(),
                                        [&](const IndexDef& def) { return def.Name == name; })) {
        throw TvykDataSetError(QStringLiteral("Index '%1' nicht gefunden").arg(name));
    }
    m_indexName = name;
    if (Active()) {
        CheckBrowseMode();
        m_seenRows = 0;
        // Re-sorts while m_current is still set, so the cursor stays on its record even though its
        // number may change.
        Sync();
        NotifyDataSetChanged();
    }
}

// Visits the shown rows in order without moving the cursor or firing scroll events; an unposted
// edit is not seen. AVisit must not change the rows, since the loop runs over m_visible itself.
void TvykMemTable::ForEachRecord(const std::function<void(const TvykRecordRef&)>& AVisit) const {
    VYK_ASSERT_MAIN_THREAD();
    Sync();
    for (const Record* record : m_visible) {
        AVisit(TvykRecordRef(*this, record->Values));
    }
}

// ---------------------------------------------------------------- controls, events

void TvykMemTable::DisableControls() {
    // Calls nest: after two of them the events come back with the second EnableControls.
    ++m_disableCount;
}

void TvykMemTable::EnableControls() {
    // However many changes were held back, one DataSetChanged stands for them. A call without a
    // matching DisableControls does nothing, because the count does not go below 0.
    if (m_disableCount > 0 && --m_disableCount == 0 && m_changePending) {
        m_changePending = false;
        emit DataSetChanged();
    }
}

void TvykMemTable::NotifyDataSetChanged() {
    if (ControlsDisabled()) {
        m_changePending = true;
    } else {
        emit DataSetChanged();
    }
}

void TvykMemTable::NotifyStateChanged() {
    if (ControlsDisabled()) {
        m_changePending = true;
    } else {
        emit StateChanged();
    }
}

void TvykMemTable::AddUpdateRecordHandler(QObject* owner, std::function<void()> handler) {
    m_updateRecordHandlers.push_back(UpdateRecordHandler{owner, std::move(handler)});
}

// Also clears out entries whose Owner is null, as RunUpdateRecordHandlers does before it calls the
// rest.
void TvykMemTable::RemoveUpdateRecordHandlers(const QObject* owner) {
    std::erase_if(m_updateRecordHandlers,
                  [owner](const UpdateRecordHandler& h) { return h.Owner == owner || !h.Owner; });
}

void TvykMemTable::RunUpdateRecordHandlers() {
    if (m_updateRecordHandlers.empty()) {
        return;
    }
    std::erase_if(m_updateRecordHandlers, [](const UpdateRecordHandler& h) { return !h.Owner; });
    // Copy: a handler may add or remove handlers.
    const std::vector<UpdateRecordHandler> handlers = m_updateRecordHandlers;
    for (const UpdateRecordHandler& h : handlers) {
        if (h.Owner) {
            h.Handler();
        }
    }
}

void TvykMemTable::NotifyScroll() {
    // While controls are disabled the after-scroll callback is skipped as well, and EnableControls
    // does not make up for it; NotifyPosted treats its callback the same way.
    if (ControlsDisabled()) {
        m_changePending = true;
        return;
    }
    emit Scrolled(m_cursor);
    if (m_afterScroll) {
        m_afterScroll(*this);
    }
}

void TvykMemTable::NotifyPosted(int row) {
    if (ControlsDisabled()) {
        m_changePending = true;
        return;
    }
    if (row < 0) {
        emit DataSetChanged();
    } else {
        emit RecordChanged(row);
    }
    if (m_afterPost) {
        m_afterPost(*this);
    }
}

// ---------------------------------------------------------------- attach groups, copies

void TvykMemTable::AttachTo(TvykMemTable& master) {
    VYK_ASSERT_MAIN_THREAD();
    CheckClosed("Anhängen");
    if (&master == this || master.m_common == m_common) {
        return;
    }
    // The table gives up its own definitions and rows here and takes on those of the master's
    // group; they are freed if no other table holds them.
    m_common->DetachTable(this);
    m_common = master.m_common;
    m_common->AttachPosition(this);
    m_fieldsCreated = false;
    // The remembered counters belong to the old group and mean nothing in the new one; 0 marks the
    // structure and the row list as stale.
    m_seenRows = m_seenStructure = 0;
}

void TvykMemTable::Detach() {
    VYK_ASSERT_MAIN_THREAD();
    Close();
    auto own = std::make_shared<TvykMemTableCommon>();
    // The definitions are copied but not the rows, so the table ends up closed, empty and alone in
    // a group of its own.
    own->m_fieldDefs = m_common->m_fieldDefs;
    own->RebuildFieldIndex();
    m_common->DetachTable(this);
    m_common = std::move(own);
    m_common->AttachPosition(this);
    m_seenRows = m_seenStructure = 0;
}

void TvykMemTable::CreateTableAs(const TvykMemTable& source) {
    VYK_ASSERT_MAIN_THREAD();
    CheckClosed("Struktur kopieren");
    if (source.m_common == m_common) {
        return;
    }
    const QList<TvykFieldDef> defs = source.FieldDefs();
    // Clears the definitions and rows of the whole group, so tables attached to this one take on
    // the new structure too, and those that are open close.
    ClearFields();
    m_common->m_fieldDefs = defs;
    m_common->RebuildFieldIndex();
    m_common->Changed(this, true);
    // Tests whether the upper-case class name occurs in the list text. For other classes
    // FieldCount stays 0 until Open creates the fields.
    if (QString::fromLatin1(vykCreateFieldsAtOnceClasses)
            .contains(source.DataSetClassName().toUpper())) {
        CreateFields();
    }
}

void TvykMemTable::LoadFromDataSet(const TvykMemTable& source) {
    VYK_ASSERT_MAIN_THREAD();
    CheckBrowseMode();
    if (source.m_common == m_common) {
        throw TvykDataSetError(
            QStringLiteral("Eine Tabelle kann nicht aus ihrer eigenen Gruppe geladen werden"));
    }
    source.Sync();
    QList<int> sourceFields;
    // Fields are paired by name, not by position; -1 marks a field the source lacks, which stays
    // null in every row.
    for (const TvykFieldDef& def : FieldDefs()) {
        sourceFields << source.FindField(def.Name);
    }
    std::vector<std::unique_ptr<Record>> rows;
    rows.reserve(source.m_visible.size());
    // Takes the rows the source shows, in its filter and index order, and without an edit it has
    // not posted.
    for (const Record* from : source.m_visible) {
        auto record = std::make_unique<Record>(Record{QVariantList(FieldDefs().size())});
        for (int i = 0; i < sourceFields.size(); ++i) {
            if (sourceFields[i] >= 0) {
                record->Values[i] = Convert(i, from->Values[sourceFields[i]]);
            }
        }
        rows.push_back(std::move(record));
    }
    // Replaces the old rows in one step after every conversion has succeeded; an exception above
    // leaves them as they were. Required fields are not checked here.
    m_common->m_rows = std::move(rows);
    m_common->Changed(this, false);
    m_current = nullptr;
    m_seenRows = 0;
    MoveTo(0);
    NotifyDataSetChanged();
}

void TvykMemTable::CopyRecords(TvykMemTable& source, TvykMemTable& destination, int count) {
    VYK_ASSERT_MAIN_THREAD();
    source.CheckActive();
    destination.CheckActive();
    // Starts at the source's current record, and a negative count means up to the end: from record
    // 3 of 5, -1 copies records 3, 4 and 5.
    for (int copied = 0; (count < 0 || copied < count) && !source.IsEmpty(); ++copied) {
        // A destination already in edit or insert state receives the first record in that buffer
        // instead of in a new one.
        if (destination.State() == TDataSetState::dsBrowse) {
            destination.Append();
        }
        for (int i = 0; i < destination.FieldCount(); ++i) {
            const int from = source.FindField(destination.FieldDefs()[i].Name);
            if (from < 0) {
                continue;
            }
            try {
                destination.SetValue(i, source.Value(from));
            } catch (const TvykDataSetError&) {
                // A value that does not fit leaves that field empty; the others go on.
            }
        }
        // With the flag set and a count of 1 the destination stays in its edit state, so the
        // caller can change the copied values before posting or cancelling.
        if (!(vykDoNotPostInCopyRecords && count == 1)) {
            destination.Post();
        }
        source.Next();
        // On the last row Next leaves the cursor in place and just sets Eof, so without this exit
        // a negative count would copy that row forever.
        if (source.Eof()) {
            break;
        }
    }
}

void TvykMemTable::vykCopyRecordWithoutPost(TvykMemTable& Source, TvykMemTable& Destination) {
    // The destructor takes the flag back even when CopyRecords throws; left set, it would keep
    // later copies of a single record from being posted.
    struct FlagReset {
        bool& flag;
        ~FlagReset() { flag = false; }
    } reset{vykDoNotPostInCopyRecords};
    vykDoNotPostInCopyRecords = true;
    CopyRecords(Source, Destination, 1);
}

// Moves definitions and rows over without copying values. Each table keeps its own common object,
// so the tables attached to either side stay in their groups and see the new content or the loss
// of it.
void TvykMemTable::TakeOverContent(TvykMemTable& source) {
    VYK_ASSERT_MAIN_THREAD();
    if (source.m_common == m_common) {
        return;
    }
    // Read before the source is closed below, because this table ends up open or closed as the
    // source was.
    const bool open = source.Active();
    if (m_state != TDataSetState::dsBrowse) {
        m_buffer.clear();
        m_state = Active() ? TDataSetState::dsBrowse : m_state;
    }
    m_common->m_fieldDefs = std::move(source.m_common->m_fieldDefs);
    m_common->m_rows = std::move(source.m_common->m_rows);
    m_common->RebuildFieldIndex();
    // The source's row list still points to rows that now belong here; Close empties it.
    source.Close();
    // A container that has been moved from is not guaranteed to be empty, so both are cleared
    // before the index is rebuilt.
    source.m_common->m_fieldDefs.clear();
    source.m_common->m_rows.clear();
    source.m_common->RebuildFieldIndex();
    // With no origin, every table attached to the source's group is told, and those still open
    // close because no fields are left.
    source.m_common->Changed(nullptr, true);
    m_common->Changed(this, true);
    m_current = nullptr;
    if (open && !FieldDefs().isEmpty()) {
        m_fieldsCreated = true;
        m_state = TDataSetState::dsBrowse;
        MoveTo(0);
    } else {
        Close();
        // Close returns early on a table that is already closed, so the flag is reset here for
        // that case.
        m_fieldsCreated = false;
    }
    NotifyDataSetChanged();
}
