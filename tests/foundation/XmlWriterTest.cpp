/*
 * Checks the writing side of TvykXmlFunctions and its helpers for nodes, single values and files.
 * Tables go out either through the node form, which the helper Write() wraps in an <r> element, or
 * straight into a byte array with WriteDatasetXml, and both must give the same text. Several tests
 * read the output back to show that values survive the round trip. Date-times carry the offset of
 * local time, so tests that compare them in full create a BerlinTime first.
 */
#include "foundation/BerlinTime.h"
#include "foundation/XmlFunctions.h"
#include "platform/memtable/MemTable.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Fields: Nr Integer, Name String 10, Preis Currency, Start Time, Erfasst DateTime,
// Bild Blob. Two rows; the second has only Nr.
void MakeTable(TvykMemTable& table) {
    table.AddFieldDef("Nr", TFieldType::ftInteger);
    table.AddFieldDef("Name", TFieldType::ftString, 10);
    table.AddFieldDef("Preis", TFieldType::ftCurrency);
    table.AddFieldDef("Start", TFieldType::ftTime);
    table.AddFieldDef("Erfasst", TFieldType::ftDateTime);
    table.AddFieldDef("Bild", TFieldType::ftBlob);
    table.Open();
    table.Append();
    table.FieldByName("Nr").SetValue(1);
    table.FieldByName("Name").SetValue("Öl & <Fett>");
    table.FieldByName("Preis").SetValue(1234.5);
    table.FieldByName("Start").SetValue(QTime(6, 30));
    table.FieldByName("Erfasst").SetValue(QDateTime(QDate(2024, 1, 15), QTime(11, 0)));
    // The explicit length is needed because the first byte is zero and would otherwise end the
    // array at once. The three bytes 00 ff 10 become "AP8Q" in base64.
    table.FieldByName("Bild").SetValue(QByteArray("\x00\xff\x10", 3));
    table.Post();
    table.Append();
    table.FieldByName("Nr").SetValue(2);
    table.Post();
}

// A null field list means that no field is filtered. The result is the unindented text of the <r>
// element without an XML declaration.
QString Write(TvykMemTable& table, TvykDatasetToOptions options,
              const QStringList* fields = nullptr) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("r");
    TvykXmlFunctions::WriteDatasetToXmlNode(&table, root, fields, options);
    return TvykXmlFunctions::WriteXmlString(root, false);
}

TEST(XmlWriter, NormalLayoutWritesLocaleFreeValuesThatReadBack) {
    BerlinTime berlin;
    TvykMemTable table;
    MakeTable(table);
    const QString xml = Write(table, dtoIncludeFieldDefs);
    EXPECT_TRUE(table.Eof());  // the writer leaves the table after its last record
    EXPECT_TRUE(
        xml.contains("<Field><Nr>2</Nr><Name>Name</Name><type>String</type>"
                     "<size>10</size></Field>"));
    EXPECT_TRUE(xml.contains("<Name>Öl &amp; &lt;Fett&gt;</Name>"));
    EXPECT_TRUE(xml.contains("<Preis>1234.5</Preis>"));
    EXPECT_TRUE(xml.contains("<Start>06:30:00.000</Start>"));
    EXPECT_TRUE(xml.contains("<Erfasst>2024-01-15T11:00:00.000+01:00</Erfasst>"));
    EXPECT_TRUE(xml.contains("<Bild>AP8Q</Bild>"));
    EXPECT_TRUE(xml.contains("<row><Nr>2</Nr></row>"));  // null fields are left out

    pugi::xml_document doc;
    ASSERT_TRUE(TvykXmlFunctions::LoadFromString(xml, doc));
    TvykMemTable copy;
    const TvykFunctionResult result =
        TvykXmlFunctions::ReadNodeValueAsDataset(doc.document_element(), "", &copy, true);
    ASSERT_TRUE(result.Success) << result.Info.toStdString();
    // The writer left the source behind its last record, so First() has to bring it back before
    // values are compared. The copy already stands on its first record, and the comparison covers
    // that record.
    for (int i = 0; i < table.FieldCount(); ++i) {
        table.First();
        EXPECT_EQ(copy.Field(i).Value(), table.Field(i).Value()) << i;
    }
}

TEST(XmlWriter, CompactLayoutListsAllDefinitionsAndKeepsPositionGaps) {
    TvykMemTable table;
    MakeTable(table);
    // Without the include option the list names the fields to leave out, again regardless of case.
    const QStringList leaveOut{"name", "START"};
    const QString xml = Write(table, dtoVYKCompactFormat, &leaveOut);
    EXPECT_TRUE(
        xml.startsWith("<r><dataset><FieldDefs count=\"6\">"
                       "<Field Nr=\"1\" Name=\"Nr\" type=\"Integer\"/>"
                       "<Field Nr=\"2\" Name=\"Name\" type=\"String\" size=\"10\"/>"))
        << xml.toStdString();
    // The definitions still count six fields, and the numbers F1, F3 and F5 keep pointing at them
    // although F2 and F4 are missing. The expected text stops at <F5> because Erfasst follows with
    // an offset that depends on the time zone, which this test does not set.
    EXPECT_TRUE(xml.contains("<row nr=\"1\"><F1>1</F1><F3>1234.5</F3><F5>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<row nr=\"2\"><F1>2</F1></row><count>2</count></data>"));
}

TEST(XmlWriter, FieldListNullsAndCurrentRecordOptions) {
    TvykMemTable table;
    MakeTable(table);
    const QStringList only{"NR", "Preis"};
    const QStringList none;
    // Moves to the second record, where Preis is null; with the null option it is written as 0,
    // while Name is absent because the include list does not name it.
    table.First();
    table.Next();
    const QString current = Write(
        table, dtoFieldListAsIncludeList | dtoIncludeNullValues | dtoCurrentRecordOnly, &only);
    EXPECT_EQ(current,
              "<r><DataObject><data><row><Nr>2</Nr><Preis>0</Preis></row></data>"
              "</DataObject></r>");
    EXPECT_EQ(table.RecNo(), 2);  // position unchanged
    // An empty list counts as no list, also as include list.
    EXPECT_EQ(Write(table, dtoFieldListAsIncludeList, &none), Write(table, {}));

    // The current record of an empty table is all null; a closed table has none.
    BerlinTime berlin;
    table.EmptyTable();
    // Each type has its own null text: numbers give 0, text and blob an empty element, a time
    // midnight, and a date-time day 0 of the day count, 1899-12-30.
    EXPECT_EQ(Write(table, dtoIncludeNullValues | dtoCurrentRecordOnly),
              "<r><DataObject><data><row><Nr>0</Nr><Name/><Preis>0</Preis>"
              "<Start>00:00:00.000</Start><Erfasst>1899-12-30T00:00:00.000+01:00</Erfasst>"
              "<Bild/></row></data></DataObject></r>");
    table.Close();
    EXPECT_THROW(Write(table, dtoCurrentRecordOnly), TvykDataSetError);
    // The writer appends to what the array holds; a failed write leaves it as it was.
    QByteArray out = "<vorher/>";
    // The array already has content before the call. Opening tags written before the error is
    // noticed would corrupt it, so the writer has to restore the old length when it throws.
    EXPECT_THROW(TvykXmlFunctions::WriteDatasetXml(&table, nullptr, dtoCurrentRecordOnly, out),
                 TvykDataSetError);
    EXPECT_EQ(out, QByteArray("<vorher/>"));

    TvykXmlFunctions::WriteDatasetToXmlNode(nullptr, pugi::xml_node(), nullptr, {});  // no-op
}

// The direct writer must produce what pugixml would print for the same content:
// the node form and the server's parsers see one text. Field names are element
// names in the normal layout and attribute values in the compact one.
TEST(XmlWriter, DirectTextEqualsTheDocumentPrintOfIt) {
    BerlinTime berlin;
    // Covers null text, markup characters, both kinds of quotes, tab and line feed, a control
    // character and characters of three and four UTF-8 bytes.
    const QString texts[] = {QString(),
                             "plain",
                             "Öl & <Fett> \"zu\" 'x'",
                             QString("Tab\tNeu\nZeile"),
                             QString("ctl") + QChar(1) + "x",
                             QString::fromUtf8("€ 😀")};
    // The third name contains a quote, angle brackets and a tab, which no element name may hold,
    // so it is used with the compact layout, where it is an attribute value.
    const struct {
        const char* name;
        TvykDatasetToOptions options;
    } cases[] = {{"Text", dtoIncludeFieldDefs},
                 {"Text", dtoIncludeNullValues},
                 {"Te\"x<t>&\t'", dtoVYKCompactFormat}};
    for (const auto& c : cases) {
        TvykMemTable table;
        table.AddFieldDef("Nr", TFieldType::ftInteger);
        table.AddFieldDef(c.name, TFieldType::ftString, 40);
        table.Open();
        int nr = 0;
        for (const QString& text : texts) {
            table.Append();
            table.FieldByName("Nr").SetValue(++nr);
            table.FieldByName(c.name).SetValue(text);
            table.Post();
        }
        QByteArray direct;
        TvykXmlFunctions::WriteDatasetXml(&table, nullptr, c.options, direct);
        pugi::xml_document doc;
        // load_buffer parses a copy, so the bytes in direct remain unchanged for the comparisons
        // that follow.
        ASSERT_TRUE(doc.load_buffer(direct.constData(), std::size_t(direct.size()))) << c.name;
        // Compares with a parse and print of the direct text itself. This alone would miss a wrong
        // value that is well-formed, so the next check compares with the node form built from the
        // table.
        EXPECT_EQ(direct.toStdString(), TvykXmlFunctions::WriteXmlString(doc, false).toStdString())
            << c.name;
        EXPECT_EQ("<r>" + direct.toStdString() + "</r>", Write(table, c.options).toStdString())
            << c.name;
    }
}

// A parser turns a literal carriage return into a line feed; escaped, it stays.
TEST(XmlWriter, CarriageReturnSurvivesTheWayToAParser) {
    TvykMemTable table;
    table.AddFieldDef("Text", TFieldType::ftString, 40);
    table.Open();
    table.Append();
    table.FieldByName("Text").SetValue("Zeile 1\r\nZeile 2\r");
    table.Post();
    QByteArray direct;
    TvykXmlFunctions::WriteDatasetXml(&table, nullptr, dtoIncludeFieldDefs, direct);
    pugi::xml_document doc;
    // The array is declared before the document and so outlives it, as pugixml requires of a
    // buffer that is parsed in place.
    ASSERT_TRUE(TvykXmlFunctions::LoadFromBytesInPlace(direct, doc));
    TvykMemTable read;
    const TvykFunctionResult result =
        TvykXmlFunctions::ReadNodeValueAsDataset(doc.document_element(), "", &read, true);
    ASSERT_TRUE(result.Success) << result.Info.toStdString();
    // Unescaped, the CR LF would come back as one line feed and the final CR as another, so both
    // places are covered.
    EXPECT_EQ(read.FieldByName("Text").AsString(), "Zeile 1\r\nZeile 2\r");
}

TEST(XmlDocument, NodesPathsAndRename) {
    pugi::xml_document doc;
    ASSERT_TRUE(TvykXmlFunctions::LoadFromString(
        "<Root><A><B x=\"1\">text<C/></B></A><a><b/></a></Root>", doc));
    pugi::xml_node node;
    EXPECT_TRUE(TvykXmlFunctions::GetNode(doc, "Root", node));
    EXPECT_FALSE(TvykXmlFunctions::GetNode(doc, "A", node));  // top level only
    const pugi::xml_node root = doc.document_element();
    // Path steps are separated by one backslash, doubled here for the C++ literal. Unlike the
    // recursive search, a path matches names exactly, so "a\B" fails below although <a> has a <b>.
    EXPECT_TRUE(TvykXmlFunctions::GetNode(root, "A\\B\\C", node));
    EXPECT_EQ(TvykXmlFunctions::GetNodeName(node), "C");
    EXPECT_FALSE(TvykXmlFunctions::GetNode(root, "a\\B", node));
    // Two separators in a row leave an empty step between them, which matches no element.
    EXPECT_FALSE(TvykXmlFunctions::GetNode(root, "A\\\\B", node));
    EXPECT_TRUE(TvykXmlFunctions::NodeExists(root, "a"));
    // The search ignores case and goes in document order, so it meets <B x="1"> under <A> before
    // the exact <b>. The attribute tells which one was found.
    EXPECT_EQ(TvykXmlFunctions::RecursiveFindNode(root, "b").attribute("x").as_int(), 1);
    EXPECT_EQ(TvykXmlFunctions::RecursiveFindNode(root, "root"), root);
    // The search stays within the subtree it is given: C exists, but under <A>.
    EXPECT_FALSE(TvykXmlFunctions::RecursiveFindNode(root.child("a"), "C"));

    // The attribute, the child element and the place in the parent are kept; the text content
    // "text" does not appear in the result.
    pugi::xml_node renamed = TvykXmlFunctions::RenameNode(root.child("A").child("B"), "Neu", true);
    EXPECT_EQ(TvykXmlFunctions::WriteXmlString(root, false),
              "<Root><A><Neu x=\"1\"><C/></Neu></A><a><b/></a></Root>");
    EXPECT_EQ(renamed.parent(), root.child("A"));

    auto made = TvykXmlFunctions::MakeNewXmlDocument("vykRoot", true);
    TvykXmlFunctions::AddNode(made->document_element(), "Kind");
    // Indented output puts a blank before "/>" and ends with a line feed, whereas the unindented
    // form above has neither. Text comparisons depend on the mode.
    EXPECT_EQ(TvykXmlFunctions::WriteXmlString(*made, true),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vykRoot>\n  <Kind />\n</vykRoot>\n");
    EXPECT_FALSE(TvykXmlFunctions::ValidateXml("<a/>", "").Success);
}

TEST(XmlDocument, ValueReadersAndWriters) {
    BerlinTime berlin;
    pugi::xml_document doc;
    pugi::xml_node n = doc.append_child("n");
    // An empty text writes no element unless the last argument asks for one, which is why Leer is
    // missing from the expected output and LeerMit is there.
    TvykXmlFunctions::WriteNodeValueAsString(n, "Leer", "");
    TvykXmlFunctions::WriteNodeValueAsString(n, "LeerMit", "", true);
    TvykXmlFunctions::WriteNodeValueAsInteger(n, "I", -12);
    TvykXmlFunctions::WriteNodeValueAsFloat(n, "F", 0.00001);
    TvykXmlFunctions::WriteNodeValueAsBoolean(n, "B", true);
    TvykXmlFunctions::WriteNodeValueAsDate(n, "D", QDate(2024, 2, 29));
    // Day 0 of the day count stands for no date and is not written, so D0 is missing from the
    // output.
    TvykXmlFunctions::WriteNodeValueAsDate(n, "D0", QDate(1899, 12, 30));
    TvykXmlFunctions::WriteNodeValueAsDateTime(n, "T", QDateTime(QDate(2024, 7, 1), QTime(10, 0)));
    // The text is encoded as UTF-8 first: seven bytes, since ü and ß take two each, which gives
    // twelve base64 characters with two of padding.
    TvykXmlFunctions::WriteNodeValueAsBase64(n, "S", "Grüße");
    TvykXmlFunctions::WriteAttributeInteger(n, "count", 3);
    // The default takes the place of an empty value, so the attribute holds "vorgabe".
    TvykXmlFunctions::WriteAttributeString(n, "name", "", "vorgabe");
    EXPECT_EQ(TvykXmlFunctions::WriteXmlString(n, false),
              "<n count=\"3\" name=\"vorgabe\"><LeerMit/><I>-12</I><F>1E-5</F><B>True</B>"
              "<D>2024-02-29</D><T>2024-07-01T10:00:00.000+02:00</T><S>R3LDvMOfZQ==</S></n>");

    EXPECT_EQ(TvykXmlFunctions::ReadNodeValueAsBase64(n, "S", ""), "Grüße");
    // The text is "1E-5", which reads as a float but not as an integer, so the default 7 comes
    // back.
    EXPECT_EQ(TvykXmlFunctions::ReadNodeValueAsInteger(n, "F", 7), 7);  // no integer
    EXPECT_DOUBLE_EQ(TvykXmlFunctions::ReadNodeValueAsFloat(n, "F", 7), 1e-5);
    EXPECT_EQ(TvykXmlFunctions::ReadNodeValueAsString(n, "Fehlt", "x"), "x");
    EXPECT_EQ(TvykXmlFunctions::ReadValueAsDate(n.child("D")), QDate(2024, 2, 29));
    EXPECT_EQ(TvykXmlFunctions::ReadValueAsDateTime(n.child("T")),
              QDateTime(QDate(2024, 7, 1), QTime(10, 0)));
    EXPECT_EQ(TvykXmlFunctions::ReadAttributeInteger(n, "count", 0), 3);
    EXPECT_EQ(TvykXmlFunctions::ReadAttributeInteger(n, "fehlt", 5), 5);
    // Attribute readers use the default for a missing attribute only; a text that is present but
    // no number throws. The node readers with a default return it in that case.
    EXPECT_THROW(TvykXmlFunctions::ReadAttributeInteger(n, "name", 0), std::exception);
    EXPECT_THROW(TvykXmlFunctions::ReadValueAsBoolean(n.child("S")), std::exception);
    // A date without a time is not accepted as a date-time.
    EXPECT_THROW(TvykXmlFunctions::ReadValueAsDateTime(n.child("D")), std::exception);
    EXPECT_TRUE(TvykXmlFunctions::ReadValueAsBoolean(n.child("B")));

    pugi::xml_node z = n.append_child("Z");
    z.text().set("2024-01-15T10:00:00.000Z");
    const QDateTime utc = TvykXmlFunctions::ReadNodeValueAsDateTime(n, "Z", {});
    // A value ending in "Z" stays in UTC here, unlike in the dataset reader, which stores local
    // time. Callers have to convert before they show or compare clock times.
    EXPECT_EQ(utc.timeSpec(), Qt::UTC);
    EXPECT_EQ(utc.toLocalTime().time(), QTime(11, 0));
    z.text().set("kaputt");
    // Unreadable text with an empty default gives midnight of day 0, which is a valid QDateTime,
    // so isValid() does not reveal the failure.
    EXPECT_EQ(TvykXmlFunctions::ReadNodeValueAsDateTime(n, "Z", {}),
              QDateTime(QDate(1899, 12, 30), QTime(0, 0)));

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The stream receives the decoded bytes and not the base64 text. It has to be open for writing
    // beforehand; an empty element and a null stream both give false.
    EXPECT_TRUE(TvykXmlFunctions::ReadNodeValueAsStream(n, "S", &buffer));
    EXPECT_EQ(QString::fromUtf8(bytes), "Grüße");
    EXPECT_FALSE(TvykXmlFunctions::ReadNodeValueAsStream(n, "LeerMit", &buffer));
    EXPECT_FALSE(TvykXmlFunctions::ReadNodeValueAsStream(n, "S", nullptr));
}

TEST(XmlDocument, SaveToFileCreatesTheFolderAndReplacesTheFile) {
    QTemporaryDir dir;
    // The folders "neu" and "tief" do not exist yet, so the save has to create both levels.
    const QString fileName = dir.filePath("neu/tief/daten.xml");
    auto doc = TvykXmlFunctions::MakeNewXmlDocument("vykDaten", false);
    TvykXmlFunctions::WriteNodeValueAsString(doc->document_element(), "Name", "Grüße");
    ASSERT_TRUE(TvykXmlFunctions::SaveToFile(*doc, fileName));
    doc->document_element().remove_child("Name");
    // The second document is shorter than the first. Without replacing the whole content, the end
    // of the old text would remain in the file, and the comparison below would show it.
    ASSERT_TRUE(TvykXmlFunctions::SaveToFile(*doc, fileName, QStringConverter::Latin1));

    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><vykDaten/>"));
    EXPECT_FALSE(TvykXmlFunctions::SaveToFile(*doc, ""));
    // daten.xml is a file, so it cannot serve as the folder of another file, and the save reports
    // false.
    EXPECT_FALSE(TvykXmlFunctions::SaveToFile(*doc, fileName + "/unter.xml"));
}

// Date-times of local clock time take the offset Qt gives them, also where a
// clock hour is skipped or passed twice, and also for a second value of the same
// quarter hour (the offsets of quarter hours are kept).
TEST(XmlWriter, LocalClockTimesTakeTheirOwnOffsetAroundTransitions) {
    // Has to exist before the cases are built, because the conversions to local time use the zone
    // in force at that moment.
    BerlinTime berlin;
    // Builds a local time from UTC, which is the way to choose between the two passes of a
    // repeated hour; date and clock time alone would be ambiguous.
    const auto local = [](QDate date, QTime utcTime) {
        return QDateTime(date, utcTime, Qt::UTC).toLocalTime();
    };
    struct Case {
        QDateTime value;
        const char* text;
    };
    // In March 01:59:59.999 is followed directly by 03:00. In October 00:10 UTC + 2 h and 01:10
    // UTC + 1 h both show 02:10, and 02:05 lies in the same quarter hour, so an offset kept by
    // clock time alone would be wrong for one of them.
    const Case cases[] = {
        {QDateTime(QDate(2024, 1, 15), QTime(10, 0)), "2024-01-15T10:00:00.000+01:00"},
        {QDateTime(QDate(2024, 1, 15), QTime(10, 7, 30)), "2024-01-15T10:07:30.000+01:00"},
        {QDateTime(QDate(2024, 3, 31), QTime(1, 59, 59, 999)), "2024-03-31T01:59:59.999+01:00"},
        {QDateTime(QDate(2024, 3, 31), QTime(3, 0)), "2024-03-31T03:00:00.000+02:00"},
        {QDateTime(QDate(2024, 3, 31), QTime(3, 5)), "2024-03-31T03:05:00.000+02:00"},
        // 02:05 and 02:10 of 27 October, once in summer time and once after it
        {local(QDate(2024, 10, 27), QTime(0, 5)), "2024-10-27T02:05:00.000+02:00"},
        {local(QDate(2024, 10, 27), QTime(1, 10)), "2024-10-27T02:10:00.000+01:00"},
        {local(QDate(2024, 10, 27), QTime(0, 10)), "2024-10-27T02:10:00.000+02:00"},
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), "1899-12-30T00:00:00.000+01:00"},
        {QDateTime(QDate(2024, 7, 1), QTime(10, 0), Qt::UTC), "2024-07-01T12:00:00.000+02:00"},
    };
    // The second pass meets offsets kept from the first, so it also catches a wrong entry left by
    // a later case.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            EXPECT_EQ(TvykXmlFunctions::DateTimeToString(c.value), c.text) << c.text;
        }
    }
}

}  // namespace
