// The dataset half of TvykJsonFunctions: writer, reader and the locating rule.

#include "foundation/DatasetValueText.h"
#include "foundation/JsonFunctions.h"
#include "platform/memtable/MainThread.h"
#include "platform/memtable/MemTable.h"

#include <QBuffer>

namespace {

// Day zero, given to date fields whose JSON value is null.
const QDate kZeroDate(1899, 12, 30);

std::string Key(const QString& name) {
    return name.toStdString();
}

// The value must be a JSON string; get throws for other types, so callers test is_string first.
QString Text(const TvykJson& value) {
    return QString::fromStdString(value.get<std::string>());
}

// The JSON value of a field: numbers and Booleans as JSON literals, the rest as
// the text forms shared with the XML codec.
TvykJson JsonValue(const TvykFieldDef& def, const QVariant& value) {
    // A null field gets here when dtoIncludeNullValues is set. An invalid QVariant converts to 0,
    // 0.0 or false, so numbers and Booleans are then written as those literals and not as JSON
    // null.
    switch (vykFieldValueKind(def.DataType)) {
        case TvykValueKind::Integer:
            return value.toLongLong();
        case TvykValueKind::Float:
            return value.toDouble();
        case TvykValueKind::Boolean:
            return value.toBool();
        default:
            return Key(TvykDatasetValueText::ToText(def, value));
    }
}

// Writes one table into a JSON node. The constructor settles once which fields to leave out, and
// Write then walks the rows with that decision. The table is held by reference and its cursor is
// moved, so it must outlive the writer.
class JsonDatasetWriter {
public:
    JsonDatasetWriter(TvykMemTable& table, const QStringList* fieldList,
                      TvykDatasetToOptions options)
        : m_table(table), m_options(options) {
        // The same list either selects or excludes. With fields A, B, C and the list "b", the
        // include option writes B alone, while without it A and C are written. A null or empty
        // list skips nothing in either mode.
        const bool include = options.testFlag(dtoFieldListAsIncludeList);
        for (const TvykFieldDef& def : table.FieldDefs()) {
            const bool listed = fieldList != nullptr && !fieldList->isEmpty() &&
                                fieldList->contains(def.Name, Qt::CaseInsensitive);
            const bool haveList = fieldList != nullptr && !fieldList->isEmpty();
            m_skip.push_back(haveList && (include ? !listed : listed));
        }
    }

    // Two layouts: the open array puts "data" straight into the node, the other one nests it in
    // "DataObject", which is the form ReadValueAsDataset looks for. AddArray replaces an earlier
    // "data", so writing twice to one node does not pile up rows.
    void Write(TvykJson& node) {
        TvykJson* data = nullptr;
        if (m_options.testFlag(dtoResultAsOpenArray)) {
            data = TvykJsonFunctions::AddArray(&node, QStringLiteral("data"));
        } else {
            TvykJson* dataObject =
                TvykJsonFunctions::AddObject(&node, QStringLiteral("DataObject"));
            // The definitions go in before the data array is created, so nothing is added to
            // dataObject while data points into it.
            if (m_options.testFlag(dtoIncludeFieldDefs)) {
                WriteFieldDefs(*dataObject);
            }
            data = TvykJsonFunctions::AddArray(dataObject, QStringLiteral("data"));
        }
        if (data == nullptr) {
            return;
        }
        // The single-record case leaves the cursor where it is; the full loop starts at the first
        // record and ends at Eof.
        if (m_options.testFlag(dtoCurrentRecordOnly)) {
            WriteRow(*data);
        } else {
            for (m_table.First(); !m_table.Eof(); m_table.Next()) {
                WriteRow(*data);
            }
        }
    }

private:
    void WriteFieldDefs(TvykJson& dataObject) {
        TvykJson& defs = *TvykJsonFunctions::AddArray(&dataObject, QStringLiteral("FieldDefs"));
        int nr = 0;
        // Lists every field of the table, also those that m_skip keeps out of the rows. Nr counts
        // from 1.
        for (const TvykFieldDef& def : m_table.FieldDefs()) {
            TvykJson field = TvykJson::object();
            field["Nr"] = ++nr;
            field["Name"] = Key(def.Name);
            field["type"] = Key(vykFieldTypeName(def.DataType));
            // A size of 0 is left out; the reader takes a missing size as 0.
            if (def.Size != 0) {
                field["size"] = def.Size;
            }
            defs.push_back(std::move(field));
        }
    }

    // The position p addresses the field definition, the value and the skip flag alike, so all
    // three must keep the same order.
    void WriteRow(TvykJson& data) {
        TvykJson row = TvykJson::object();
        const QList<TvykFieldDef>& defs = m_table.FieldDefs();
        for (int p = 0; p < defs.size(); ++p) {
            const QVariant value = m_table.Value(p);
            // A null field is left out of its row unless null values are asked for. The reader
            // sets just the fields it finds, so it does not touch this one.
            if (m_skip[std::size_t(p)] ||
                (!value.isValid() && !m_options.testFlag(dtoIncludeNullValues))) {
                continue;
            }
            row[Key(defs[p].Name)] = JsonValue(defs[p], value);
        }
        // A row whose fields were all left out is still added as an empty object, which keeps the
        // number of rows equal to the number of records.
        data.push_back(std::move(row));
    }

    TvykMemTable& m_table;
    TvykDatasetToOptions m_options;
    // One flag per field in FieldDefs order, true for a field to leave out; fixed in the
    // constructor.
    std::vector<bool> m_skip;
};

// Reads "DataObject" into a fresh table and hands the result to the target only
// when everything was read.
class JsonDatasetReader {
public:
    JsonDatasetReader(const TvykJson& dataObject, TvykMemTable& target)
        : m_dataObject(dataObject), m_target(target) {}

    // Everything is read into m_work first. An exception from a field type or a value jumps past
    // TakeOverContent, so the target keeps its previous content and the message ends up in Info.
    TvykFunctionResult Run() {
        TvykFunctionResult result;
        TvykDisableControlsGuard controlsOff(m_target);
        try {
            // An open target dictates the structure, and the "FieldDefs" in the JSON are then not
            // looked at. A closed one takes its fields from the JSON.
            if (m_target.Active()) {
                m_work.CreateTableAs(m_target);
                m_work.Open();
            } else if (!ReadFieldDefs()) {
                result.Info = QStringLiteral("FieldDefs not found");
            }
            ReadRows();
            m_target.TakeOverContent(m_work);
            if (m_target.Active()) {
                // After a successful read the cursor stands on the last record.
                m_target.Last();
            }
            result.Success = true;
        } catch (const std::exception& error) {
            result.Success = false;
            result.Info = QString::fromUtf8(error.what());
        }
        return result;
    }

private:
    // Returns false just for a missing array. Entries that are no object or have no name are
    // passed over, while an unknown type name throws and ends the whole read.
    bool ReadFieldDefs() {
        const TvykJson* defs = nullptr;
        if (!TvykJsonFunctions::GetArray(&m_dataObject, QStringLiteral("FieldDefs"), defs)) {
            return false;
        }
        for (const TvykJson& field : *defs) {
            if (!field.is_object()) {
                continue;
            }
            const QString name = TvykJsonFunctions::ReadValueAsString(&field, "Name");
            const QString typeText = TvykJsonFunctions::ReadValueAsString(&field, "type");
            if (name.isEmpty()) {
                continue;
            }
            const auto type = vykFieldTypeFromName(typeText);
            if (!type) {
                throw TvykDataSetError(
                    QStringLiteral("Unbekannter Feldtyp '%1' für Feld '%2'").arg(typeText, name));
            }
            // Size is taken for the two string types; for other types a "size" in the JSON is
            // ignored and 0 is passed.
            const bool sized = type == TFieldType::ftString || type == TFieldType::ftWideString;
            const int size =
                sized ? int(TvykJsonFunctions::ReadValueAsInteger(&field, "size", 0)) : 0;
            m_work.AddFieldDef(name, *type, size);
        }
        // Opened after the loop, once all fields are defined, because ReadRows appends to the open
        // table.
        m_work.Open();
        return true;
    }

    void ReadRows() {
        const TvykJson* data = nullptr;
        // A missing "data" array counts as zero rows, not as an error.
        if (!TvykJsonFunctions::GetArray(&m_dataObject, QStringLiteral("data"), data)) {
            return;
        }
        int rowNumber = 0;
        for (const TvykJson& row : *data) {
            if (!row.is_object()) {
                continue;
            }
            // Counts the object entries, not the array positions: in [{...}, 5, {...}] a bad value
            // in the last entry is reported as "Zeile 2".
            ++rowNumber;
            m_work.Append();
            for (auto pair = row.begin(); pair != row.end(); ++pair) {
                const int field = m_work.FindField(QString::fromStdString(pair.key()));
                // Names without a matching field are ignored, so the JSON may carry more members
                // than the table has fields.
                if (field >= 0) {
                    m_work.SetValue(field,
                                    Value(m_work.FieldDefs()[field], pair.value(), rowNumber));
                }
            }
            m_work.Post();
        }
    }

    static QVariant Value(const TvykFieldDef& def, const TvykJson& json, int rowNumber) {
        const TvykValueKind kind = vykFieldValueKind(def.DataType);
        // Null is settled before the other branches: it is not structured, so the Text branch
        // would otherwise store the word "null".
        if (json.is_null()) {
            return NullDefault(kind);
        }
        QVariant value;
        QString error;
        bool ok = false;
        // A literal such as 5.0 is no JSON integer. For an integer field it matches none of the
        // branches and is refused, while a float field accepts both 5 and 5.0.
        if (kind == TvykValueKind::Integer && json.is_number_integer()) {
            value = json.get<qint64>();
            ok = true;
        } else if (kind == TvykValueKind::Float && json.is_number()) {
            value = json.get<double>();
            ok = true;
        } else if (kind == TvykValueKind::Boolean) {
            // This branch takes every non-null value of a Boolean field, so the text "true" or the
            // number 1 ends in an error instead of reaching FromText.
            ok = json.is_boolean();
            value = ok ? QVariant(json.get<bool>()) : QVariant();
        } else if (kind == TvykValueKind::Text && !json.is_structured()) {
            // Numbers and Booleans are accepted for text fields as they are written in JSON: 12.5
            // becomes "12.5" and true becomes "true". Objects and arrays are refused.
            value = json.is_string() ? Text(json) : QString::fromStdString(json.dump());
            ok = true;
        } else if (json.is_string()) {
            // Digits for integers, "." numbers, dates, times and Base64 as text.
            ok = TvykDatasetValueText::FromText(def, Text(json), value, error);
        }
        if (!ok) {
            // The message from FromText is preferred; without one, the general message shows up to
            // 60 characters of the JSON value. The exception is caught in Run.
            throw TvykDataSetError((error.isEmpty()
                                        ? TvykDatasetValueText::InvalidValueMessage(
                                              def, QString::fromStdString(json.dump()).left(60))
                                        : error) +
                                   QStringLiteral(" in Zeile %1").arg(rowNumber));
        }
        return value;
    }

    // JSON null gives the type's empty value; a blob stays null.
    static QVariant NullDefault(TvykValueKind kind) {
        switch (kind) {
            case TvykValueKind::Integer:
                return qlonglong(0);
            case TvykValueKind::Float:
                return 0.0;
            case TvykValueKind::Boolean:
                return false;
            case TvykValueKind::Date:
                return kZeroDate;
            case TvykValueKind::Time:
                return QTime(0, 0);
            case TvykValueKind::DateTime:
                return QDateTime(kZeroDate, QTime(0, 0));
            case TvykValueKind::Text:
                return QString();
            default:
                return {};
        }
    }

    // Both references must outlive the reader, which is used as a temporary within one call.
    const TvykJson& m_dataObject;
    TvykMemTable& m_target;
    // Holds the rows until TakeOverContent; after a failure it is discarded together with the
    // reader.
    TvykMemTable m_work;
};

}  // namespace

// Without a dataset, or with a node that is no JSON object, nothing is written and the caller gets
// no sign of it. A full write moves the dataset's cursor.
void TvykJsonFunctions::WriteDatasetToJsonNode(TvykMemTable* ADataset, TvykJson* ANode,
                                               const QStringList* AFieldList,
                                               TvykDatasetToOptions AOptions) {
    VYK_ASSERT_MAIN_THREAD();
    if (ADataset == nullptr || ANode == nullptr || !ANode->is_object()) {
        return;
    }
    JsonDatasetWriter(*ADataset, AFieldList, AOptions).Write(*ANode);
}

TvykFunctionResult TvykJsonFunctions::ReadValueAsDataset(const TvykJson* AJsonNode,
                                                         TvykMemTable* ADataSet,
                                                         TvykDatasetFromOptions AOptions) {
    VYK_ASSERT_MAIN_THREAD();
    if (AJsonNode == nullptr) {
        return TvykFunctionResult::Failed(QStringLiteral("Json-Node = nil"));
    }
    if (ADataSet == nullptr) {
        return TvykFunctionResult::Failed(QStringLiteral("Dataset = nil"));
    }
    // Refused before the JSON is searched, so the dataset stays as it was.
    if (AOptions.testFlag(dfoVYKCompactFormat)) {
        return TvykFunctionResult::Failed(
            QStringLiteral("VYKCompactFormat with Json not implemented"));
    }
    const TvykJson* dataObject = nullptr;
    if (!GetObject(AJsonNode, QStringLiteral("DataObject"), dataObject)) {
        return TvykFunctionResult::Failed(QStringLiteral("DataObject not found"));
    }
    return JsonDatasetReader(*dataObject, *ADataSet).Run();
}

// Looks up the slot of one result and passes it on; the slot must itself contain "DataObject". A
// null node gives a failure with an empty Info.
TvykFunctionResult TvykJsonFunctions::ReadNodeValueAsDataset(const TvykJson* ANode,
                                                             const QString& AName,
                                                             TvykMemTable* ADataSet,
                                                             bool /*ARecusiveFindNode*/,
                                                             TvykDatasetFromOptions AOptions) {
    if (ANode == nullptr) {
        return {};
    }
    QString path = QStringLiteral("vykDaten\\Result");
    // For the name "Orders" the path becomes vykDaten\Result\Orders. An empty name reads from the
    // Result object itself.
    if (!AName.isEmpty()) {
        path += u'\\' + AName;
    }
    const TvykJson* slot = nullptr;
    if (!GetObject(ANode, path, slot)) {
        return TvykFunctionResult::Failed(QStringLiteral("Node %1 not found").arg(AName));
    }
    return ReadValueAsDataset(slot, ADataSet, AOptions);
}

// Fills the datasets in list order and stops at the first failure, whose result is returned.
// Datasets read before it keep their new content. An empty list returns the initial state, in
// which Success is false.
TvykFunctionResult TvykJsonFunctions::ReadNodeValueAsDataset(
    const TvykJson* ANode, const QList<TvykDatasetNodeItem>& ADataSetNodeList) {
    TvykFunctionResult result;
    for (const TvykDatasetNodeItem& item : ADataSetNodeList) {
        result = ReadNodeValueAsDataset(ANode, item.NodeName, item.Dataset, false, {});
        if (!result.Success) {
            break;
        }
    }
    return result;
}
