// The document half of TvykXmlFunctions: nodes, attributes and single values.

#include "foundation/XmlFunctions.h"

#include "foundation/DatasetValueText.h"
#include "foundation/Exceptions.h"
#include "foundation/FileFunctions.h"
#include "foundation/StreamFunctions.h"
#include "foundation/TypUmwandlung.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>

namespace {

using Tuf = TvykTypUmwandlungFunction;

// Stands for "no date": day 0 of the datasets' day count, at midnight local time.
// ReadValueAsDate() and ReadNodeValueAsDateTime() return it for texts they cannot read, and the
// element writers for dates treat it like an invalid value. A date lost in reading is therefore
// not written out again unless null values are asked for.
const QDateTime kZeroDateTime(QDate(1899, 12, 30), QTime(0, 0));

QByteArray U8(const QString& text) {
    return text.toUtf8();
}

QString Str(const char* text) {
    return QString::fromUtf8(text);
}

// Looks at direct children only and needs the exact name. A null node gives a null node, so
// GetNode() can follow a path step by step.
pugi::xml_node ChildOf(pugi::xml_node node, const QString& name) {
    return node ? node.child(U8(name).constData()) : pugi::xml_node();
}

pugi::xml_attribute AttributeOf(pugi::xml_node node, const QString& name) {
    return node ? node.attribute(U8(name).constData()) : pugi::xml_attribute();
}

// Spaces around the number are dropped. There is no value for an empty text, for "1.5" or for a
// number beyond 32 bits such as 2147483648; the callers choose between a default and an exception.
std::optional<int> ToInteger(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The strict rule shared by attribute and element readers: a text that TextToBoolean() cannot read
// is an exception, not a default. Both callers sort out empty texts first.
bool BooleanOrThrow(const QString& text) {
    const auto value = TvykDatasetValueText::TextToBoolean(text);
    if (!value) {
        throw EvykFehler(QStringLiteral("'%1' ist kein gültiger Wahrheitswert")
                             .arg(TvykDatasetValueText::FieldText(text)));
    }
    return *value;
}

// The same strictness for points in time. Readers with a default sort out empty texts first;
// StringToDateTime() passes its text straight in.
QDateTime DateTimeOrThrow(const QString& text) {
    const auto value = TvykDatasetValueText::XmlToDateTime(text);
    if (!value) {
        throw EvykFehler(QStringLiteral("'%1' ist kein gültiger Zeitpunkt")
                             .arg(TvykDatasetValueText::FieldText(text)));
    }
    return *value;
}

QString Base64Of(const QByteArray& bytes) {
    // QBuffer wants a pointer to a changeable array, which the const parameter cannot give. The
    // copy shares its data with the original and costs little.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return TvykStreamFunctions::StreamToBase64String(&buffer);
}

bool DecodeInto(const QString& text, QIODevice* stream) {
    // The tests run in this order, so the decoder is called neither with a null stream nor with an
    // empty text; both give false.
    return stream != nullptr && !text.isEmpty() &&
           TvykStreamFunctions::Base64StringToStream(text, stream);
}

pugi::xml_node AppendText(pugi::xml_node node, const QString& name, const QString& text) {
    // Adds a new child at the end even when one of that name exists, so writing a name twice gives
    // two elements. An empty text leaves the element without a text node.
    pugi::xml_node child = node.append_child(U8(name).constData());
    if (!text.isEmpty()) {
        child.text().set(U8(text).constData());
    }
    return child;
}

// Both forms of "no date" count: an invalid QDate and 30 December 1899.
bool IsZeroDate(const QDate& date) {
    return !date.isValid() || date == kZeroDateTime.date();
}

}  // namespace

// ---------------------------------------------------------------- documents and nodes

std::unique_ptr<pugi::xml_document> TvykXmlFunctions::MakeNewXmlDocument(
    const QString& ARootName, bool /*AReadAbleFormat: indentation is chosen when writing*/) {
    // The document owns its nodes, so handles taken from it are valid only while the returned
    // pointer keeps it alive.
    auto document = std::make_unique<pugi::xml_document>();
    // Has to be the first node, as XML allows the declaration only at the very start.
    pugi::xml_node declaration = document->append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    document->append_child(U8(ARootName).constData());
    return document;
}

bool TvykXmlFunctions::LoadFromString(const QString& AXmlString, pugi::xml_document& AXmlDocument) {
    // The UTF-8 bytes may end with this method, because load_buffer() parses a copy of its own.
    // Loading drops the document's earlier content, and handles to it become invalid. A parse
    // error gives false.
    const QByteArray text = U8(AXmlString);
    return static_cast<bool>(AXmlDocument.load_buffer(text.constData(), std::size_t(text.size()),
                                                      kParseOptions, pugi::encoding_utf8));
}

// Parses without a copy: pugixml writes into the bytes and the nodes point into them. AXmlBytes
// must therefore outlive the use of AXmlDocument and stay unchanged. AStart skips leading bytes:
// with 100 bytes and AStart 20 the last 80 are parsed.
bool TvykXmlFunctions::LoadFromBytesInPlace(QByteArray& AXmlBytes, pugi::xml_document& AXmlDocument,
                                            qsizetype AStart) {
    if (AStart < 0 || AStart > AXmlBytes.size()) {
        return false;
    }
    // data() detaches a shared array, so the document owns the only copy it parses.
    return static_cast<bool>(AXmlDocument.load_buffer_inplace(
        AXmlBytes.data() + AStart, std::size_t(AXmlBytes.size() - AStart), kParseOptions,
        pugi::encoding_utf8));
}

namespace {

// Collects pugixml's UTF-8 output without the copies of a string stream.
class Utf8Writer : public pugi::xml_writer {
public:
    // pugixml may deliver a large document in several pieces; they arrive in order and are joined
    // as they come.
    void write(const void* data, size_t size) override {
        Bytes.append(static_cast<const char*>(data), qsizetype(size));
    }

    QByteArray Bytes;
};

}  // namespace

// Writes the node together with its subtree. print() adds no XML declaration of its own, so one
// appears only if the document has a declaration node, such as the one from MakeNewXmlDocument().
QString TvykXmlFunctions::WriteXmlString(const pugi::xml_node& AXml, bool AReadAbleFormat) {
    Utf8Writer writer;
    AXml.print(writer, "  ", AReadAbleFormat ? pugi::format_indent : pugi::format_raw,
               pugi::encoding_utf8);
    return QString::fromUtf8(writer.Bytes);
}

bool TvykXmlFunctions::SaveToFile(const pugi::xml_node& Axml, const QString& AFileName,
                                  std::optional<QStringConverter::Encoding> AEncoding) {
    if (AFileName.isEmpty()) {
        return false;
    }
    // The directory must exist before the file can be created; mkpath() also succeeds when it is
    // already there.
    QDir().mkpath(QFileInfo(AFileName).absolutePath());
    // Written without indentation, so no white space is added to the content.
    return TvykFileFunctions::SaveStringToFileEncoding(AFileName, WriteXmlString(Axml, false),
                                                       AEncoding);
}

TvykFunctionResult TvykXmlFunctions::ValidateXml(const QString&, const QString&) {
    return {};
}

pugi::xml_node TvykXmlFunctions::AddNode(pugi::xml_node ANode, const QString& AName) {
    // Checked in debug builds only; in others a null parent gives a null node back.
    Q_ASSERT(ANode);
    return ANode.append_child(U8(AName).constData());
}

void TvykXmlFunctions::AddNodesToNode(pugi::xml_node AParentNode, pugi::xml_node AFromNode) {
    if (AParentNode && AFromNode) {
        // Makes a deep copy of AFromNode itself, with its attributes and children. The source
        // stays where it is, and later changes to it do not reach the copy.
        AParentNode.append_copy(AFromNode);
    }
}

bool TvykXmlFunctions::GetNode(const pugi::xml_document& AXml, const QString& AName,
                               pugi::xml_node& AXmlNode) {
    // The name is taken whole and looked up among the document's top nodes; only the overload for
    // nodes splits a path.
    AXmlNode = AXml.child(U8(AName).constData());
    return static_cast<bool>(AXmlNode);
}

bool TvykXmlFunctions::GetNode(pugi::xml_node AXml, const QString& AName,
                               pugi::xml_node& AXmlNode) {
    pugi::xml_node current = AXml;
    // Follows child names separated by backslashes: A\B\C takes the first child A, in it the first
    // B, in that the first C.
    for (const QString& name : AName.split(u'\\')) {
        // An empty part ends the search, so an empty name and a leading or trailing backslash find
        // nothing.
        current = name.isEmpty() ? pugi::xml_node() : ChildOf(current, name);
        if (!current) {
            break;
        }
    }
    // Set on failure too, where it becomes a null node; a caller cannot keep an earlier value in
    // this variable.
    AXmlNode = current;
    return static_cast<bool>(current);
}

bool TvykXmlFunctions::NodeExists(pugi::xml_node ANode, const QString& AName) {
    return static_cast<bool>(ChildOf(ANode, AName));
}

QString TvykXmlFunctions::GetNodeName(pugi::xml_node ANode) {
    return Str(ANode.name());
}

namespace {

// Pre-order search that stops at the first element of the name, ignoring case.
// pugixml walks the tree without recursion, so deep input cannot exhaust the stack.
class NameFinder : public pugi::xml_tree_walker {
public:
    // ASCII text has as many UTF-8 bytes as UTF-16 units, other text has more: "Größe" has 5 units
    // and 7 bytes. This decides between the byte compare and the slower Unicode compare. The name
    // must not be empty, as Matches() reads its first byte.
    explicit NameFinder(const QString& name)
        : m_name(name), m_utf8(name.toUtf8()), m_ascii(m_utf8.size() == name.size()) {}

    bool Matches(pugi::xml_node node) const {
        // Only elements have names, so the name alone rejects text nodes as well,
        // and a first-letter check rejects nearly every element without a full
        // compare. The walk visits every node of large answers: each call counts.
        const char* name = node.name();
        if (!m_ascii) {
            return *name != '\0' && node.type() == pugi::node_element &&
                   Str(name).compare(m_name, Qt::CaseInsensitive) == 0;
        }
        return (*name | 0x20) == (m_utf8[0] | 0x20) && qstricmp(name, m_utf8.constData()) == 0 &&
               node.type() == pugi::node_element;
    }

    bool for_each(pugi::xml_node& node) override {
        if (Matches(node)) {
            Found = node;
            // False tells pugixml to end the traversal, so the first hit in document order is
            // kept.
            return false;
        }
        return true;
    }

    pugi::xml_node Found;

private:
    QString m_name;
    QByteArray m_utf8;
    bool m_ascii;
};

}  // namespace

pugi::xml_node TvykXmlFunctions::RecursiveFindNode(pugi::xml_node ANode,
                                                   const QString& SearchNodeName) {
    if (!ANode || SearchNodeName.isEmpty()) {
        return {};
    }
    NameFinder finder(SearchNodeName);
    // traverse() starts below the node, so the node itself is tested here and wins over its
    // descendants.
    if (finder.Matches(ANode)) {
        return ANode;
    }
    ANode.traverse(finder);
    return finder.Found;
}

// Builds a new node in place of the old one, carries attributes and content over and removes the
// old one. The handle passed in is dead afterwards, so callers go on with the returned one. A null
// node or one without a parent, such as the document, gives a null node.
pugi::xml_node TvykXmlFunctions::RenameNode(pugi::xml_node ANode, const QString& ANewName,
                                            bool AEmptyValue) {
    pugi::xml_node parent = ANode.parent();
    if (!ANode || !parent) {
        return {};
    }
    // Inserted directly in front of the old node, so the place among the siblings is unchanged
    // once that one is removed.
    pugi::xml_node renamed = parent.insert_child_before(ANode.type(), ANode);
    renamed.set_name(U8(ANewName).constData());
    if (ANode.type() == pugi::node_element) {
        for (pugi::xml_attribute attribute : ANode.attributes()) {
            renamed.append_copy(attribute);
        }
        if (AEmptyValue) {
            // Drops the node's direct texts before the children are moved; texts inside child
            // elements stay. Each round searches anew, because removing a node ends its handle.
            while (pugi::xml_node text = ANode.find_child([](pugi::xml_node n) {
                return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
            })) {
                ANode.remove_child(text);
            }
        } else if (*ANode.value() != '\0') {
            // a parsed element keeps its only text as its own value
            renamed.append_child(pugi::node_pcdata).set_value(ANode.value());
        }
        // append_move() takes the child out of the old node, so first_child() gives the next one
        // until none is left. An embedded text was added before this loop and so stays in front of
        // the children.
        while (pugi::xml_node child = ANode.first_child()) {
            renamed.append_move(child);
        }
    } else if (!AEmptyValue) {
        renamed.set_value(ANode.value());
    }
    parent.remove_child(ANode);
    return renamed;
}

// ---------------------------------------------------------------- attributes

QString TvykXmlFunctions::ReadAttributeString(pugi::xml_node ANode, const QString& AAttributeName,
                                              const QString& ADefault) {
    const pugi::xml_attribute attribute = AttributeOf(ANode, AAttributeName);
    // The default stands for a missing attribute only; one that is present but empty gives an
    // empty text.
    return attribute ? Str(attribute.value()) : ADefault;
}

int TvykXmlFunctions::ReadAttributeInteger(pugi::xml_node ANode, const QString& AAttributeName,
                                           int ADefault) {
    // Asking with an empty default makes a missing and an empty attribute look alike, and both
    // give ADefault. Other text must be an integer: "12a" throws here, while ReadValueAsInteger()
    // would fall back to its default.
    const QString text = ReadAttributeString(ANode, AAttributeName, QString());
    if (text.isEmpty()) {
        return ADefault;
    }
    const auto value = ToInteger(text);
    if (!value) {
        throw EvykFehler(QStringLiteral("'%1' ist keine gültige Ganzzahl")
                             .arg(TvykDatasetValueText::FieldText(text)));
    }
    return *value;
}

double TvykXmlFunctions::ReadAttributeFloat(pugi::xml_node ANode, const QString& AAttributeName,
                                            double ADefault) {
    // The choice is left to vykStrToFloatDef(), which gets an empty text for a missing attribute
    // and ADefault to fall back on.
    return Tuf::vykStrToFloatDef(ReadAttributeString(ANode, AAttributeName, QString()), ADefault);
}

bool TvykXmlFunctions::ReadAttributeBoolean(pugi::xml_node ANode, const QString& AAttributeName,
                                            bool ADefault) {
    const QString text = ReadAttributeString(ANode, AAttributeName, QString());
    // Missing and empty attributes give ADefault, so only a text that is really there can throw.
    return text.isEmpty() ? ADefault : BooleanOrThrow(text);
}

QDateTime TvykXmlFunctions::ReadAttributeDateTime(pugi::xml_node ANode,
                                                  const QString& AAttributeName,
                                                  const QDateTime& ADefault) {
    const QString text = ReadAttributeString(ANode, AAttributeName, QString());
    return text.isEmpty() ? ADefault : DateTimeOrThrow(text);
}

QDateTime TvykXmlFunctions::ReadAttributeDateTimeUTC(pugi::xml_node ANode,
                                                     const QString& AAttributeName,
                                                     const QDateTime& ADefault) {
    const QString text = ReadAttributeString(ANode, AAttributeName, QString());
    // Only a value that was read is converted to UTC; ADefault comes back as it was passed in.
    return text.isEmpty() ? ADefault : DateTimeOrThrow(text).toUTC();
}

void TvykXmlFunctions::WriteAttributeString(pugi::xml_node ANode, const QString& AAttributeName,
                                            const QString& AValue, const QString& ADefault) {
    if (!ANode) {
        return;
    }
    pugi::xml_attribute attribute = ANode.attribute(U8(AAttributeName).constData());
    // An existing attribute is reused, so writing twice leaves one attribute. The WriteNodeValueAs
    // methods, in contrast, add another child each time.
    if (!attribute) {
        attribute = ANode.append_attribute(U8(AAttributeName).constData());
    }
    // An empty value is replaced by ADefault. If that is empty too, the attribute is written empty
    // and not left out.
    attribute.set_value(U8(AValue.isEmpty() ? ADefault : AValue).constData());
}

void TvykXmlFunctions::WriteAttributeInteger(pugi::xml_node ANode, const QString& AAttributeName,
                                             qint64 AValue) {
    WriteAttributeString(ANode, AAttributeName, QString::number(AValue));
}

void TvykXmlFunctions::WriteAttributeFloat(pugi::xml_node ANode, const QString& AAttributeName,
                                           double AValue) {
    WriteAttributeString(ANode, AAttributeName, Tuf::vykFloatToStr(AValue));
}

void TvykXmlFunctions::WriteAttributeBoolean(pugi::xml_node ANode, const QString& AAttributeName,
                                             bool AValue) {
    WriteAttributeString(ANode, AAttributeName,
                         AValue ? QStringLiteral("True") : QStringLiteral("False"));
}

void TvykXmlFunctions::WriteAttributeDate(pugi::xml_node ANode, const QString& AAttributeName,
                                          const QDate& AValue) {
    // An invalid date becomes an empty text here, whereas WriteNodeValueAsDate() writes 1899-12-30
    // for it or nothing at all.
    WriteAttributeString(ANode, AAttributeName, AValue.toString(QStringLiteral("yyyy-MM-dd")));
}

void TvykXmlFunctions::WriteAttributeDateTime(pugi::xml_node ANode, const QString& AAttributeName,
                                              const QDateTime& AValue) {
    WriteAttributeString(ANode, AAttributeName, TvykDatasetValueText::DateTimeToXml(AValue));
}

// ---------------------------------------------------------------- values of a named child

QString TvykXmlFunctions::ReadNodeValueAsString(pugi::xml_node ANode, const QString& ANodeName,
                                                const QString& ADefault) {
    const pugi::xml_node child = ChildOf(ANode, ANodeName);
    // A child that exists but is empty gives an empty text, not ADefault.
    return child ? Str(child.text().get()) : ADefault;
}

int TvykXmlFunctions::ReadNodeValueAsInteger(pugi::xml_node ANode, const QString& ANodeName,
                                             int ADefault) {
    const pugi::xml_node child = ChildOf(ANode, ANodeName);
    // ADefault serves twice: for a missing child and for a text that is no integer.
    return child ? ReadValueAsInteger(child, ADefault) : ADefault;
}

double TvykXmlFunctions::ReadNodeValueAsFloat(pugi::xml_node ANode, const QString& ANodeName,
                                              double ADefault) {
    const pugi::xml_node child = ChildOf(ANode, ANodeName);
    // The 0.0 is never used, as the child is known to exist at this point; ADefault covers the
    // missing child only.
    return child ? ReadValueAsFloat(child, 0.0) : ADefault;
}

bool TvykXmlFunctions::ReadNodeValueAsBoolean(pugi::xml_node ANode, const QString& ANodeName,
                                              bool ADefault) {
    const pugi::xml_node child = ChildOf(ANode, ANodeName);
    // Missing and empty children give ADefault; a text that cannot be read as a Boolean throws.
    return child ? ReadValueAsBoolean(child, ADefault) : ADefault;
}

QDateTime TvykXmlFunctions::ReadNodeValueAsDateTime(pugi::xml_node ANode, const QString& ANodeName,
                                                    const QDateTime& ADefault) {
    const pugi::xml_node child = ChildOf(ANode, ANodeName);
    if (!child) {
        return ADefault;
    }
    const QString text = Str(child.text().get());
    const auto value = TvykDatasetValueText::XmlToDateTime(text);
    if (!value) {
        // An unreadable text gives the zero date here and no exception, in contrast to
        // ReadNodeValueAsDateTimeUTC().
        return kZeroDateTime;
    }
    // A "Z" text keeps its UTC form; the value is the same instant either way.
    return text.trimmed().endsWith(u'Z') ? value->toUTC() : *value;
}

QDateTime TvykXmlFunctions::ReadNodeValueAsDateTimeUTC(pugi::xml_node ANode,
                                                       const QString& ANodeName,
                                                       const QDateTime& ADefault) {
    const pugi::xml_node child = ChildOf(ANode, ANodeName);
    return child ? ReadValueAsDateTimeUTC(child, ADefault) : ADefault;
}

QString TvykXmlFunctions::ReadNodeValueAsBase64(pugi::xml_node ANode, const QString& ANodeName,
                                                const QString& ADefault) {
    // ADefault goes through the decoder as well, so it has to be Base64 text and not the plain
    // value.
    const QString text = ReadNodeValueAsString(ANode, ANodeName, ADefault);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The decoded bytes are read as UTF-8, which undoes WriteNodeValueAsBase64(). An empty text or
    // a failed decoding gives an empty string.
    return DecodeInto(text, &buffer) ? QString::fromUtf8(bytes) : QString();
}

bool TvykXmlFunctions::ReadNodeValueAsStream(pugi::xml_node ANode, const QString& ANodeName,
                                             QIODevice* AStream) {
    // A missing or empty child and a null AStream give false, and nothing is written.
    return DecodeInto(ReadNodeValueAsString(ANode, ANodeName, QString()), AStream);
}

// ---------------------------------------------------------------- values of the node itself

QString TvykXmlFunctions::ReadValueAsString(pugi::xml_node ANode, const QString& ADefault) {
    return ANode ? Str(ANode.text().get()) : ADefault;
}

int TvykXmlFunctions::ReadValueAsInteger(pugi::xml_node ANode, int ADefault) {
    // Lenient where ReadAttributeInteger() is strict: empty and unreadable texts give ADefault,
    // just as a null node does.
    return ANode ? ToInteger(ReadValueAsString(ANode)).value_or(ADefault) : ADefault;
}

double TvykXmlFunctions::ReadValueAsFloat(pugi::xml_node ANode, double ADefault) {
    // ADefault covers a null node only; what an empty or unreadable text becomes is up to
    // vykStrToFloat().
    return ANode ? Tuf::vykStrToFloat(ReadValueAsString(ANode)) : ADefault;
}

double TvykXmlFunctions::ReadValueAsFloatExt(pugi::xml_node ANode, QChar ADecimalSeparator,
                                             QChar AThousandSeparator, double ADefault) {
    // The caller names the separators, for texts in another number format. Here ADefault also goes
    // into the conversion, unlike in ReadValueAsFloat().
    return ANode ? Tuf::vykStrToFloatDefExt(ReadValueAsString(ANode), ADefault, ADecimalSeparator,
                                            AThousandSeparator)
                 : ADefault;
}

bool TvykXmlFunctions::ReadValueAsBoolean(pugi::xml_node ANode, bool ADefault) {
    const QString text = ReadValueAsString(ANode);
    return !ANode || text.isEmpty() ? ADefault : BooleanOrThrow(text);
}

QDate TvykXmlFunctions::ReadValueAsDate(pugi::xml_node ANode, const QDate& ADefault) {
    const QString text = ReadValueAsString(ANode);
    if (!ANode || text.isEmpty()) {
        return ADefault;
    }
    const QDate date = Tuf::StrToDateYYYY_MM_DD(text);
    // There are three outcomes: ADefault for a null node or no text, the date that was read, or 30
    // December 1899 for a text that is no date. The last one is a valid QDate, so isValid() alone
    // does not reveal it.
    return date.isValid() ? date : kZeroDateTime.date();
}

QDateTime TvykXmlFunctions::ReadValueAsDateTime(pugi::xml_node ANode, const QDateTime& ADefault) {
    const QString text = ReadValueAsString(ANode);
    // Stricter than ReadValueAsDate(): a text that is present but cannot be read throws.
    return !ANode || text.isEmpty() ? ADefault : DateTimeOrThrow(text);
}

QDateTime TvykXmlFunctions::ReadValueAsDateTimeUTC(pugi::xml_node ANode,
                                                   const QDateTime& ADefault) {
    const QString text = ReadValueAsString(ANode);
    return !ANode || text.isEmpty() ? ADefault : DateTimeOrThrow(text).toUTC();
}

bool TvykXmlFunctions::ReadValueAsStream(pugi::xml_node ANode, QIODevice* AStream) {
    return DecodeInto(ReadValueAsString(ANode), AStream);
}

// ---------------------------------------------------------------- writers

void TvykXmlFunctions::WriteNodeValueAsString(pugi::xml_node ANode, const QString& ANodeName,
                                              const QString& AValue, bool AWriteNullValues) {
    // An empty text normally adds no element at all; with AWriteNullValues it adds an empty one.
    if (ANode && (!AValue.isEmpty() || AWriteNullValues)) {
        AppendText(ANode, ANodeName, AValue);
    }
}

void TvykXmlFunctions::WriteNodeValueAsInteger(pugi::xml_node ANode, const QString& ANodeName,
                                               qint64 AValue) {
    if (ANode) {
        // Numbers have no null here, so 0 is written like any other value.
        AppendText(ANode, ANodeName, QString::number(AValue));
    }
}

void TvykXmlFunctions::WriteNodeValueAsFloat(pugi::xml_node ANode, const QString& ANodeName,
                                             double AValue) {
    if (ANode) {
        AppendText(ANode, ANodeName, Tuf::vykFloatToStr(AValue));
    }
}

void TvykXmlFunctions::WriteNodeValueAsBoolean(pugi::xml_node ANode, const QString& ANodeName,
                                               bool AValue) {
    if (ANode) {
        AppendText(ANode, ANodeName, AValue ? QStringLiteral("True") : QStringLiteral("False"));
    }
}

void TvykXmlFunctions::WriteNodeValueAsDate(pugi::xml_node ANode, const QString& ANodeName,
                                            const QDate& AValue, bool AWriteNullValues) {
    // A zero date is left out unless AWriteNullValues is set. Then 1899-12-30 is written, for an
    // invalid date too, which has no text of its own.
    if (ANode && (!IsZeroDate(AValue) || AWriteNullValues)) {
        const QDate date = AValue.isValid() ? AValue : kZeroDateTime.date();
        AppendText(ANode, ANodeName, date.toString(QStringLiteral("yyyy-MM-dd")));
    }
}

void TvykXmlFunctions::WriteNodeValueAsDateTime(pugi::xml_node ANode, const QString& ANodeName,
                                                const QDateTime& AValue, bool AWriteNullValues) {
    // Only midnight of that day counts as zero: 30 December 1899 at 08:00 is an ordinary value and
    // is written.
    const bool zero = !AValue.isValid() || AValue == kZeroDateTime;
    if (ANode && (!zero || AWriteNullValues)) {
        AppendText(ANode, ANodeName, DateTimeToString(AValue.isValid() ? AValue : kZeroDateTime));
    }
}

void TvykXmlFunctions::WriteNodeValueAsBase64(pugi::xml_node ANode, const QString& ANodeName,
                                              const QString& AValue) {
    if (ANode) {
        // The text is encoded from its UTF-8 bytes, the form ReadNodeValueAsBase64() expects. An
        // empty value still adds an element.
        AppendText(ANode, ANodeName, Base64Of(AValue.toUtf8()));
    }
}

void TvykXmlFunctions::WriteNodeValueAsStream(pugi::xml_node ANode, const QString& ANodeName,
                                              QIODevice* AValue) {
    if (ANode) {
        AppendText(ANode, ANodeName, TvykStreamFunctions::StreamToBase64String(AValue));
    }
}

pugi::xml_node TvykXmlFunctions::WriteNodeValueAsCDATA(pugi::xml_node ANode,
                                                       const QString& ANodeName,
                                                       const QString& AValue) {
    Q_ASSERT(ANode);
    pugi::xml_node child = ANode.append_child(U8(ANodeName).constData());
    // Markup characters need no escapes in a CDATA section. text().get() also finds text held this
    // way, so the string readers work on the returned element.
    child.append_child(pugi::node_cdata).set_value(U8(AValue).constData());
    return child;
}

void TvykXmlFunctions::WriteValueAsString(pugi::xml_node ANode, const QString& AValue,
                                          const QString& ADefault) {
    if (ANode) {
        // Changes the text of the node itself instead of adding a child element, so a second call
        // replaces the first value. An empty value is replaced by ADefault.
        ANode.text().set(U8(AValue.isEmpty() ? ADefault : AValue).constData());
    }
}

void TvykXmlFunctions::WriteValueAsFloat(pugi::xml_node ANode, double AValue) {
    WriteValueAsString(ANode, Tuf::vykFloatToStr(AValue));
}

void TvykXmlFunctions::WriteValueAsComment(pugi::xml_node ANode, const QString& AValue) {
    if (ANode) {
        // Each call adds a further comment as the last child; the node's text and earlier comments
        // stay.
        ANode.append_child(pugi::node_comment).set_value(U8(AValue).constData());
    }
}

QString TvykXmlFunctions::DateTimeToString(const QDateTime& ADateTime) {
    return TvykDatasetValueText::DateTimeToXml(ADateTime);
}

QDateTime TvykXmlFunctions::StringToDateTime(const QString& AString) {
    // There is no default to fall back on, so a text that cannot be read throws EvykFehler.
    return DateTimeOrThrow(AString);
}
