// The dataset half of TvykXmlFunctions: writer, reader and the locating rule.

#include "foundation/DatasetValueText.h"
#include "foundation/XmlFunctions.h"
#include "platform/memtable/MainThread.h"
#include "platform/memtable/MemTable.h"

#include <cstring>
#include <vector>

namespace {

constexpr const char* kDataObject = "DataObject";
constexpr const char* kDataset = "dataset";

QString Utf8Text(const char* text) {
    return QString::fromUtf8(text);
}

// Which fields a writer leaves out by the field list and the options.
std::vector<bool> ListedOut(const TvykMemTable& table, const QStringList* fieldList,
                            TvykDatasetToOptions options) {
    std::vector<bool> skip(static_cast<std::size_t>(table.FieldDefs().size()), false);
    if (fieldList == nullptr || fieldList->isEmpty()) {
        return skip;
    }
    const bool include = options.testFlag(dtoFieldListAsIncludeList);
    for (std::size_t i = 0; i < skip.size(); ++i) {
        const bool listed =
            fieldList->contains(table.FieldDefs()[int(i)].Name, Qt::CaseInsensitive);
        skip[i] = include ? !listed : listed;
    }
    return skip;
}

class XmlDatasetWriter {
public:
    XmlDatasetWriter(TvykMemTable& table, const QStringList* fieldList,
                     TvykDatasetToOptions options)
        : m_table(table),
          m_options(options),
          m_compact(options.testFlag(dtoVYKCompactFormat)),
          m_skip(ListedOut(table, fieldList, options)) {
        for (const TvykFieldDef& def : table.FieldDefs()) {
            m_elementNames.push_back(def.Name.toUtf8());
        }
        for (int p = 1; m_compact && p <= table.FieldDefs().size(); ++p) {
            m_elementNames[std::size_t(p - 1)] = "F" + QByteArray::number(p);
        }
    }

    void Write(pugi::xml_node parent) {
        pugi::xml_node root = parent.append_child(m_compact ? kDataset : kDataObject);
        if (m_compact) {
            WriteCompactFieldDefs(root);
        } else if (m_options.testFlag(dtoIncludeFieldDefs)) {
            WriteFieldDefs(root);
        }
        pugi::xml_node data = root.append_child("data");
        if (m_options.testFlag(dtoCurrentRecordOnly)) {
            WriteRow(data);
        } else {
            for (m_table.First(); !m_table.Eof(); m_table.Next()) {
                WriteRow(data);
            }
        }
        if (m_compact) {
            data.append_child("count").text().set(m_table.RecordCount());
        }
    }

private:
    void WriteFieldDefs(pugi::xml_node root) {
        pugi::xml_node defs = root.append_child("FieldDefs");
        int nr = 0;
        for (const TvykFieldDef& def : m_table.FieldDefs()) {
            pugi::xml_node field = defs.append_child("Field");
            field.append_child("Nr").text().set(++nr);
            field.append_child("Name").text().set(def.Name.toUtf8().constData());
            field.append_child("type").text().set(
                vykFieldTypeName(def.DataType).toUtf8().constData());
            if (def.Size != 0) {
                field.append_child("size").text().set(def.Size);
            }
        }
    }

    void WriteCompactFieldDefs(pugi::xml_node root) {
        pugi::xml_node defs = root.append_child("FieldDefs");
        defs.append_attribute("count") = static_cast<int>(m_table.FieldDefs().size());
        int nr = 0;
        for (const TvykFieldDef& def : m_table.FieldDefs()) {
            pugi::xml_node field = defs.append_child("Field");
            field.append_attribute("Nr") = ++nr;
            field.append_attribute("Name") = def.Name.toUtf8().constData();
            field.append_attribute("type") = vykFieldTypeName(def.DataType).toUtf8().constData();
            if (def.Size != 0) {
                field.append_attribute("size") = def.Size;
            }
        }
    }

    void WriteRow(pugi::xml_node data) {
        pugi::xml_node row = data.append_child("row");
        if (m_compact) {
            row.append_attribute("nr") = m_table.RecNo();
        }
        const QList<TvykFieldDef>& defs = m_table.FieldDefs();
        if (m_table.FieldCount() < defs.size()) {
            m_table.Value(m_table.FieldCount());  // raises the table's error
        }
        const TvykRecordRef record = m_table.CurrentRecord();
        for (int p = 0; p < defs.size(); ++p) {
            const QVariant& value = record.ValueRef(p);
            if (m_skip[std::size_t(p)] ||
                (!value.isValid() && !m_options.testFlag(dtoIncludeNullValues))) {
                continue;
            }
            pugi::xml_node element = row.append_child(m_elementNames[std::size_t(p)].constData());
            const std::string_view text = m_values.ToUtf8(defs[p], value);
            if (!text.empty()) {
                element.append_child(pugi::node_pcdata).set_value(text.data());
            }
        }
    }

    TvykMemTable& m_table;
    TvykDatasetToOptions m_options;
    bool m_compact;
    std::vector<bool> m_skip;
    std::vector<QByteArray> m_elementNames;
    TvykDatasetValueWriter m_values;
};

// Reads one dataset element into a fresh table and hands the result to the
// target only when everything was read.
class XmlDatasetReader {
public:
    XmlDatasetReader(pugi::xml_node node, TvykMemTable& target, bool compact)
        : m_node(node), m_target(target), m_compact(compact) {}

    TvykFunctionResult Run() {
        TvykFunctionResult result;
        TvykDisableControlsGuard controlsOff(m_target);
        try {
            const bool targetOpen = m_target.Active();
            if (targetOpen) {
                m_work.CreateTableAs(m_target);
                m_work.Open();
            }
            if (!targetOpen || m_compact) {
                if (pugi::xml_node defs = m_node.child("FieldDefs")) {
                    ReadFieldDefs(defs, !targetOpen);
                } else {
                    result.Info = QStringLiteral("FieldDefs not found");
                }
            }
            MapFields();
            ReadRows();
            m_work.First();  // like appending, this needs an open dataset
            m_target.TakeOverContent(m_work);
            m_target.First();
            result.Success = true;
        } catch (const std::exception& error) {
            result.Success = false;
            result.Info = QString::fromUtf8(error.what());
        }
        return result;
    }

private:
    QString DefText(pugi::xml_node field, const char* name) const {
        return m_compact ? Utf8Text(field.attribute(name).value())
                         : Utf8Text(field.child(name).text().get());
    }

    int DefSize(pugi::xml_node field, const QString& name) const {
        bool ok = false;
        const QString text = DefText(field, "size");
        const int size = text.trimmed().toInt(&ok);
        if (ok) {
            return size;
        }
        const bool missing = m_compact ? !field.attribute("size") : !field.child("size");
        if (m_compact && !missing) {
            throw TvykDataSetError(
                QStringLiteral("Ungültige Feldgröße '%1' für Feld '%2'").arg(text, name));
        }
        return 0;
    }

    void ReadFieldDefs(pugi::xml_node defs, bool buildStructure) {
        for (pugi::xml_node field : defs.children("Field")) {
            const QString name = DefText(field, "Name");
            const QString typeText = DefText(field, "type");
            const auto type = vykFieldTypeFromName(typeText);
            const bool sized = type == TFieldType::ftString || type == TFieldType::ftWideString;
            const int size = sized ? DefSize(field, name) : 0;
            if (name.isEmpty()) {
                continue;
            }
            m_names << name;
            if (!buildStructure) {
                continue;
            }
            if (!type) {
                throw TvykDataSetError(
                    QStringLiteral("Unbekannter Feldtyp '%1' für Feld '%2'").arg(typeText, name));
            }
            m_work.AddFieldDef(name, *type, size);
        }
        if (buildStructure) {
            m_work.Open();
        }
    }

    void MapFields() {
        for (const QString& name : m_names) {
            m_compactFields.push_back(m_work.FindField(name));
        }
        for (const TvykFieldDef& def : m_work.FieldDefs()) {
            m_fieldNames.push_back(def.Name.toUtf8());
        }
    }

    int NormalField(const char* name) {
        // Rows usually list their fields in field order: try the next one first.
        const int count = static_cast<int>(m_fieldNames.size());
        if (m_expected < count && std::strcmp(m_fieldNames[std::size_t(m_expected)], name) == 0) {
            return m_expected++;
        }
        const int field = m_work.FindField(Utf8Text(name));
        m_expected = field + 1;
        return field;
    }

    int CompactField(const char* name, int rowNumber) const {
        bool ok = false;
        const int position = *name != '\0' ? QByteArray(name + 1).toInt(&ok) : 0;
        if (!ok || position < 1 || position > static_cast<int>(m_compactFields.size())) {
            throw TvykDataSetError(QStringLiteral("Ungültiges Element '%1' in Zeile %2")
                                       .arg(Utf8Text(name))
                                       .arg(rowNumber));
        }
        return m_compactFields[std::size_t(position - 1)];
    }

    // Rows are collected first and appended in one step when all of them were read.
    void ReadRows() {
        const QList<TvykFieldDef>& defs = m_work.FieldDefs();
        std::vector<TvykValueKind> kinds;
        for (const TvykFieldDef& def : defs) {
            kinds.push_back(vykFieldValueKind(def.DataType));
        }
        std::vector<QVariantList> rows;
        int rowNumber = 0;
        for (pugi::xml_node row : m_node.child("data").children("row")) {
            if (++rowNumber == 1) {
                m_work.AppendRecords({});  // fails like appending for a closed table
            }
            QVariantList& values = rows.emplace_back(defs.size());
            m_expected = 0;
            for (pugi::xml_node element = row.first_child(); element;
                 element = element.next_sibling()) {
                if (element.type() != pugi::node_element) {
                    continue;
                }
                const int field = m_compact ? CompactField(element.name(), rowNumber)
                                            : NormalField(element.name());
                if (field < 0) {
                    continue;
                }
                QString error;
                if (!m_values.FromUtf8(defs[field], kinds[std::size_t(field)], element.text().get(),
                                       values[field], error)) {
                    throw TvykDataSetError(error + QStringLiteral(" in Zeile %1").arg(rowNumber));
                }
            }
        }
        m_work.AppendRecords(std::move(rows));
    }

    pugi::xml_node m_node;
    TvykMemTable& m_target;
    bool m_compact;
    TvykMemTable m_work;
    QStringList m_names;               // field names by position, for compact rows
    std::vector<int> m_compactFields;  // field of each position, -1 for none
    std::vector<QByteArray> m_fieldNames;
    int m_expected = 0;
    TvykDatasetValueReader m_values;
};

}  // namespace

void TvykXmlFunctions::WriteDatasetToXmlNode(TvykMemTable* ADataset, pugi::xml_node ANode,
                                             const QStringList* AFieldList,
                                             TvykDatasetToOptions AOptions) {
    VYK_ASSERT_MAIN_THREAD();
    if (ADataset == nullptr || !ANode) {
        return;
    }
    XmlDatasetWriter(*ADataset, AFieldList, AOptions).Write(ANode);
}

TvykFunctionResult TvykXmlFunctions::ReadValueAsDataset(pugi::xml_node ANode,
                                                        TvykMemTable* ADataSet,
                                                        TvykDatasetFromOptions AOptions) {
    VYK_ASSERT_MAIN_THREAD();
    if (!ANode) {
        return TvykFunctionResult::Failed(QStringLiteral("Xml-Node = nil"));
    }
    if (ADataSet == nullptr) {
        return TvykFunctionResult::Failed(QStringLiteral("Dataset = nil"));
    }
    const bool compact = AOptions.testFlag(dfoVYKCompactFormat);
    if (std::strcmp(ANode.name(), compact ? kDataset : kDataObject) != 0) {
        return TvykFunctionResult::Failed(compact ? QStringLiteral("dataset not found")
                                                  : QStringLiteral("DataObject not found"));
    }
    return XmlDatasetReader(ANode, *ADataSet, compact).Run();
}

TvykFunctionResult TvykXmlFunctions::ReadNodeValueAsDataset(pugi::xml_node ANode,
                                                            const QString& ANodeName,
                                                            TvykMemTable* ADataSet,
                                                            bool ARecusiveFindNode,
                                                            TvykDatasetFromOptions AOptions) {
    if (!ANode) {
        return {};
    }
    const auto find = [&](pugi::xml_node from, const QString& name) {
        if (ARecusiveFindNode) {
            return RecursiveFindNode(from, name);
        }
        pugi::xml_node found;
        return GetNode(from, name, found) ? found : pugi::xml_node();
    };
    pugi::xml_node current = ANode;
    if (!ANodeName.isEmpty()) {
        current = find(current, ANodeName);
        if (!current) {
            return TvykFunctionResult::Failed(QStringLiteral("Node %1 not found").arg(ANodeName));
        }
    }
    pugi::xml_node dataset = find(current, QString::fromLatin1(kDataset));
    if (dataset) {
        AOptions |= dfoVYKCompactFormat;
    } else {
        dataset = find(current, QString::fromLatin1(kDataObject));
    }
    if (!dataset) {
        return TvykFunctionResult::Failed(
            QStringLiteral("Node %1 or %2 not found").arg(kDataset, kDataObject));
    }
    return ReadValueAsDataset(dataset, ADataSet, AOptions);
}

TvykFunctionResult TvykXmlFunctions::ReadNodeValueAsDataset(
    pugi::xml_node ANode, const QList<TvykDatasetNodeItem>& ADataSetNodeList) {
    TvykFunctionResult result;
    for (const TvykDatasetNodeItem& item : ADataSetNodeList) {
        result = ReadNodeValueAsDataset(ANode, item.NodeName, item.Dataset, true, {});
        if (!result.Success) {
            break;
        }
    }
    return result;
}

void TvykXmlFunctions::CheckAndAddDatenToDatasetFromXmlNode(TvykMemTable* ADataset,
                                                            pugi::xml_node ANodeZusatzDaten,
                                                            const QStringList* ADontAdd) {
    if (ADataset == nullptr || !ANodeZusatzDaten) {
        return;
    }
    for (pugi::xml_node element : ANodeZusatzDaten.children()) {
        const QString name = Utf8Text(element.name());
        const int field = ADataset->FindField(name);
        if (element.type() != pugi::node_element || field < 0 ||
            (ADontAdd != nullptr && ADontAdd->contains(name, Qt::CaseInsensitive))) {
            continue;
        }
        const TvykFieldDef& def = ADataset->FieldDefs()[field];
        switch (vykFieldValueKind(def.DataType)) {
            case TvykValueKind::Integer:
                ADataset->SetValue(field, ReadValueAsInteger(element, 0));
                break;
            case TvykValueKind::Boolean:
                ADataset->SetValue(field, ReadValueAsBoolean(element, false));
                break;
            case TvykValueKind::Float:
                ADataset->SetValue(field, ReadValueAsFloat(element, 0.0));
                break;
            case TvykValueKind::Date:
            case TvykValueKind::DateTime:
                ADataset->SetValue(field, ReadValueAsDate(element));
                break;
            default:
                ADataset->SetValue(field, ReadValueAsString(element));
                break;
        }
    }
}
