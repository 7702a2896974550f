/*
 * Exercises the reading of table data from XML into a TvykMemTable. The test fixture parses a text
 * into m_doc, and Root() hands its top element to TvykXmlFunctions, which locates a slot, reads
 * the normal layout (DataObject) or the compact one (dataset) and fills the table. A closed table
 * takes its fields from the text, while an open one keeps its own fields and has its rows
 * replaced. Tests of failing reads look at the message in the result and at whether the table
 * stayed closed or kept its rows.
 */
#include "foundation/BerlinTime.h"
#include "foundation/XmlFunctions.h"
#include "platform/memtable/MemTable.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

namespace {

// A file that cannot be opened is recorded as a failure without ending the test; the text returned
// is then empty, and the parse in Load() fails as well.
QString Fixture(const char* name) {
    QFile file(QStringLiteral(VYK_TEST_DATA_DIR "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

class XmlDataset : public ::testing::Test {
protected:
    // ASSERT_TRUE leaves only this helper when the parse fails. The calling test goes on, so what
    // follows then works on a document that was not loaded properly.
    void Load(const QString& xml) { ASSERT_TRUE(TvykXmlFunctions::LoadFromString(xml, m_doc)); }
    void LoadFixture(const char* name) { Load(Fixture(name)); }
    // The node is a handle into m_doc and owns nothing. Fetch it again after another Load()
    // instead of keeping an old one.
    pugi::xml_node Root() const { return m_doc.document_element(); }

    // Lives as long as the test, because the expected date-times are Berlin clock times and would
    // not match in another zone.
    BerlinTime m_berlin;
    pugi::xml_document m_doc;
};

// Open table "PosNr" (Integer), "Artikel" (String 20) with one row 99/"alt".
void MakeOpenTarget(TvykMemTable& table) {
    table.AddFieldDef("Artikel", TFieldType::ftString, 20);
    table.AddFieldDef("PosNr", TFieldType::ftInteger);
    table.Open();
    table.Append();
    table.FieldByName("Artikel").SetValue("alt");
    table.FieldByName("PosNr").SetValue(99);
    table.Post();
}

TEST_F(XmlDataset, NormalLayoutIntoClosedTableBuildsStructureAndDecodesEveryType) {
    LoadFixture("dataset_normal.xml");
    TvykMemTable table;
    // The slot is asked for as "positionen" here and as "Positionen" in the next test; with
    // recursive search both spellings find the same node.
    const TvykFunctionResult result =
        TvykXmlFunctions::ReadNodeValueAsDataset(Root(), "positionen", &table, true);
    ASSERT_TRUE(result.Success) << result.Info.toStdString();
    EXPECT_TRUE(result.Info.isEmpty());
    ASSERT_EQ(table.FieldCount(), 15);  // the definition without a name is skipped
    EXPECT_EQ(table.FieldByName("Artikel").Size(), 20);
    EXPECT_EQ(table.FieldByName("Anteil").Size(), 0);  // only text types keep a size
    EXPECT_EQ(table.FieldByName("Geaendert").DataType(), TFieldType::ftTimeStamp);
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.RecNo(), 1);

    EXPECT_EQ(table.FieldByName("PosNr").AsInteger(), 1);
    EXPECT_EQ(table.FieldByName("Bezeichnung").AsString(), "Weizenmehl Typ 550 – Öko");
    EXPECT_DOUBLE_EQ(table.FieldByName("Menge").AsFloat(), 12.125);
    EXPECT_DOUBLE_EQ(table.FieldByName("Preis").AsFloat(), 3.5);
    EXPECT_DOUBLE_EQ(table.FieldByName("Anteil").AsFloat(), 0.25);
    EXPECT_EQ(table.FieldByName("Prio").AsInteger(), -3);
    // This is 2^53 + 1, the smallest positive integer a double cannot hold. A detour through
    // floating point would give ...992 instead.
    EXPECT_EQ(table.FieldByName("Zaehler").AsInteger(), 9007199254740993LL);
    EXPECT_TRUE(table.FieldByName("Aktiv").AsBoolean());
    EXPECT_EQ(table.FieldByName("Verfall").Value().toDate(), QDate(2025, 2, 28));
    EXPECT_EQ(table.FieldByName("Startzeit").Value().toTime(), QTime(6, 30, 15, 250));
    // "Z" and "+05:30" are read into Berlin local time (winter +1, summer +2).
    EXPECT_EQ(table.FieldByName("Erfasst").AsDateTime(),
              QDateTime(QDate(2024, 1, 15), QTime(11, 0)));
    // In UTC this is 02:45:30.123, plus two hours of summer time; the value above is 10:00 UTC
    // plus one hour of winter time. The milliseconds have to survive the conversion.
    EXPECT_EQ(table.FieldByName("Geaendert").AsDateTime(),
              QDateTime(QDate(2024, 7, 1), QTime(4, 45, 30, 123)));
    EXPECT_EQ(table.FieldByName("Notiz").AsString(), "Zeile 1\nZeile 2");
    QByteArray bytes;
    // The expected blob holds the byte values 0 to 57. It begins with a zero byte, so code that
    // treats the content as a C string would return nothing.
    for (char c = 0; c < 58; ++c) {
        bytes.append(c);
    }
    EXPECT_EQ(table.FieldByName("Bild").AsBytes(), bytes);

    table.Next();
    EXPECT_DOUBLE_EQ(table.FieldByName("Menge").AsFloat(), 1e-5);
    // The value alone does not show that the element was read, so the next check rules out null.
    EXPECT_FALSE(table.FieldByName("Aktiv").AsBoolean());
    EXPECT_FALSE(table.FieldByName("Aktiv").IsNull());
    EXPECT_FALSE(table.FieldByName("Artikel").IsNull());  // empty element: empty text
    EXPECT_TRUE(table.FieldByName("Bild").IsNull());      // empty blob stays null
    EXPECT_TRUE(table.FieldByName("Preis").IsNull());     // no element: null
    EXPECT_TRUE(table.FieldByName("Verfall").IsNull());
    EXPECT_EQ(table.FieldByName("Erfasst").AsDateTime(),
              QDateTime(QDate(2024, 7, 1), QTime(12, 0)));
}

TEST_F(XmlDataset, NormalLayoutIntoOpenTableKeepsItsStructure) {
    LoadFixture("dataset_normal.xml");
    TvykMemTable table;
    // The table starts with two fields and an old row, which makes it visible whether the read
    // replaces the rows, appends to them or touches the structure.
    MakeOpenTarget(table);
    const TvykFunctionResult result =
        TvykXmlFunctions::ReadNodeValueAsDataset(Root(), "Positionen", &table, true);
    ASSERT_TRUE(result.Success) << result.Info.toStdString();
    EXPECT_EQ(table.FieldCount(), 2);   // definitions of the text are not read
    EXPECT_EQ(table.RecordCount(), 2);  // the old row is gone
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_EQ(table.FieldByName("Artikel").AsString(), "MEHL-550");
    table.Next();
    EXPECT_EQ(table.FieldByName("PosNr").AsInteger(), 2);
}

// Reads the same compact text twice: into a closed table, which takes over all four definitions,
// and into an open one, which has fields for two of them.
TEST_F(XmlDataset, CompactLayoutIntoClosedAndOpenTables) {
    LoadFixture("dataset_compact.xml");
    TvykMemTable closed;
    TvykFunctionResult result =
        TvykXmlFunctions::ReadNodeValueAsDataset(Root(), QString(), &closed, true);
    ASSERT_TRUE(result.Success) << result.Info.toStdString();
    ASSERT_EQ(closed.FieldCount(), 4);
    EXPECT_EQ(closed.FieldByName("Charge").AsString(), "L-100");
    EXPECT_DOUBLE_EQ(closed.FieldByName("Menge").AsFloat(), 5.5);
    closed.Next();
    EXPECT_TRUE(closed.FieldByName("Menge").IsNull());
    EXPECT_TRUE(closed.FieldByName("Gesperrt").AsBoolean());

    // An open table keeps its own fields; the positions map by name.
    TvykMemTable open;
    // Menge has no target in this table; its values are passed over without making the read fail.
    open.AddFieldDef("Gesperrt", TFieldType::ftBoolean);
    open.AddFieldDef("Charge", TFieldType::ftString, 10);
    open.Open();
    result = TvykXmlFunctions::ReadNodeValueAsDataset(Root(), "Lager", &open, false);
    ASSERT_TRUE(result.Success) << result.Info.toStdString();
    EXPECT_EQ(open.FieldCount(), 2);
    EXPECT_EQ(open.RecordCount(), 2);
    EXPECT_EQ(open.FieldByName("Charge").AsString(), "L-100");
    // The first record is the one that is not blocked. The closed table above showed Gesperrt as
    // true in the second, so the flag is read per row.
    EXPECT_FALSE(open.FieldByName("Gesperrt").AsBoolean());
}

TEST_F(XmlDataset, LocatingPrefersDatasetAndReportsMissingNodes) {
    LoadFixture("dataset_locate.xml");
    struct Case {
        const char* slot;
        bool recursive;
        bool success;
        const char* expected;  // the field value, or the failure text
    };
    // With recursion the slot name is searched at any depth and without regard to case; without it
    // the name is a backslash path from the root, matched exactly. For "Leer" the slot itself
    // exists, so the message names the missing data element and not the slot. In the last case the
    // path already ends on the dataset element, and the data element is looked for below the
    // located node, so nothing is found.
    const Case cases[] = {
        {"", true, true, "dataset in Details"},  // "dataset" wins over an earlier "DataObject"
        {"kopf", true, true, "DataObject im Kopf"},
        {"Kopf", false, true, "DataObject im Kopf"},
        {"kopf", false, false, "Node kopf not found"},  // path search keeps case
        {"Fehlt", true, false, "Node Fehlt not found"},
        {"Leer", true, false, "Node dataset or DataObject not found"},
        {"Details", false, true, "dataset in Details"},
        {"Details\\dataset", false, false, "Node dataset or DataObject not found"},
    };
    for (const Case& c : cases) {
        TvykMemTable table;
        const TvykFunctionResult result =
            TvykXmlFunctions::ReadNodeValueAsDataset(Root(), c.slot, &table, c.recursive);
        EXPECT_EQ(result.Success, c.success) << c.slot;
        if (c.success) {
            EXPECT_EQ(table.FieldByName("Quelle").AsString(), c.expected) << c.slot;
        } else {
            EXPECT_EQ(result.Info, c.expected) << c.slot;
        }
    }
    // A null node together with a null table has to come back as a failed result, not as a crash.
    EXPECT_FALSE(
        TvykXmlFunctions::ReadNodeValueAsDataset(pugi::xml_node(), "", nullptr, true).Success);
}

// Only a text without "<dataset" lets the search stop at the first "DataObject";
// with the hint a compact dataset after it is never missed.
TEST_F(XmlDataset, TheCompactHintComesFromTheTextAndNeverHidesADataset) {
    // The check is a plain prefix search that ignores case, hence "may": <datasets/> counts as a
    // hit although it is another element. An escaped &lt; is no start of a tag and does not count.
    const struct {
        const char* text;
        bool mayHold;
    } cases[] = {{"<a><DataObject/></a>", false},       {"<a><DATASET/></a>", true},
                 {"<a><dataset count='1'/></a>", true}, {"<a>&lt;dataset</a>", false},
                 {"<a><datasets/></a>", true},          {"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(TvykXmlFunctions::MayHoldCompactElement(c.text), c.mayHold) << c.text;
    }
    // The search looks at many positions at once: a name at every place relative to
    // those blocks, cut off by the end of the text, or behind near misses.
    const QByteArray nearMisses = "x<d<D<da<Dat<datas<datase";
    // The prefix grows from 0 to 40 bytes, so the name starts at 41 consecutive positions and
    // meets every alignment within blocks of up to 41 bytes. The near misses are 25 bytes long, so
    // two copies are enough for the longest prefix.
    for (int offset = 0; offset <= 40; ++offset) {
        const QByteArray before = nearMisses.repeated(2).left(offset);
        for (const char* name : {"<dataset", "<DataSet", "<datase", "< dataset"}) {
            // QByteArray compares the contents; comparing the two const char pointers would
            // compare addresses. The prefix cannot create a hit of its own, since each name starts
            // with a new "<".
            const bool found = QByteArray(name) == "<dataset" || QByteArray(name) == "<DataSet";
            for (const char* after : {"", ">", "/><x>"}) {
                const QByteArray text = before + name + after;
                EXPECT_EQ(TvykXmlFunctions::MayHoldCompactElement(text), found) << text.constData();
            }
        }
    }
    LoadFixture("dataset_locate.xml");
    const QByteArray text = Fixture("dataset_locate.xml").toUtf8();
    ASSERT_TRUE(TvykXmlFunctions::MayHoldCompactElement(text));
    TvykMemTable table;
    ASSERT_TRUE(TvykXmlFunctions::ReadNodeValueAsDataset(Root(), "", &table, true).Success);
    EXPECT_EQ(table.FieldByName("Quelle").AsString(), "dataset in Details");
    TvykMemTable hinted;
    // The hint is wrong for this text on purpose of the check: the search now takes the DataObject
    // that stands earlier, which shows that the hint really changes the result. Callers may pass
    // it only when MayHoldCompactElement() returned false.
    ASSERT_TRUE(
        TvykXmlFunctions::ReadNodeValueAsDataset(Root(), "", &hinted, true, dfoNoCompactElement)
            .Success);
    EXPECT_EQ(hinted.FieldByName("Quelle").AsString(), "DataObject im Kopf");
}

TEST_F(XmlDataset, ListFormReadsSlotsInOrderAndStopsAtTheFirstFailure) {
    LoadFixture("dataset_locate.xml");
    TvykMemTable kopf;
    TvykMemTable details;
    // Target of the failing third slot and also of the fourth. That it is still closed at the end
    // shows that neither slot opened it.
    TvykMemTable never;
    QList<TvykDatasetNodeItem> items(4);
    items[0].SetData("Kopf", &kopf, {}, {"Id"}, {}, {});
    items[1].NodeName = "Details";
    items[1].Dataset = &details;
    items[2].NodeName = "Leer";
    items[2].Dataset = &never;
    items[3].NodeName = "Kopf";
    items[3].Dataset = &never;
    const TvykFunctionResult result = TvykXmlFunctions::ReadNodeValueAsDataset(Root(), items);
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Info, "Node dataset or DataObject not found");
    // There is no rollback across slots: the two tables filled before the failure keep their rows.
    EXPECT_EQ(kopf.RecordCount(), 1);
    EXPECT_EQ(details.RecordCount(), 1);
    EXPECT_FALSE(never.Active());

    // An empty list is a failure too, but one without text, so a caller cannot rely on Info to
    // tell success from failure.
    const TvykFunctionResult empty = TvykXmlFunctions::ReadNodeValueAsDataset(Root(), {});
    EXPECT_FALSE(empty.Success);
    EXPECT_TRUE(empty.Info.isEmpty());
}

TEST_F(XmlDataset, LiteralFailureTexts) {
    Load("<a><DataObject/><dataset/><other/></a>");
    TvykMemTable table;
    const pugi::xml_node dataObject = Root().child("DataObject");
    EXPECT_EQ(TvykXmlFunctions::ReadValueAsDataset(pugi::xml_node(), &table).Info,
              "Xml-Node = nil");
    EXPECT_EQ(TvykXmlFunctions::ReadValueAsDataset(dataObject, nullptr).Info, "Dataset = nil");
    EXPECT_EQ(TvykXmlFunctions::ReadValueAsDataset(Root().child("other"), &table).Info,
              "DataObject not found");
    // The format flag decides which element name is accepted: this node was fit for the default
    // format, but the compact one demands "dataset".
    EXPECT_EQ(TvykXmlFunctions::ReadValueAsDataset(dataObject, &table, dfoVYKCompactFormat).Info,
              "dataset not found");

    // An open table and a compact text without definitions and rows: success,
    // with the note.
    MakeOpenTarget(table);
    const TvykFunctionResult noDefs =
        TvykXmlFunctions::ReadValueAsDataset(Root().child("dataset"), &table, dfoVYKCompactFormat);
    EXPECT_TRUE(noDefs.Success);
    EXPECT_EQ(noDefs.Info, "FieldDefs not found");
    // The note does not mean that nothing happened; the old row 99/"alt" has been removed.
    EXPECT_TRUE(table.IsEmpty());

    // A closed table cannot take a text without definitions, with or without rows.
    TvykMemTable closed;
    const TvykFunctionResult failed = TvykXmlFunctions::ReadValueAsDataset(dataObject, &closed);
    EXPECT_FALSE(failed.Success);
    EXPECT_FALSE(failed.Info.isEmpty());
    EXPECT_FALSE(closed.Active());
}

// Row 1 is well-formed and row 2 is not, so the read fails after it has met good data. Neither the
// new row 1 nor the removal of the old row may remain visible.
TEST_F(XmlDataset, FailedReadLeavesTheTableAsItWas) {
    Load(R"(<DataObject><data>
          <row><Artikel>neu 1</Artikel><PosNr>1</PosNr></row>
          <row><Artikel>neu 2</Artikel><PosNr>zwei</PosNr></row>
        </data></DataObject>)");
    TvykMemTable table;
    MakeOpenTarget(table);
    TvykMemTable view;  // a second view of the same rows sees nothing change either
    // Both tables now show one set of rows, so a half-finished read would be seen through the view
    // even if the first table hid it.
    view.AttachTo(table);
    view.Open();
    const TvykFunctionResult result = TvykXmlFunctions::ReadValueAsDataset(Root(), &table);
    EXPECT_FALSE(result.Success);
    EXPECT_TRUE(result.Info.contains("PosNr")) << result.Info.toStdString();
    // The message names the field and the row, counted from 1, so that the bad value can be found
    // in a large text.
    EXPECT_TRUE(result.Info.contains("Zeile 2")) << result.Info.toStdString();
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.FieldByName("Artikel").AsString(), "alt");
    EXPECT_EQ(view.RecordCount(), 1);
    // A read that suspends the controls has to release them on the failure path as well, or bound
    // displays would stay frozen.
    EXPECT_FALSE(table.ControlsDisabled());
}

TEST_F(XmlDataset, MalformedValuesFailWithAMessageAndNoCrash) {
    struct Case {
        const char* name;
        const char* fieldDefs;
        const char* row;
    };
    const char* text = R"(<Field><Name>V</Name><type>String</type><size>5</size></Field>)";
    const QByteArray big(10 * 1024 * 1024, 'x');
    // Each entry puts one field definition and one row into an otherwise sound text. A null row
    // stands for the 10 MiB value. 70000 does not fit into 16 bits, "2,5" is refused because XML
    // numbers use a point, and "V" next to "v" is a duplicate since field names ignore case.
    const Case cases[] = {
        {"integer", R"(<Field><Name>V</Name><type>Integer</type></Field>)", "<V>12a</V>"},
        {"integer range", R"(<Field><Name>V</Name><type>Smallint</type></Field>)", "<V>70000</V>"},
        {"decimal comma", R"(<Field><Name>V</Name><type>Float</type></Field>)", "<V>2,5</V>"},
        {"boolean", R"(<Field><Name>V</Name><type>Boolean</type></Field>)", "<V>yes</V>"},
        {"month 13", R"(<Field><Name>V</Name><type>Date</type></Field>)", "<V>2024-13-01</V>"},
        {"date-time", R"(<Field><Name>V</Name><type>DateTime</type></Field>)", "<V>gestern</V>"},
        {"time", R"(<Field><Name>V</Name><type>Time</type></Field>)", "<V>25:00:00</V>"},
        {"base64", R"(<Field><Name>V</Name><type>Blob</type></Field>)", "<V>###</V>"},
        {"unknown type", R"(<Field><Name>V</Name><type>Fancy</type></Field>)", "<V>1</V>"},
        {"unusable type", R"(<Field><Name>V</Name><type>Cursor</type></Field>)", "<V>1</V>"},
        {"duplicate field",
         "<Field><Name>V</Name><type>Integer</type></Field>"
         "<Field><Name>v</Name><type>Integer</type></Field>",
         "<V>1</V>"},
        {"big text into integer", R"(<Field><Name>V</Name><type>Integer</type></Field>)", nullptr},
        {"text", text, "<V>ok</V>"},  // control: this one reads
    };
    for (const Case& c : cases) {
        const QByteArray row = c.row ? QByteArray(c.row) : "<V>" + big + "</V>";
        // The two-argument arg() replaces both places in one pass, so a percent sign in the
        // inserted text is not taken for another place.
        Load(QStringLiteral("<DataObject><FieldDefs>%1</FieldDefs><data><row>%2</row></data>"
                            "</DataObject>")
                 .arg(QString::fromUtf8(c.fieldDefs), QString::fromUtf8(row)));
        TvykMemTable table;
        const TvykFunctionResult result = TvykXmlFunctions::ReadValueAsDataset(Root(), &table);
        // The control case proves that the frame around the values reads, so the other failures
        // come from the value or the definition.
        const bool control = QByteArray(c.name) == "text";
        EXPECT_EQ(result.Success, control) << c.name << ": " << result.Info.toStdString();
        EXPECT_EQ(table.Active(), control) << c.name;
        if (!control) {
            EXPECT_FALSE(result.Info.isEmpty()) << c.name;
            EXPECT_LT(result.Info.size(), 200) << c.name;  // no 10 MB message
        }
    }
}

TEST_F(XmlDataset, CompactStructureFaultsFail) {
    // The first size is no number, the second row uses F2 although one field is defined, and the
    // third has an F without a number behind it.
    const char* cases[] = {
        R"(<dataset><FieldDefs><Field Nr="1" Name="A" type="String" size="x"/></FieldDefs></dataset>)",
        R"(<dataset><FieldDefs><Field Nr="1" Name="A" type="String"/></FieldDefs>
             <data><row><F2>zu weit</F2></row></data></dataset>)",
        R"(<dataset><FieldDefs><Field Nr="1" Name="A" type="String"/></FieldDefs>
             <data><row><Fx>kein Index</Fx></row></data></dataset>)",
    };
    for (const char* xml : cases) {
        Load(QString::fromUtf8(xml));
        TvykMemTable table;
        const TvykFunctionResult result =
            TvykXmlFunctions::ReadValueAsDataset(Root(), &table, dfoVYKCompactFormat);
        EXPECT_FALSE(result.Success) << xml;
        EXPECT_FALSE(table.Active()) << xml;
    }
}

TEST_F(XmlDataset, MalformedDocumentsAreRefusedWithoutCrash) {
    // The first 900 characters end inside the document, so elements stay open and the parse has to
    // fail.
    const QString truncated = Fixture("dataset_normal.xml").left(900);
    EXPECT_FALSE(TvykXmlFunctions::LoadFromString(truncated, m_doc));
    EXPECT_FALSE(TvykXmlFunctions::LoadFromString("", m_doc));
    EXPECT_FALSE(TvykXmlFunctions::LoadFromString("<a><b></a>", m_doc));

    QString deep;
    const int depth = 200000;
    // An opening and a closing tag take 3 + 4 = 7 characters per level, 1.4 million in all.
    deep.reserve(depth * 7);
    for (int i = 0; i < depth; ++i) {
        deep += "<n>";
    }
    for (int i = 0; i < depth; ++i) {
        deep += "</n>";
    }
    // The nesting is well-formed, so the parse succeeds. The search and the print below then have
    // to cope with 200000 levels; code that calls itself once per level would risk exhausting the
    // stack.
    ASSERT_TRUE(TvykXmlFunctions::LoadFromString(deep, m_doc));
    TvykMemTable table;
    const TvykFunctionResult result =
        TvykXmlFunctions::ReadNodeValueAsDataset(Root(), "", &table, true);
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Info, "Node dataset or DataObject not found");
    EXPECT_FALSE(TvykXmlFunctions::WriteXmlString(m_doc, false).isEmpty());
}

}  // namespace
