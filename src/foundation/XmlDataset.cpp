// The dataset half of TvykXmlFunctions: writer, reader and the locating rule.

#include "foundation/DatasetValueText.h"
#include "foundation/XmlFunctions.h"
#include "platform/memtable/MainThread.h"
#include "platform/memtable/MemTable.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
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

// Appends XML text to a byte buffer with the escapes pugixml's output uses: in
// text "&", "<", ">" and control characters; in attributes also '"' and every
// control character. Unlike pugixml it also escapes a carriage return in text,
// which every XML parser would otherwise turn into a line feed.
class XmlText {
public:
    // std::string appends small pieces at a fraction of QByteArray's cost.
    const std::string& Bytes() const { return m_out; }

    void Raw(std::string_view text) { m_out.append(text); }
    void Raw(char c) { m_out.push_back(c); }

    void Escaped(std::string_view text, bool attribute) {
        std::size_t plain = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char* escape = Escape(static_cast<unsigned char>(text[i]), attribute);
            if (escape == nullptr) {
                continue;
            }
            Raw(text.substr(plain, i - plain));
            if (*escape != '\0') {
                Raw(escape);
            } else {
                const int code = static_cast<unsigned char>(text[i]);
                const char number[] = {'&', '#', char('0' + code / 10), char('0' + code % 10), ';'};
                Raw(std::string_view(number, sizeof number));
            }
            plain = i + 1;
        }
        Raw(text.substr(plain));
    }

    // A QString straight to escaped UTF-8; plain ASCII without a detour.
    void Escaped(const QString& text, bool attribute) {
        const char16_t* chars = reinterpret_cast<const char16_t*>(text.utf16());
        const qsizetype size = text.size();
        const bool plain = std::all_of(chars, chars + size, [attribute](char16_t c) {
            return c < 0x80 && Escape(static_cast<unsigned char>(c), attribute) == nullptr;
        });
        if (!plain) {
            const QByteArray utf8 = text.toUtf8();
            Escaped(std::string_view(utf8.constData(), std::size_t(utf8.size())), attribute);
            return;
        }
        const std::size_t start = m_out.size();
        m_out.resize(start + std::size_t(size));
        std::copy(chars, chars + size, m_out.begin() + std::ptrdiff_t(start));
    }

    void Attribute(const char* name, std::string_view value) {
        Raw(' ');
        Raw(name);
        Raw("=\"");
        Escaped(value, true);
        Raw('"');
    }

private:
    static const char* Escape(unsigned char c, bool attribute) {
        switch (c) {
            case '&':
                return "&amp;";
            case '<':
                return "&lt;";
            case '>':
                return attribute ? nullptr : "&gt;";
            case '"':
                return attribute ? "&quot;" : nullptr;
            case '\t':
            case '\n':
                return attribute ? "" : nullptr;
            case '\r':
                return "";
            default:
                return c < 0x20 ? "" : nullptr;
        }
    }

    static bool NeedsEscape(std::string_view text, bool attribute) {
        for (const char c : text) {
            if (Escape(static_cast<unsigned char>(c), attribute) != nullptr) {
                return true;
            }
        }
        return false;
    }

    std::string m_out;
};

// Writes a dataset straight to UTF-8 XML, without building a document first.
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

    void Write(QByteArray& out) {
        XmlText xml;
        const char* rootName = m_compact ? kDataset : kDataObject;
        Open(xml, rootName);
        if (m_compact) {
            WriteCompactFieldDefs(xml);
        } else if (m_options.testFlag(dtoIncludeFieldDefs)) {
            WriteFieldDefs(xml);
        }
        Open(xml, "data");
        if (m_options.testFlag(dtoCurrentRecordOnly)) {
            WriteRow(xml);
        } else {
            for (m_table.First(); !m_table.Eof(); m_table.Next()) {
                WriteRow(xml);
            }
        }
        if (m_compact) {
            Element(xml, "count", std::to_string(m_table.RecordCount()));
        }
        Close(xml, "data");
        Close(xml, rootName);
        out.append(xml.Bytes().data(), qsizetype(xml.Bytes().size()));
    }

private:
    static void Open(XmlText& xml, std::string_view name) {
        xml.Raw('<');
        xml.Raw(name);
        xml.Raw('>');
    }

    static void Close(XmlText& xml, std::string_view name) {
        xml.Raw("</");
        xml.Raw(name);
        xml.Raw('>');
    }

    template <typename Text>
    static void Element(XmlText& xml, std::string_view name, const Text& text) {
        if (text.size() == 0) {
            xml.Raw('<');
            xml.Raw(name);
            xml.Raw("/>");
            return;
        }
        Open(xml, name);
        xml.Escaped(text, false);
        Close(xml, name);
    }

    void WriteFieldDefs(XmlText& xml) {
        Open(xml, "FieldDefs");
        int nr = 0;
        for (const TvykFieldDef& def : m_table.FieldDefs()) {
            Open(xml, "Field");
            Element(xml, "Nr", std::to_string(++nr));
            Element(xml, "Name", def.Name);
            Element(xml, "type", vykFieldTypeName(def.DataType));
            if (def.Size != 0) {
                Element(xml, "size", std::to_string(def.Size));
            }
            Close(xml, "Field");
        }
        Close(xml, "FieldDefs");
    }

    void WriteCompactFieldDefs(XmlText& xml) {
        xml.Raw("<FieldDefs");
        xml.Attribute("count", std::to_string(m_table.FieldDefs().size()));
        xml.Raw('>');
        int nr = 0;
        for (const TvykFieldDef& def : m_table.FieldDefs()) {
            xml.Raw("<Field");
            xml.Attribute("Nr", std::to_string(++nr));
            xml.Attribute("Name", def.Name.toUtf8().toStdString());
            xml.Attribute("type", vykFieldTypeName(def.DataType).toUtf8().toStdString());
            if (def.Size != 0) {
                xml.Attribute("size", std::to_string(def.Size));
            }
            xml.Raw("/>");
        }
        Close(xml, "FieldDefs");
    }

    void WriteRow(XmlText& xml) {
        if (m_compact) {
            xml.Raw("<row");
            xml.Attribute("nr", std::to_string(m_table.RecNo()));
            xml.Raw('>');
        } else {
            Open(xml, "row");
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
            const std::string_view name(m_elementNames[std::size_t(p)].constData(),
                                        std::size_t(m_elementNames[std::size_t(p)].size()));
            if (value.typeId() == QMetaType::QString) {
                Element(xml, name, *static_cast<const QString*>(value.constData()));
            } else {
                Element(xml, name, m_values.ToUtf8(defs[p], value));
            }
        }
        Close(xml, "row");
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

    // A value's text is usually embedded in its element (parse_embed_pcdata);
    // text() finds it in a child for documents parsed otherwise.
    static const char* ValueText(pugi::xml_node element) {
        const char* embedded = element.value();
        return *embedded != '\0' ? embedded : element.text().get();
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
                if (!m_values.FromUtf8(defs[field], kinds[std::size_t(field)], ValueText(element),
                                       values[field], error)) {
                    throw TvykDataSetError(error + QStringLiteral(" in Zeile %1").arg(rowNumber));
                }
            }
        }
        m_work.AppendConvertedRecords(std::move(rows));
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

void TvykXmlFunctions::WriteDatasetXml(TvykMemTable* ADataset, const QStringList* AFieldList,
                                       TvykDatasetToOptions AOptions, QByteArray& AOut) {
    VYK_ASSERT_MAIN_THREAD();
    if (ADataset != nullptr) {
        XmlDatasetWriter(*ADataset, AFieldList, AOptions).Write(AOut);
    }
}

void TvykXmlFunctions::WriteDatasetToXmlNode(TvykMemTable* ADataset, pugi::xml_node ANode,
                                             const QStringList* AFieldList,
                                             TvykDatasetToOptions AOptions) {
    if (ADataset == nullptr || !ANode) {
        return;
    }
    QByteArray text;
    WriteDatasetXml(ADataset, AFieldList, AOptions, text);
    ANode.append_buffer(text.constData(), std::size_t(text.size()), pugi::parse_default,
                        pugi::encoding_utf8);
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

namespace {

bool NameIs(const char* name, const char* wanted) {
    return (*name | 0x20) == (*wanted | 0x20) && qstricmp(name, wanted) == 0;
}

// One walk for both dataset forms: the first "dataset" wins wherever it is, else
// the first "DataObject". The walk visits every node of large answers, so it
// runs over pugixml's links without recursion (deep input cannot exhaust the
// stack) and rejects nearly every name by its first letter.
struct DatasetFinder {
    void Visit(pugi::xml_node node) {
        const char* name = node.name();
        if ((*name | 0x20) != 'd' || node.type() != pugi::node_element) {
            return;
        }
        if (NameIs(name, kDataset)) {
            Compact = node;
        } else if (!Normal && NameIs(name, kDataObject)) {
            Normal = node;
        }
    }

    // Without a "dataset" in the document the first "DataObject" ends the walk.
    void Walk(pugi::xml_node top, bool compactPossible) {
        Visit(top);
        pugi::xml_node node = top.first_child();
        while (node && !Compact && (compactPossible || !Normal)) {
            Visit(node);
            if (pugi::xml_node child = node.first_child()) {
                node = child;
                continue;
            }
            while (node != top && !node.next_sibling()) {
                node = node.parent();
            }
            node = node == top ? pugi::xml_node() : node.next_sibling();
        }
    }

    pugi::xml_node Compact;
    pugi::xml_node Normal;
};

}  // namespace

TvykFunctionResult TvykXmlFunctions::ReadNodeValueAsDataset(pugi::xml_node ANode,
                                                            const QString& ANodeName,
                                                            TvykMemTable* ADataSet,
                                                            bool ARecusiveFindNode,
                                                            TvykDatasetFromOptions AOptions) {
    if (!ANode) {
        return {};
    }
    pugi::xml_node current = ANode;
    if (!ANodeName.isEmpty()) {
        if (ARecusiveFindNode) {
            current = RecursiveFindNode(current, ANodeName);
        } else if (!GetNode(ANode, ANodeName, current)) {
            current = {};
        }
        if (!current) {
            return TvykFunctionResult::Failed(QStringLiteral("Node %1 not found").arg(ANodeName));
        }
    }
    DatasetFinder finder;
    if (ARecusiveFindNode) {
        finder.Walk(current, !AOptions.testFlag(dfoNoCompactElement));
    } else {
        GetNode(current, QString::fromLatin1(kDataset), finder.Compact);
        GetNode(current, QString::fromLatin1(kDataObject), finder.Normal);
    }
    AOptions.setFlag(dfoNoCompactElement, false);
    if (finder.Compact) {
        return ReadValueAsDataset(finder.Compact, ADataSet, AOptions | dfoVYKCompactFormat);
    }
    if (!finder.Normal) {
        return TvykFunctionResult::Failed(
            QStringLiteral("Node %1 or %2 not found").arg(kDataset, kDataObject));
    }
    return ReadValueAsDataset(finder.Normal, ADataSet, AOptions);
}

bool TvykXmlFunctions::MayHoldCompactElement(QByteArrayView AXmlText) {
    constexpr QByteArrayView kOpen("<dataset");
    for (qsizetype at = AXmlText.indexOf('<'); at >= 0; at = AXmlText.indexOf('<', at + 1)) {
        if (AXmlText.size() - at >= kOpen.size() && (AXmlText[at + 1] | 0x20) == 'd' &&
            qstrnicmp(AXmlText.data() + at, kOpen.data(), kOpen.size()) == 0) {
            return true;
        }
    }
    return false;
}

TvykFunctionResult TvykXmlFunctions::ReadNodeValueAsDataset(
    pugi::xml_node ANode, const QList<TvykDatasetNodeItem>& ADataSetNodeList,
    TvykDatasetFromOptions AOptions) {
    TvykFunctionResult result;
    for (const TvykDatasetNodeItem& item : ADataSetNodeList) {
        result = ReadNodeValueAsDataset(ANode, item.NodeName, item.Dataset, true, AOptions);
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
