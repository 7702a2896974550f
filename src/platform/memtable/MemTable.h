#pragma once

#include "platform/memtable/FieldTypes.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

class TvykMemTable;

// Raised by the table for operations that its state does not allow (appending to a
// closed table, posting outside edit mode, an unknown field, a value that does not
// fit its field). The message is German: it may reach the operator through a
// result's Info.
class TvykDataSetError : public std::runtime_error {
public:
    explicit TvykDataSetError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

struct TvykFieldDef {
    QString Name;
    TFieldType DataType = TFieldType::ftString;
    int Size = 0;
    bool Required = false;
};

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

struct TvykLocateOptions {
    bool CaseInsensitive = false;
    bool PartialKey = false;  // text values match when the field starts with them
};

// One record's values, read-only, as filters and the table's callers see them.
class TvykRecordRef {
public:
    TvykRecordRef(const TvykMemTable& table, const QVariantList& values)
        : m_table(table), m_values(values) {}
    QVariant Value(int field) const;
    // The value without a copy, valid while the record stays as it is.
    const QVariant& ValueRef(int field) const;
    // Null for an unknown name as well; use FindField to tell the two apart.
    QVariant Value(const QString& fieldName) const;
    bool IsNull(const QString& fieldName) const { return !Value(fieldName).isValid(); }

private:
    const TvykMemTable& m_table;
    const QVariantList& m_values;
};

using TvykRecordFilter = std::function<bool(const TvykRecordRef&)>;
using TvykDataSetNotifyEvent = std::function<void(TvykMemTable&)>;

// Storage shared by a group of attached tables: the structure, the rows and the
// list of attached tables by position. Each table of the group has its own cursor,
// filter and index order over the same rows.
class TvykMemTableCommon {
public:
    // The table attached at a position, or none when that table has been detached.
    // Throws std::out_of_range for a position outside 0 .. AttachCount() - 1. Takes
    // the group's lock unless the group is standalone.
    TvykMemTable* vykAttachTable(int AIndex);
    int AttachCount();
    // A standalone group is used by one thread only and takes no lock.
    bool Standalone() const { return m_standalone; }
    void SetStandalone(bool standalone) { m_standalone = standalone; }

private:
    friend class TvykMemTable;
    friend class TvykRecordRef;
    struct Record {
        QVariantList Values;
    };

    int AttachPosition(TvykMemTable* table);
    void DetachTable(TvykMemTable* table);
    void RebuildFieldIndex();
    void Changed(TvykMemTable* origin, bool structure);

    QList<TvykFieldDef> m_fieldDefs;
    QHash<QString, int> m_fieldIndex;  // lower-case name -> position
    std::vector<std::unique_ptr<Record>> m_rows;
    quint64 m_rowsVersion = 1;
    quint64 m_structureVersion = 1;
    std::vector<TvykMemTable*> m_attached;
    std::mutex m_lock;
    bool m_standalone = false;
};

// Handle of one field of a table: reads and writes the current record's value.
// Valid as long as the table's structure stays as it is.
class TvykField {
public:
    TvykField(TvykMemTable& table, int index) : m_table(&table), m_index(index) {}
    int Index() const { return m_index; }
    const TvykFieldDef& Def() const;
    QString FieldName() const { return Def().Name; }
    TFieldType DataType() const { return Def().DataType; }
    int Size() const { return Def().Size; }

    QVariant Value() const;
    void SetValue(const QVariant& value);
    bool IsNull() const { return !Value().isValid(); }
    void Clear() { SetValue(QVariant()); }

    // Conversions of the value; a null value gives the empty text, 0, false or an
    // invalid date-time.
    QString AsString() const;
    qint64 AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;

private:
    TvykMemTable* m_table;
    int m_index;
};

// In-memory dataset with typed fields, null values, a cursor, edit buffer, filter,
// indexes, and attach groups. Main thread only.
class TvykMemTable : public QObject {
    Q_OBJECT

public:
    explicit TvykMemTable(QObject* parent = nullptr);
    ~TvykMemTable() override;
    TvykMemTable(const TvykMemTable&) = delete;
    TvykMemTable& operator=(const TvykMemTable&) = delete;

    // Class name used by the structure copy's field-object rule.
    virtual QString DataSetClassName() const { return QStringLiteral("TvykMemTable"); }

    // --- structure (changes only while the table is closed) ---
    const QList<TvykFieldDef>& FieldDefs() const;
    void AddFieldDef(const QString& name, TFieldType type, int size = 0, bool required = false);
    // Removes all field definitions and field objects, and with them all rows.
    void ClearFields();
    // Makes the field objects from the definitions (Open does this as well).
    void CreateFields();
    bool HasFieldObjects() const { return m_fieldsCreated; }
    // Number of field objects: 0 until they are made.
    int FieldCount() const;
    // Position of the field object of that name (ignoring case), -1 when none.
    int FindField(const QString& name) const;
    TvykField FieldByName(const QString& name);  // throws for an unknown name
    TvykField Field(int index);

    // --- open and close ---
    void Open();   // throws when there are no field definitions
    void Close();  // cancels a pending edit
    bool Active() const { return m_state != TDataSetState::dsInactive; }
    TDataSetState State() const { return m_state; }

    // --- cursor (over the rows that pass this table's filter, in index order) ---
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecNo() const;  // from 1; 0 when there is no current record
    void SetRecNo(int recNo);
    bool Locate(const QString& fieldNames, const QVariantList& values,
                TvykLocateOptions options = {});

    // --- editing ---
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Deletes every row of the group in one step; the structure stays.
    void EmptyTable();
    // Appends the rows in one step, as Append, SetValue for each value and Post
    // would one row after the other, but with a single change notification: for
    // readers that fill a table from a message. Each row holds at most FieldCount()
    // values by field position (missing ones stay null); they are converted like
    // SetValue's. When a value does not fit or a required field is null, nothing is
    // appended and the error names the row (from 1 within rows). Afterwards the
    // cursor stands on the last appended row.
    void AppendRecords(std::vector<QVariantList> rows);
    // The same for rows whose values a reader already converted to their fields'
    // stored forms (or left null): only their number and the required fields are
    // checked.
    void AppendConvertedRecords(std::vector<QVariantList> rows);
    QVariant Value(int field) const;
    void SetValue(int field, const QVariant& value);
    TvykRecordRef CurrentRecord() const;
    // The stored values of the row at that position (0-based, in this table's
    // order) without moving the cursor; all null outside 0 .. RecordCount() - 1.
    TvykRecordRef RecordAt(int row) const;

    // --- filter and indexes ---
    void SetFilter(TvykRecordFilter filter);
    void SetFiltered(bool filtered);
    bool Filtered() const { return m_filtered; }
    // Adds an index over the fields named in fields ("A;B"), with no options.
    void vykAddIndex(const QString& Name, const QString& Fields);
    QStringList IndexNames() const;
    // Orders this table's rows by the named index; empty: insertion order.
    void SetIndexName(const QString& name);
    QString IndexName() const { return m_indexName; }
    // Visits each row this table shows (its filter and order) without moving the
    // cursor, for counts and sums over a table that a view or a label follows.
    // AVisit must not change the table's group.
    void ForEachRecord(const std::function<void(const TvykRecordRef&)>& AVisit) const;

    // --- data-aware controls ---
    // Nested: notifications, AfterScroll and AfterPost stay off until every
    // DisableControls has been matched by EnableControls; then one DataSetChanged.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    void SetAfterScroll(TvykDataSetNotifyEvent handler) { m_afterScroll = std::move(handler); }
    void SetAfterPost(TvykDataSetNotifyEvent handler) { m_afterPost = std::move(handler); }
    // Data-aware controls write their pending input into the edit buffer when the
    // record is posted (also while controls are disabled: input is never dropped).
    // A handler that cannot (input that does not fit its field) throws
    // TvykDataSetError, which stops the Post. Handlers are removed with their owner.
    void AddUpdateRecordHandler(QObject* owner, std::function<void()> handler);
    void RemoveUpdateRecordHandlers(const QObject* owner);

    // --- attach groups ---
    // Shares master's storage; this table must be closed and is opened when the
    // master is open.
    void AttachTo(TvykMemTable& master);
    // Leaves the group with an empty copy of the structure.
    void Detach();
    TvykMemTableCommon& Common() { return *m_common; }
    bool IsAttached() const { return m_common.use_count() > 1; }

    // --- copies ---
    // Copies the structure of source (this table must be closed). Field objects
    // are made at once only for source classes listed in vykCreateFieldsAtOnceClasses.
    void CreateTableAs(const TvykMemTable& source);
    // Empties this table and appends every row of source that passes source's
    // filter, copying the fields that have the same name in both (ignoring case).
    void LoadFromDataSet(const TvykMemTable& source);
    // Copies up to count records from source's current one (count < 0: to the end),
    // each appended (when browsing) and posted; the flag below keeps a single
    // copied record unposted.
    void CopyRecords(TvykMemTable& source, TvykMemTable& destination, int count);
    void vykCopyRecordWithoutPost(TvykMemTable& Source, TvykMemTable& Destination);
    bool vykDoNotPostInCopyRecords = false;

    // Takes over structure and rows of source (which is left empty and closed) in
    // one step and opens this table; attached tables see the new content. Used to
    // replace a table's content only after a complete, successful read.
    void TakeOverContent(TvykMemTable& source);

signals:
    void DataSetChanged();        // rows, order or structure changed
    void RecordChanged(int row);  // values of one visible row changed (0-based)
    void Scrolled(int row);       // the cursor moved (0-based, -1 for none)

    // Append or Edit began an insert or an edit.
    void StateChanged();
    // A value of the edit buffer was set.
    void FieldChanged(int field);

private:
    friend class TvykMemTableCommon;
    friend class TvykRecordRef;
    using Record = TvykMemTableCommon::Record;

    struct IndexDef {
        QString Name;
        QString Fields;  // "A;B"
    };

    void CheckActive() const;
    void CheckBrowseMode();
    void AppendRows(std::vector<QVariantList> rows, bool convert);
    void CheckEditing() const;
    void CheckClosed(const char* operation) const;
    void Sync() const;
    void RebuildVisible() const;
    bool Passes(const Record& record) const;
    int CurrentIndex() const;
    void MoveTo(int index);
    // Puts the cursor on the record when this table shows it (searched from the end).
    void PlaceCursorOn(Record* record);
    void CommonChanged(bool structure);
    void NotifyDataSetChanged();
    void NotifyScroll();
    void NotifyPosted(int row);
    void NotifyStateChanged();
    void RunUpdateRecordHandlers();
    QVariant Convert(int field, const QVariant& value) const;
    const QVariantList& CurrentValues() const;

    std::shared_ptr<TvykMemTableCommon> m_common;
    TDataSetState m_state = TDataSetState::dsInactive;
    bool m_fieldsCreated = false;

    // Rows this table shows, in order; rebuilt when the group's rows change.
    mutable std::vector<Record*> m_visible;
    mutable quint64 m_seenRows = 0;
    mutable quint64 m_seenStructure = 0;
    mutable Record* m_current = nullptr;
    mutable int m_cursor = -1;
    mutable bool m_bof = true;
    mutable bool m_eof = true;

    QVariantList m_buffer;  // edit or insert buffer

    TvykRecordFilter m_filter;
    bool m_filtered = false;
    std::vector<IndexDef> m_indexes;
    QString m_indexName;

    int m_disableCount = 0;
    bool m_changePending = false;
    TvykDataSetNotifyEvent m_afterScroll;
    TvykDataSetNotifyEvent m_afterPost;
    struct UpdateRecordHandler {
        QPointer<QObject> Owner;
        std::function<void()> Handler;
    };
    std::vector<UpdateRecordHandler> m_updateRecordHandlers;
};

// Class names (upper case) whose structure copies make their field objects at once.
inline constexpr const char* vykCreateFieldsAtOnceClasses =
    "TVYKTABLE,TAPOLLOTABLE,TADSQUERY,TADQUERY,TEXTENDEDADSQUERY,TVYKFDQUERY,TFDQUERY";

// Switches a table's data-aware controls off for the lifetime of the guard.
class TvykDisableControlsGuard {
public:
    explicit TvykDisableControlsGuard(TvykMemTable& table) : m_table(table) {
        m_table.DisableControls();
    }
    ~TvykDisableControlsGuard() { m_table.EnableControls(); }
    TvykDisableControlsGuard(const TvykDisableControlsGuard&) = delete;
    TvykDisableControlsGuard& operator=(const TvykDisableControlsGuard&) = delete;

private:
    TvykMemTable& m_table;
};
