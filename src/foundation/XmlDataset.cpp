// The dataset half of TvykXmlFunctions: writer, reader and the locating rule.

#include "foundation/DatasetValueText.h"
#include "foundation/XmlFunctions.h"
#include "platform/memtable/MainThread.h"
#include "platform/memtable/MemTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Turns an in-memory table into XML text and back, in a normal form rooted at DataObject and a
// compact form rooted at dataset, whose row elements are F1, F2 and so on. Writing runs from the
// table through XmlDatasetWriter and XmlText into the caller's byte array; the node variant then
// parses that text into the tree. Reading first locates the dataset element, then XmlDatasetReader
// fills a work table and hands it to the target at the end. The writer moves the table's cursor,
// and both directions expect the main thread.
constexpr const char* kDataObject = "DataObject";
constexpr const char* kDataset = "dataset";

QString Utf8Text(const char* text) {
    return QString::fromUtf8(text);
}

// Which fields a writer leaves out by the field list and the options.
std::vector<bool> ListedOut(const TvykMemTable& table, const QStringList* fieldList,
                            TvykDatasetToOptions options) {
    // One flag per field in definition order, so WriteRow() can test a position instead of
    // comparing names for each value. False means the field is written.
    std::vector<bool> skip(static_cast<std::size_t>(table.FieldDefs().size()), false);
    // A missing or empty list leaves out nothing, even with dtoFieldListAsIncludeList set: an
    // empty include list means all fields, not none.
    if (fieldList == nullptr || fieldList->isEmpty()) {
        return skip;
    }
    const bool include = options.testFlag(dtoFieldListAsIncludeList);
    for (std::size_t i = 0; i < skip.size(); ++i) {
        const bool listed =
            fieldList->contains(table.FieldDefs()[int(i)].Name, Qt::CaseInsensitive);
        // With the fields ID, Name, City and the list "name", an include list gives true, false,
        // true and an exclude list gives false, true, false. List entries that match no field have
        // no effect.
        skip[i] = include ? !listed : listed;
    }
    return skip;
}

// Appends XML text to a byte buffer with the escapes pugixml's output uses: in
// text "&", "<", ">" and control characters; in attributes also '"' and every
// control character. Unlike pugixml it also escapes a carriage return in text,
// which every XML parser would otherwise turn into a line feed.
//
// The text goes straight into the caller's byte array, which grows by doubling
// (realloc, often without a copy) and gets its final size when the writer ends.
// Appending each small piece through QByteArray would cost several times as much.
class XmlText {
public:
    // Writing starts behind what the array already holds, so m_start is both the first free byte
    // and the length to return to on failure.
    explicit XmlText(QByteArray& out) : m_out(out), m_start(out.size()), m_size(m_start) {}
    // Without Finish() (a writer that failed) the array is left as it was.
    ~XmlText() { m_out.truncate(m_finished ? m_size : m_start); }
    // A copy would truncate the same array a second time in its destructor, with its own idea of
    // the length.
    XmlText(const XmlText&) = delete;
    XmlText& operator=(const XmlText&) = delete;

    // Keeps what was written; nothing may be written after.
    void Finish() { m_finished = true; }

    void Raw(std::string_view text) { std::memcpy(Room(text.size()), text.data(), text.size()); }
    void Raw(char c) { *Room(1) = c; }

    // Copies unescaped stretches in one piece and replaces the characters between them. For "a&b"
    // the loop stops at index 1, writes "a" and the escape, sets plain to 2, and the last call
    // writes "b". Bytes from 0x80 up need no escape, so UTF-8 sequences pass through whole.
    void Escaped(std::string_view text, bool attribute) {
        const std::array<bool, 256>& needsEscape = NeedsEscape(attribute);
        std::size_t plain = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!needsEscape[static_cast<unsigned char>(text[i])]) {
                continue;
            }
            const char* escape = Escape(static_cast<unsigned char>(text[i]), attribute);
            Raw(text.substr(plain, i - plain));
            if (*escape != '\0') {
                Raw(escape);
            } else {
                const int code = static_cast<unsigned char>(text[i]);
                // Two digits are enough, as only codes below 32 get here: a tab gives 09, a line
                // feed 10, a carriage return 13.
                const char number[] = {'&', '#', char('0' + code / 10), char('0' + code % 10), ';'};
                Raw(std::string_view(number, sizeof number));
            }
            plain = i + 1;
        }
        // The rest after the last escape, or the whole text when there was none; it may be empty.
        Raw(text.substr(plain));
    }

    // A QString straight to escaped UTF-8: plain ASCII is copied as it is checked;
    // anything else is taken back and goes the way over UTF-8.
    void Escaped(const QString& text, bool attribute) {
        const std::array<bool, 256>& needsEscape = NeedsEscape(attribute);
        const char16_t* chars = reinterpret_cast<const char16_t*>(text.utf16());
        const auto size = static_cast<std::size_t>(text.size());
        // Takes one byte per UTF-16 unit, which is exactly right as long as the text is plain
        // ASCII.
        char* out = Room(size);
        for (std::size_t i = 0; i < size; ++i) {
            const char16_t c = chars[i];
            // The range test comes first, because the table has 256 entries and a larger code unit
            // would index past its end.
            if (c >= 0x80 || needsEscape[c]) {
                // Gives back the reserved bytes, so the way over UTF-8 starts where this text
                // began and overwrites the characters copied so far. Only m_size moves; the array
                // keeps its length.
                m_size -= qsizetype(size);
                const QByteArray utf8 = text.toUtf8();
                Escaped(std::string_view(utf8.constData(), std::size_t(utf8.size())), attribute);
                return;
            }
            out[i] = static_cast<char>(c);
        }
    }

    // The name is written as it stands and must already be a valid XML name; only the value is
    // escaped.
    void Attribute(const char* name, std::string_view value) {
        Raw(' ');
        Raw(name);
        Raw("=\"");
        Escaped(value, true);
        Raw('"');
    }

private:
    // Three kinds of answer: null for a character written as it is, an empty text for one written
    // by its number, else the escape itself. NeedsEscape() and Escaped() rely on the difference
    // between null and empty.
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
            // An XML parser turns a raw tab or line feed inside an attribute into a space, so
            // there they go out by number; in element text they survive as they are.
            case '\t':
            case '\n':
                return attribute ? "" : nullptr;
            case '\r':
                return "";
            default:
                return c < 0x20 ? "" : nullptr;
        }
    }

    // Escape() as a table per byte, for text and for attributes.
    static const std::array<bool, 256>& NeedsEscape(bool attribute) {
        // Built from Escape() on the first call and shared afterwards, so the table and the
        // function cannot disagree.
        static const auto tables = [] {
            std::array<std::array<bool, 256>, 2> needs{};
            for (int c = 0; c < 256; ++c) {
                needs[0][std::size_t(c)] = Escape(static_cast<unsigned char>(c), false) != nullptr;
                needs[1][std::size_t(c)] = Escape(static_cast<unsigned char>(c), true) != nullptr;
            }
            return needs;
        }();
        return tables[attribute ? 1 : 0];
    }

    // Space for n more bytes at the end of the text.
    char* Room(std::size_t n) {
        if (m_size + qsizetype(n) > m_out.size()) {
            // Growing, Qt rounds the capacity up to a power of two; the array then
            // takes all of it, so that the next pieces need no call of resize().
            m_out.resize(m_size + qsizetype(n));
            m_out.resize(std::max(m_out.size(), m_out.capacity()));
        }
        // Taken after a possible resize(), which can move the bytes. The pointer holds until the
        // array grows again, so callers fill the space before asking for more.
        char* at = m_out.data() + m_size;
        m_size += qsizetype(n);
        return at;
    }

    QByteArray& m_out;
    // Length of the array before writing; the bytes in front of it belong to the caller.
    qsizetype m_start;
    qsizetype m_size;  // with the text written so far; the array may be longer
    bool m_finished = false;
};

// Writes a dataset straight to UTF-8 XML, without building a document first.
class XmlDatasetWriter {
public:
    // Names and skip flags are prepared once here and then looked up by position in each row. The
    // field list is read only during construction and need not outlive it.
    XmlDatasetWriter(TvykMemTable& table, const QStringList* fieldList,
                     TvykDatasetToOptions options)
        : m_table(table),
          m_options(options),
          m_compact(options.testFlag(dtoVYKCompactFormat)),
          m_skip(ListedOut(table, fieldList, options)) {
        for (const TvykFieldDef& def : table.FieldDefs()) {
            // Done for the compact form as well, because the next loop overwrites entries and
            // needs them to exist.
            m_elementNames.push_back(def.Name.toUtf8());
        }
        // The compact form names elements by position from 1, so the third field is F3. Skipped
        // fields are counted too, which keeps the numbers in step with the written field
        // definitions.
        for (int p = 1; m_compact && p <= table.FieldDefs().size(); ++p) {
            m_elementNames[std::size_t(p - 1)] = "F" + QByteArray::number(p);
        }
    }

    // An exception from the table leaves this method before Finish(), and the array then gets its
    // old length back. FieldDefs and data must be direct children of the root, since the reader
    // looks for them there.
    void Write(QByteArray& out) {
        XmlText xml(out);
        const char* rootName = m_compact ? kDataset : kDataObject;
        Open(xml, rootName);
        if (m_compact) {
            WriteCompactFieldDefs(xml);
        } else if (m_options.testFlag(dtoIncludeFieldDefs)) {
            WriteFieldDefs(xml);
        }
        Open(xml, "data");
        // A single record is written without moving the cursor. The loop, in contrast, runs
        // through the whole table and leaves it at its end; a caller that needs the old position
        // has to restore it.
        if (m_options.testFlag(dtoCurrentRecordOnly)) {
            WriteRow(xml);
        } else {
            for (m_table.First(); !m_table.Eof(); m_table.Next()) {
                WriteRow(xml);
            }
        }
        // The count element stands inside data, behind the rows. The reader asks for children
        // named row and so passes over it.
        if (m_compact) {
            Element(xml, "count", std::to_string(m_table.RecordCount()));
        }
        Close(xml, "data");
        Close(xml, rootName);
        xml.Finish();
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
        // Serves QString and byte texts alike, as both have size() and a matching Escaped()
        // overload. An empty text gives the short form without a closing tag.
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
            // Nr counts from 1 and is not read back: ReadFieldDefs() goes by the order of the
            // elements.
            Element(xml, "Nr", std::to_string(++nr));
            Element(xml, "Name", def.Name);
            Element(xml, "type", vykFieldTypeName(def.DataType));
            // A size of 0 is left out, and DefSize() turns a missing size into 0 again.
            if (def.Size != 0) {
                Element(xml, "size", std::to_string(def.Size));
            }
            Close(xml, "Field");
        }
        Close(xml, "FieldDefs");
    }

    // Holds the same facts as WriteFieldDefs(), but in attributes. Fields that the skip flags keep
    // out of the rows are listed too, because the place in this list is what gives an F number its
    // meaning.
    void WriteCompactFieldDefs(XmlText& xml) {
        xml.Raw("<FieldDefs");
        xml.Attribute("count", std::to_string(m_table.FieldDefs().size()));
        xml.Raw('>');
        int nr = 0;
        for (const TvykFieldDef& def : m_table.FieldDefs()) {
            xml.Raw("<Field");
            xml.Attribute("Nr", std::to_string(++nr));
            // Attribute() takes a view of the bytes; the temporary string lives until the call
            // ends, so the view stays valid.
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
        // Guards the loop below, which runs to the number of definitions. With 3 definitions and
        // no fields, value 0 is asked for and the exception ends the writing there.
        if (m_table.FieldCount() < defs.size()) {
            m_table.Value(m_table.FieldCount());  // raises the table's error
        }
        const TvykRecordRef record = m_table.CurrentRecord();
        for (int p = 0; p < defs.size(); ++p) {
            const QVariant& value = record.ValueRef(p);
            // A null is normally left out, and the reader in turn leaves a field without an
            // element null. With dtoIncludeNullValues the invalid value goes on to ToUtf8().
            if (m_skip[std::size_t(p)] ||
                (!value.isValid() && !m_options.testFlag(dtoIncludeNullValues))) {
                continue;
            }
            const std::string_view name(m_elementNames[std::size_t(p)].constData(),
                                        std::size_t(m_elementNames[std::size_t(p)].size()));
            // Strings bypass the value writer: the text is used in place inside the variant,
            // without a copy, and escaped directly.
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
    // Node and target are only referred to and must stay alive until Run() has returned. The names
    // and the work table gathered by a run are not cleared, so a reader serves one run.
    XmlDatasetReader(pugi::xml_node node, TvykMemTable& target, bool compact)
        : m_node(node), m_target(target), m_compact(compact) {}

    // An open target dictates the structure, and the XML's definitions then only explain the
    // compact positions; a closed target gets its structure from the XML. The order is fixed:
    // structure, field mapping, rows, hand-over. Exceptions from these steps end here as a failed
    // result carrying their text.
    TvykFunctionResult Run() {
        TvykFunctionResult result;
        // Declared outside the try block, so the guard lasts until the result is returned, after a
        // failure as well.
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
                    // Not an error yet. With an open target and no rows the run still succeeds and
                    // carries this text. A compact row element fails later, as there are no
                    // positions to refer to, and a closed target fails because the work table was
                    // never opened.
                    result.Info = QStringLiteral("FieldDefs not found");
                }
            }
            MapFields();
            ReadRows();
            m_work.First();  // like appending, this needs an open dataset
            // The first step that changes the target's content; a failure before it leaves the old
            // records in place.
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
    // The compact form keeps a definition in attributes, the normal form in child elements. A
    // missing one gives an empty text in both.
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
        // A missing size and an unreadable one both fail to convert. Only the compact form tells
        // them apart: "abc" throws there, while the normal form takes 0 for either.
        const bool missing = m_compact ? !field.attribute("size") : !field.child("size");
        if (m_compact && !missing) {
            throw TvykDataSetError(
                QStringLiteral("Ungültige Feldgröße '%1' für Feld '%2'").arg(text, name));
        }
        return 0;
    }

    // Collects the names for the compact positions and, with buildStructure, also defines the work
    // table's fields. Without it an unknown type name is let pass, since the target's own types
    // apply.
    void ReadFieldDefs(pugi::xml_node defs, bool buildStructure) {
        for (pugi::xml_node field : defs.children("Field")) {
            const QString name = DefText(field, "Name");
            const QString typeText = DefText(field, "type");
            const auto type = vykFieldTypeFromName(typeText);
            // Only the string types carry a size here. An unknown type compares unequal to both,
            // so its size is not looked at.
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
        // The definitions must be complete before the table is opened, and rows can be appended
        // only once it is open.
        if (buildStructure) {
            m_work.Open();
        }
    }

    void MapFields() {
        // Example: the XML defines ID, Extra, Name and the target has Name, ID. The list becomes
        // 1, -1, 0, so F1 goes to field 1, F2 is ignored and F3 goes to field 0.
        for (const QString& name : m_names) {
            m_compactFields.push_back(m_work.FindField(name));
        }
        for (const TvykFieldDef& def : m_work.FieldDefs()) {
            // Kept as UTF-8 so that NormalField() can compare bytes without converting each
            // element name to a QString.
            m_fieldNames.push_back(def.Name.toUtf8());
        }
    }

    static bool SameName(const QByteArray& known, const char* name) {
        // Names are short: a plain loop beats a call of strcmp per value.
        const char* k = known.constData();
        while (*k != '\0' && *k == *name) {
            ++k;
            ++name;
        }
        // Equal only if both texts end together: "Name" against "Names" stops at the end of the
        // first, where the second still has an "s". The compare is exact; a name in other case is
        // left to FindField().
        return *k == *name;
    }

    int NormalField(const char* name) {
        // Rows usually list their fields in field order: try the next one first.
        const int count = static_cast<int>(m_fieldNames.size());
        // After the last field m_expected equals the count, hence the range test before the
        // access.
        if (m_expected < count && SameName(m_fieldNames[std::size_t(m_expected)], name)) {
            return m_expected++;
        }
        const int field = m_work.FindField(Utf8Text(name));
        // The next guess is the field behind the one just found. An unknown name gives -1, and the
        // guess starts again at field 0.
        m_expected = field + 1;
        return field;
    }

    // Reads the digits behind the first character: F12 is position 12, kept at index 11. F0, an F
    // without digits and a position beyond the definitions throw. A position whose field the
    // target lacks gives -1.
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
            // The kind depends on the field's type alone, so it is worked out once per field and
            // not once per value.
            kinds.push_back(vykFieldValueKind(def.DataType));
        }
        std::vector<QVariantList> rows;
        int rowNumber = 0;
        // A missing data element gives an empty range and so a result without records, not an
        // error.
        for (pugi::xml_node row : m_node.child("data").children("row")) {
            if (++rowNumber == 1) {
                m_work.AppendRecords({});  // fails like appending for a closed table
            }
            // Starts with an invalid variant per field, so a field the row does not mention stays
            // null. The reference holds for this row only, as the next emplace_back() may move the
            // lists.
            QVariantList& values = rows.emplace_back(defs.size());
            m_expected = 0;
            for (pugi::xml_node element = row.first_child(); element;
                 element = element.next_sibling()) {
                // Of the nodes these documents hold (no processing instructions are
                // parsed) only elements have a name.
                const char* name = element.name();
                if (*name == '\0') {
                    continue;
                }
                const int field = m_compact ? CompactField(name, rowNumber) : NormalField(name);
                // Elements without a matching field are ignored, so an open target may have fewer
                // fields than the XML.
                if (field < 0) {
                    continue;
                }
                QString error;
                // Failure comes back as false with a text. The row number, counted from 1, is
                // added here because the value reader is not given it.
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
    // The field NormalField() tries first for the next element; set back to 0 for each row.
    int m_expected = 0;
    TvykDatasetValueReader m_values;
};

}  // namespace

// A null dataset writes nothing and leaves AOut as it is. Otherwise the XML is appended behind the
// bytes AOut already holds.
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
    // The dataset becomes the last child of ANode. pugixml parses a copy of its own, so the local
    // text may end with this method. With parse_default, texts become child nodes, the case for
    // which ValueText() has its fallback.
    ANode.append_buffer(text.constData(), std::size_t(text.size()), pugi::parse_default,
                        pugi::encoding_utf8);
}

// Expects the dataset element itself, not a parent, and checks its exact name against the form
// asked for. A null argument or a wrong name gives a failed result before the target is touched.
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

// Setting bit 0x20 folds ASCII letters to lower case, so D (0x44) and d (0x64) agree. Other
// characters can slip through this quick test; qstricmp() then decides.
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
            // No test for an earlier hit is needed, as Walk() stops at the first one. A DataObject
            // need not stop the walk and therefore must not be replaced by a later one.
            Compact = node;
        } else if (!Normal && NameIs(name, kDataObject)) {
            Normal = node;
        }
    }

    // Without a "dataset" in the document the first "DataObject" ends the walk.
    void Walk(pugi::xml_node top, bool compactPossible) {
        // The top node may itself be the dataset, in which case the loop does not start. Nodes are
        // visited in document order: with a top holding a and c, and b inside a, the order is top,
        // a, b, c.
        Visit(top);
        pugi::xml_node node = top.first_child();
        while (node && !Compact && (compactPossible || !Normal)) {
            Visit(node);
            if (pugi::xml_node child = node.first_child()) {
                node = child;
                continue;
            }
            // Climbs until a node has a next sibling. Stopping at top keeps the walk inside the
            // subtree, so top's own siblings are not visited.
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

// Works in two steps: find the node called ANodeName, or take ANode itself for an empty name, then
// find a dataset element from there. With ARecusiveFindNode both steps search the whole subtree,
// the start node included. Without it the name is a path of child names, and the dataset must be a
// direct child of the node found.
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
        // Without dfoNoCompactElement a DataObject cannot end the walk, as a dataset further on
        // would still win. MayHoldCompactElement() answers from the raw text whether one can
        // occur.
        finder.Walk(current, !AOptions.testFlag(dfoNoCompactElement));
    } else {
        GetNode(current, QString::fromLatin1(kDataset), finder.Compact);
        GetNode(current, QString::fromLatin1(kDataObject), finder.Normal);
    }
    // The flag only steers the walk, so it is dropped before the options go on to
    // ReadValueAsDataset().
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

namespace {

// Compares just eight characters, in any case, so a longer name such as datasets matches too. The
// length test in front keeps the compare inside the text.
bool DatasetOpensAt(QByteArrayView text, qsizetype at) {
    constexpr QByteArrayView kOpen("<dataset");
    return text.size() - at >= kOpen.size() &&
           qstrnicmp(text.data() + at, kOpen.data(), kOpen.size()) == 0;
}

}  // namespace

// A cheap look at the raw text that needs no parsing. False means that no dataset element can
// occur; true only means that one may, since a match inside a comment or at the start of a longer
// name counts as well.
bool TvykXmlFunctions::MayHoldCompactElement(QByteArrayView AXmlText) {
    const char* text = AXmlText.data();
    const qsizetype size = AXmlText.size();
    qsizetype at = 0;
#if defined(__SSE2__)
    // Sixteen positions at a time: only where "<d" or "<D" begins is the name
    // compared. A large answer has a '<' every few bytes, which made a search for
    // each '<' cost a third of its parse.
    const __m128i open = _mm_set1_epi8('<');
    const __m128i d = _mm_set1_epi8('d');
    const __m128i lowerCase = _mm_set1_epi8(0x20);
    // The second load starts one byte later and reaches text[at + 16], so 17 bytes must be left.
    // With 40 bytes the blocks start at 0 and 16, and the loop at the end takes positions 32 to
    // 39.
    for (; at + 17 <= size; at += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i next = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 1)), lowerCase);
        // Bit i is set when position at + i holds the opening bracket and the byte after it is a d
        // in either case. As the two loads overlap, a pair lying across two blocks is found too.
        auto candidates = static_cast<unsigned int>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, open), _mm_cmpeq_epi8(next, d))));
        // Each round clears the lowest set bit: candidates of binary 10100 give the positions 2
        // and 4.
        for (; candidates != 0; candidates &= candidates - 1) {
            if (DatasetOpensAt(AXmlText, at + std::countr_zero(candidates))) {
                return true;
            }
        }
    }
#endif
    // After the block loop at most 16 bytes are left for this one; without SSE2 it goes through
    // the whole text.
    for (; at < size; ++at) {
        if (text[at] == '<' && DatasetOpensAt(AXmlText, at)) {
            return true;
        }
    }
    return false;
}

// Fills several datasets from one tree, each searched recursively under its own node name. The
// first failure ends the loop and is returned, while datasets filled before it keep their new
// content. An empty list gives a default result.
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

// Copies the child elements of one node into the fields of the same name. Children without a field
// and names listed in ADontAdd are passed over; fields without a child are not touched.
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
                // An empty or unreadable integer becomes 0. The Boolean branch is stricter: an
                // empty text gives false, but one that cannot be read throws out of the whole
                // call.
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
