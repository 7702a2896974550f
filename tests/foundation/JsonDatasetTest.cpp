/*
 * Checks TvykJsonFunctions in both directions: a DataObject with FieldDefs and data rows is read
 * into a TvykMemTable, a table is written back as JSON, and small helpers handle paths, pairs and
 * arrays. FixtureAnswer and Parse turn text into a tree, which the read tests pass on before they
 * inspect both the returned result and the table. A failed read must leave the table as it was.
 * Tests that compare converted times keep a BerlinTime in scope, since their expected values are
 * Berlin local time.
 */
#include "foundation/BerlinTime.h"
#include "foundation/JsonFunctions.h"
#include "platform/memtable/MemTable.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

namespace {

// The checks are EXPECT because ASSERT cannot be used in a function that returns a value; after a
// failure the test goes on with whatever the tree then holds.
TvykJson FixtureAnswer() {
    QFile file(QStringLiteral(VYK_TEST_DATA_DIR "/dataset_answer.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    TvykJson json;
    EXPECT_TRUE(TvykJsonFunctions::ReadFromString(QString::fromUtf8(file.readAll()), json));
    return json;
}

TvykJson Parse(const char* text) {
    TvykJson json;
    EXPECT_TRUE(TvykJsonFunctions::ReadFromString(QString::fromUtf8(text), json)) << text;
    return json;
}

// The table is closed, so its ten fields come from the answer's FieldDefs. The read leaves the
// cursor on record 2, and the test has to call First before it checks the first record.
TEST(JsonDataset, ClosedTableGetsStructureAndEveryTypeAndStandsOnTheLastRecord) {
    BerlinTime berlin;
    const TvykJson answer = FixtureAnswer();
    TvykMemTable table;
    const TvykFunctionResult result =
        TvykJsonFunctions::ReadNodeValueAsDataset(&answer, "Bestand", &table);
    ASSERT_TRUE(result.Success) << result.Info.toStdString();
    ASSERT_EQ(table.FieldCount(), 10);
    EXPECT_EQ(table.FieldByName("Charge").Size(), 10);
    EXPECT_EQ(table.RecNo(), 2);

    table.First();
    EXPECT_DOUBLE_EQ(table.FieldByName("Menge").AsFloat(), 12.5);
    EXPECT_DOUBLE_EQ(table.FieldByName("Preis").AsFloat(), 3.25);
    EXPECT_EQ(table.FieldByName("Stueck").AsInteger(), 42);
    EXPECT_FALSE(table.FieldByName("Gesperrt").AsBoolean());
    EXPECT_EQ(table.FieldByName("Verfall").Value().toDate(), QDate(2025, 3, 31));
    EXPECT_EQ(table.FieldByName("Erfasst").AsDateTime(),
              QDateTime(QDate(2024, 1, 15), QTime(11, 0)));
    EXPECT_EQ(table.FieldByName("Beginn").Value().toTime(), QTime(6, 0));
    // The length is explicit because the first byte is zero and would end a plain C string at
    // once.
    EXPECT_EQ(table.FieldByName("Etikett").AsBytes(), QByteArray("\x00\x01\x02\xff", 4));
    EXPECT_EQ(table.FieldByName("Notiz").AsString(), "Grüße\nzweite Zeile");

    table.Next();
    EXPECT_FALSE(table.FieldByName("Menge").IsNull());  // JSON null: the type's empty value
    EXPECT_DOUBLE_EQ(table.FieldByName("Menge").AsFloat(), 0.0);
    EXPECT_TRUE(table.FieldByName("Preis").IsNull());  // no pair: null
    EXPECT_TRUE(table.FieldByName("Etikett").IsNull());
    // An offset is applied once: 10:00+02:00 is 10:00 in Berlin summer time.
    EXPECT_EQ(table.FieldByName("Erfasst").AsDateTime(),
              QDateTime(QDate(2024, 7, 1), QTime(10, 0)));
}

// An open table keeps its own two fields although the answer defines ten. The field defined as
// "charge" still receives the "Charge" values, so names match regardless of case.
TEST(JsonDataset, OpenTableKeepsStructureAndTwoFilteredViewsShareTheRows) {
    const TvykJson answer = FixtureAnswer();
    TvykMemTable table;
    table.AddFieldDef("charge", TFieldType::ftString, 10);
    table.AddFieldDef("Gesperrt", TFieldType::ftBoolean);
    table.Open();
    TvykMemTable gesperrt;
    TvykMemTable frei;
    // The views are attached and opened before the read, so the new rows must reach them without
    // another Open.
    for (TvykMemTable* view : {&gesperrt, &frei}) {
        view->AttachTo(table);
        view->Open();
        view->SetFiltered(true);
    }
    gesperrt.SetFilter([](const TvykRecordRef& r) { return r.Value("Gesperrt").toBool(); });
    frei.SetFilter([](const TvykRecordRef& r) { return !r.Value("Gesperrt").toBool(); });

    const TvykFunctionResult result =
        TvykJsonFunctions::ReadNodeValueAsDataset(&answer, "Bestand", &table);
    ASSERT_TRUE(result.Success) << result.Info.toStdString();
    EXPECT_EQ(table.FieldCount(), 2);
    EXPECT_EQ(table.RecordCount(), 2);
    // The two filters are opposites, so the two rows split into one for each view.
    ASSERT_EQ(gesperrt.RecordCount(), 1);
    ASSERT_EQ(frei.RecordCount(), 1);
    gesperrt.First();
    frei.First();
    EXPECT_EQ(gesperrt.FieldByName("Charge").AsString(), "L-200");
    EXPECT_EQ(frei.FieldByName("Charge").AsString(), "L-100");
}

TEST(JsonDataset, LiteralFailureTextsAndTheMissingFieldDefsCase) {
    const TvykJson answer = FixtureAnswer();
    TvykMemTable table;
    // One text has a DataObject with nothing in it, the other has no DataObject at all.
    const TvykJson noData = Parse(R"({"DataObject": {}})");
    const TvykJson noResult = Parse(R"({"vykDaten": {}})");
    struct Case {
        const TvykJson* node;
        QString slot;
        TvykMemTable* dataset;
        const char* info;
    };
    // In "Node  not found" the empty slot name stands between the two blanks.
    const Case cases[] = {
        {nullptr, "", &table, "Json-Node = nil"},
        {&noData, "", nullptr, "Dataset = nil"},
        {&answer, "", &table, "DataObject not found"},  // "Result" holds no "DataObject"
        {&noResult, "", &table, "Node  not found"},
        {&answer, "Fehlt", &table, "Node Fehlt not found"},
    };
    for (const Case& c : cases) {
        // ReadValueAsDataset takes the node itself as the holder of "DataObject", while
        // ReadNodeValueAsDataset goes through the named slot first. The null node and noData take
        // the first way, the other cases the second.
        const TvykFunctionResult result =
            c.node == &noData ? TvykJsonFunctions::ReadValueAsDataset(c.node, c.dataset)
            : c.node == nullptr
                ? TvykJsonFunctions::ReadValueAsDataset(nullptr, c.dataset)
                : TvykJsonFunctions::ReadNodeValueAsDataset(c.node, c.slot, c.dataset);
        EXPECT_FALSE(result.Success) << c.info;
        EXPECT_EQ(result.Info, c.info);
    }
    // Node and table are valid here, so the requested format alone causes the refusal.
    EXPECT_EQ(TvykJsonFunctions::ReadValueAsDataset(&noData, &table, dfoVYKCompactFormat).Info,
              "VYKCompactFormat with Json not implemented");

    // Closed table, neither definitions nor rows: success with the note, still closed.
    const TvykFunctionResult empty = TvykJsonFunctions::ReadValueAsDataset(&noData, &table);
    EXPECT_TRUE(empty.Success);
    EXPECT_EQ(empty.Info, "FieldDefs not found");
    EXPECT_FALSE(table.Active());

    // Closed table, rows without definitions: the table's own error.
    const TvykJson rowsOnly = Parse(R"({"DataObject": {"data": [{"A": 1}]}})");
    const TvykFunctionResult failed = TvykJsonFunctions::ReadValueAsDataset(&rowsOnly, &table);
    EXPECT_FALSE(failed.Success);
    // Only one word of the table's message is checked, which leaves the rest of its wording free.
    EXPECT_TRUE(failed.Info.contains("geschlossen")) << failed.Info.toStdString();
}

TEST(JsonDataset, BadValuesFailTheReadAndLeaveTheTableAsItWas) {
    // The type fills this %1 first; the finished definitions then fill %1 of the outer text and
    // the value fills %2. The outer call replaces both at once, so a percent sign in a value is
    // not taken for a place marker.
    const char* defs = R"("FieldDefs": [{"Name": "V", "type": "%1"}])";
    // Ten MiB of digits with an x at the end are no integer. The size check on Info below makes
    // sure that such a value is not copied whole into the message.
    const QByteArray big = "\"" + QByteArray(10 * 1024 * 1024, '7') + "x\"";
    // Values are raw JSON, so strings bring their own quotes: true is a JSON boolean, while "ja"
    // in escaped quotes is a JSON string.
    const struct {
        const char* type;
        QByteArray value;
    } cases[] = {
        {"Float", "\"2,5\""},       {"Float", "true"},       {"Integer", "1.5"},
        {"Integer", "\"12a\""},     {"Boolean", "\"ja\""},   {"Boolean", "1"},
        {"Date", "\"2024-13-01\""}, {"DateTime", "\"bad\""}, {"DateTime", "5"},
        {"Time", "\"25:00:00\""},   {"Blob", "\"###\""},     {"String", "{\"a\": 1}"},
        {"Integer", big},
    };
    for (const auto& c : cases) {
        const QString text =
            QStringLiteral(R"({"DataObject": {%1, "data": [{"V": %2}]}})")
                .arg(QString::fromLatin1(defs).arg(c.type), QString::fromLatin1(c.value));
        TvykJson json;
        ASSERT_TRUE(TvykJsonFunctions::ReadFromString(text, json)) << c.type;
        TvykMemTable table;
        const TvykFunctionResult result = TvykJsonFunctions::ReadValueAsDataset(&json, &table);
        EXPECT_FALSE(result.Success) << c.type << " " << c.value.left(20).constData();
        // The definitions were valid, but a bad value must not leave the table open with them.
        EXPECT_FALSE(table.Active()) << c.type;
        EXPECT_LT(result.Info.size(), 200);
    }

    // An open table keeps its rows when a later record fails.
    TvykMemTable table;
    table.AddFieldDef("Menge", TFieldType::ftFloat);
    table.Open();
    table.Append();
    table.FieldByName("Menge").SetValue(1.0);
    table.Post();
    // The first record is good and the second has a decimal comma, so the read fails after one row
    // was already acceptable. The old row with 1.0 must still be the only one.
    const TvykJson json = Parse(R"({"DataObject": {"data": [{"Menge": 2}, {"Menge": "2,5"}]}})");
    const TvykFunctionResult result = TvykJsonFunctions::ReadValueAsDataset(&json, &table);
    EXPECT_FALSE(result.Success);
    // The message counts records from 1, so the second array element is "Zeile 2".
    EXPECT_TRUE(result.Info.contains("Zeile 2")) << result.Info.toStdString();
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(table.FieldByName("Menge").AsFloat(), 1.0);
}

TEST(JsonText, MalformedTextsAreRefused) {
    TvykJson json;
    EXPECT_FALSE(TvykJsonFunctions::ReadFromString(R"({"a": [1, 2)", json));
    EXPECT_FALSE(TvykJsonFunctions::ReadFromString("[1, 2]", json));  // no object
    EXPECT_FALSE(TvykJsonFunctions::ReadFromString("", json));
    // The text is complete JSON, but 100000 nested objects could exhaust the stack of a recursive
    // parser, so depth alone must cause the refusal.
    const QString deep = QString("{\"a\":").repeated(100000) + "1" + QString("}").repeated(100000);
    EXPECT_FALSE(TvykJsonFunctions::ReadFromString(deep, json));
    // The formatter hands back a text it cannot read unchanged.
    EXPECT_EQ(TvykJsonFunctions::MakeFormatedJsonStringFromString(deep), deep);
    // The same depth is built from arrays, because the limit has to hold for both kinds of
    // container.
    const QString wide =
        "{\"a\":" + QString("[").repeated(100000) + QString("]").repeated(100000) + "}";
    EXPECT_FALSE(TvykJsonFunctions::ReadFromString(wide, json));
}

TEST(JsonWriter, DatasetRoundTripWithOffsetsAndLocaleFreeNumbers) {
    BerlinTime berlin;
    TvykMemTable table;
    table.AddFieldDef("Name", TFieldType::ftString, 10);
    table.AddFieldDef("Preis", TFieldType::ftCurrency);
    table.AddFieldDef("Erfasst", TFieldType::ftDateTime);
    table.AddFieldDef("Beginn", TFieldType::ftTime);
    table.AddFieldDef("Aktiv", TFieldType::ftBoolean);
    table.Open();
    table.Append();
    table.FieldByName("Name").SetValue("Käse");
    table.FieldByName("Preis").SetValue(1234.5);
    // A January time in Berlin gets the offset +01:00 in the text expected below.
    table.FieldByName("Erfasst").SetValue(QDateTime(QDate(2024, 1, 15), QTime(10, 0)));
    table.FieldByName("Beginn").SetValue(QTime(6, 30));
    table.Post();

    TvykJson node = TvykJson::object();
    // The null field list selects no subset. FieldDefs are included so that the closed table
    // further down can take its structure from this node.
    TvykJsonFunctions::WriteDatasetToJsonNode(&table, &node, nullptr, dtoIncludeFieldDefs);
    // WriteJsonString escapes the umlaut, and the raw literal keeps that escape as six plain
    // characters. "Aktiv" was never set, so it is defined in FieldDefs but has no pair in the
    // data.
    EXPECT_EQ(
        TvykJsonFunctions::WriteJsonString(&node, false),
        R"({"DataObject":{"FieldDefs":[{"Nr":1,"Name":"Name","type":"String","size":10},)"
        R"({"Nr":2,"Name":"Preis","type":"Currency"},{"Nr":3,"Name":"Erfasst","type":"DateTime"},)"
        R"({"Nr":4,"Name":"Beginn","type":"Time"},{"Nr":5,"Name":"Aktiv","type":"Boolean"}],)"
        R"("data":[{"Name":"K\u00e4se","Preis":1234.5,"Erfasst":"2024-01-15T10:00:00.000+01:00",)"
        R"("Beginn":"06:30:00.000"}]}})");
    // The writer walks to the end and does not put the cursor back.
    EXPECT_TRUE(table.Eof());

    TvykMemTable copy;
    ASSERT_TRUE(TvykJsonFunctions::ReadValueAsDataset(&node, &copy).Success);
    // "Aktiv" is null on both sides: never set in the source and without a pair in the JSON.
    for (int i = 0; i < table.FieldCount(); ++i) {
        EXPECT_EQ(copy.Field(i).Value(), table.Field(i).Value()) << i;
    }

    TvykJson open = TvykJson::object();
    // The existing number has to be replaced by the array of rows.
    open["data"] = 1;
    const QStringList onlyName{"name"};
    // The table still stands at its end from the first write, so the writer must go back to the
    // first record itself. The open array puts the rows straight under "data", and "name" selects
    // the field "Name" regardless of case.
    TvykJsonFunctions::WriteDatasetToJsonNode(&table, &open, &onlyName,
                                              dtoResultAsOpenArray | dtoFieldListAsIncludeList);
    EXPECT_EQ(open.dump(), R"({"data":[{"Name":"Käse"}]})");
}

TEST(JsonHelpers, PairsPathsAndValues) {
    BerlinTime berlin;
    TvykJson root = TvykJson::object();
    // The returned pointer leads into root, so everything written through doc appears in
    // root.dump().
    TvykJson* doc = TvykJsonFunctions::MakeNewJsonDocument(&root, "vykDaten");
    TvykJsonFunctions::WriteValueAsString(doc, "Text", "a");
    // With true as last argument a zero is written as JSON null.
    TvykJsonFunctions::WriteValueAsInteger(doc, "Null", 0, true);
    TvykJsonFunctions::WriteValueAsFloat(doc, "Zahl", 2.5);
    TvykJsonFunctions::WriteValueAsString(doc, "Text", "b");  // replaced in place
    TvykJsonFunctions::WriteValueAsDateTime(doc, "Zeit",
                                            QDateTime(QDate(2024, 7, 1), QTime(10, 0)));
    // The comment is named after the pair written just before it, with an underscore in front, so
    // moving this call would change its name.
    TvykJsonFunctions::WriteValueAsComment(doc, "Hinweis");
    TvykJson* list = TvykJsonFunctions::AddArray(doc, "Liste");
    TvykJsonFunctions::WriteArrayValueAsString(list, "x");
    TvykJsonFunctions::WriteArrayValueAsInteger(list, 3);
    TvykJsonFunctions::AddObject(doc, "Sub")->emplace("k", 1);
    TvykJsonFunctions::AddObject(doc, "Sub");  // keeps the existing object
    EXPECT_EQ(root.dump(),
              R"({"vykDaten":{"Text":"b","Null":null,"Zahl":2.5,)"
              R"("Zeit":"2024-07-01T10:00:00.000+02:00","_Zeit":"Hinweis","Liste":["x",3],)"
              R"("Sub":{"k":1}}})");

    EXPECT_EQ(TvykJsonFunctions::ReadValueAsString(&root, "vykDaten\\Zahl"), "2.5");
    // A null value and a path that leads through a string both give the default.
    EXPECT_EQ(TvykJsonFunctions::ReadValueAsString(&root, "vykDaten\\Null", "d"), "d");
    EXPECT_EQ(TvykJsonFunctions::ReadValueAsString(&root, "vykDaten\\Text\\x", "d"), "d");
    EXPECT_EQ(TvykJsonFunctions::ReadValueAsInteger(&root, "vykDaten\\Sub\\k"), 1);
    EXPECT_EQ(TvykJsonFunctions::ReadValueAsDateTime(&root, "vykDaten\\Zeit"),
              QDateTime(QDate(2024, 7, 1), QTime(10, 0)));
    const TvykJson* found = nullptr;
    EXPECT_TRUE(TvykJsonFunctions::GetArray(&root, "vykDaten\\Liste", found));
    EXPECT_EQ(TvykJsonFunctions::ReadArrayValueAsString(found, 1), "3");
    EXPECT_EQ(TvykJsonFunctions::ReadArrayValueAsString(found, 9), "");
    // Element 0 is the string "x" and not an object.
    EXPECT_FALSE(TvykJsonFunctions::GetArrayObject(found, 0, found));
    QString name;
    QString value;
    // Pairs count from 0 in the order they were added: Text, Null, Zahl.
    EXPECT_TRUE(TvykJsonFunctions::ReadNameAndValueFromIndex(doc, 2, name, value));
    EXPECT_EQ(name + "=" + value, "Zahl=2.5");
    EXPECT_FALSE(TvykJsonFunctions::ReadNameAndValueFromIndex(doc, 99, name, value));
    // The seven are Text, Null, Zahl, Zeit, _Zeit, Liste and Sub; the repeated writes of Text and
    // Sub added none.
    EXPECT_EQ(TvykJsonFunctions::GetObjectCount(doc), 7);
}

}  // namespace
