/*
 * Fixes the exact text of command envelopes and the reading of answers, without sending anything.
 * Parameters become XML or JSON that is compared character by character, so layout, order and
 * escaping all belong to the expected result. In the other direction an answer is sorted into XML,
 * JSON or neither and reduced to success, error code and error text, or read into tables. The
 * option set is tested on its own too, since its names appear in the envelopes. Python's XML
 * parser gives a second opinion on what is written.
 */
#include "appserver/AppServerHelper.h"
#include "appserver/CmdOptionsHelper.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include "platform/memtable/MemTable.h"

#include <QBuffer>
#include <QProcess>

namespace {

TvykAppServerCmdParams Command(const QString& name) {
    TvykAppServerCmdParams params;
    params.Init();
    params.Cmd = name;
    return params;
}

std::string Xml(const TvykAppServerCmdParams& params) {
    QString text;
    // Not an ASSERT, because GoogleTest's fatal checks return without a value and so work only in
    // void functions. After a failure the text still goes on to the caller's comparison.
    EXPECT_TRUE(TvykAppServerHelper::MakeCommandXml(params, text).Success);
    return text.toStdString();
}

std::string Json(const TvykAppServerCmdParams& params) {
    QString text;
    EXPECT_TRUE(TvykAppServerHelper::MakeCommandJson(params, text).Success);
    return text.toStdString();
}

TEST(CommandEnvelope, XmlFormWithAndWithoutParametersAndOptions) {
    EXPECT_EQ(Xml(Command("Ping")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<vykDaten>\n"
              "  <Cmd>Ping</Cmd>\n"
              "</vykDaten>\n");
    // An empty command is not refused here; it is written as an opening and a closing tag.
    EXPECT_EQ(
        Xml(Command("")),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vykDaten>\n  <Cmd></Cmd>\n</vykDaten>\n");

    TvykAppServerCmdParams params = Command("GetPaPosListe_Dormak");
    // Named in the opposite order to the output below: a flag set keeps no order, so the writer's
    // own order decides and coIncludeFieldDef comes first.
    params.CmdOptions = coForceVYKCompactFormat | coIncludeFieldDef;
    params.ParamList.Add("Mode", 0);
    params.ParamList.Add("Menge", 12.5);
    params.ParamList.Add("Sperre", true);
    params.ParamList.Add("Text", QString::fromUtf8("Mehl & <Zucker> ü"));
    // The length is given because the first byte is zero and would end a C string at once. Base64
    // turns the three bytes 00 FF 10 into the four characters AP8Q, with no padding.
    QByteArray bytes("\x00\xff\x10", 3);
    // QBuffer works on the array it is given and makes no copy, so bytes has to outlive the
    // stream.
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    params.ParamList.Add("Blob", &stream);
    EXPECT_EQ(Xml(params), std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<vykDaten>\n"
                                       "  <Cmd>GetPaPosListe_Dormak</Cmd>\n"
                                       "  <CmdOptions>\n"
                                       "    <CmdOption>coIncludeFieldDef</CmdOption>\n"
                                       "    <CmdOption>coForceVYKCompactFormat</CmdOption>\n"
                                       "  </CmdOptions>\n"
                                       "  <Params>\n"
                                       "    <Mode>0</Mode>\n"
                                       "    <Menge>12.5</Menge>\n"
                                       "    <Sperre>True</Sperre>\n"
                                       "    <Text>Mehl &amp; &lt;Zucker&gt; ü</Text>\n"
                                       "    <Blob>AP8Q</Blob>\n"
                                       "  </Params>\n"
                                       "</vykDaten>\n"));
}

TEST(CommandEnvelope, JsonFormAlwaysCarriesTheOptionsArray) {
    EXPECT_EQ(Json(Command("Ping")),
              "{\n  \"vykDaten\": {\n    \"Cmd\": \"Ping\",\n    \"CmdOptions\": []\n  }\n}");
    TvykAppServerCmdParams params = Command("X");
    params.CmdOptions = coIncludeFieldDef;
    params.ParamList.Add("Flag", true);
    // The boolean becomes a JSON true, but the float goes out as a string in its text form,
    // 0.00001 as "1E-5". A reader must not expect a JSON number here.
    params.ParamList.Add("Menge", 0.00001);
    EXPECT_EQ(Json(params),
              "{\n  \"vykDaten\": {\n    \"Cmd\": \"X\",\n    \"CmdOptions\": [\n      "
              "\"coIncludeFieldDef\"\n    ],\n"
              "    \"Params\": {\n      \"Flag\": true,\n      \"Menge\": \"1E-5\"\n    }\n  }\n}");
}

TEST(CommandEnvelope, TextThatXmlCannotCarryIsRefusedBeforeAnythingIsBuilt) {
    TvykAppServerCmdParams params = Command("GetLagerbestandDetail");
    // Splitting the literal ends the hex escape; joined, the digits after \x1d would be taken as
    // part of it.
    params.ParamList.Add("Barcode", QStringLiteral("10\x1d"
                                                   "0001000001"));
    // Starts with old text so that the check for an empty one means something: after a refusal the
    // caller holds no stale envelope that could be sent by mistake.
    QString text = "old";
    const TvykFunctionResult result = TvykAppServerHelper::MakeCommandXml(params, text);
    EXPECT_FALSE(result.Success);
    // Info holds the code, a bar and a text that names the offending parameter.
    EXPECT_TRUE(result.Info.startsWith("C06|Der Parameter Barcode"));
    EXPECT_TRUE(text.isEmpty());

    TvykAppServerCmdParams badName = Command("X");
    // Parameter names become XML element names, where a space is not allowed, so the name is
    // checked as well as the value.
    badName.ParamList.Add("a b", 1);
    EXPECT_FALSE(TvykAppServerHelper::MakeCommandXml(badName, text).Success);
}

TEST(CommandEnvelope, AnIndependentParserReadsTheEnvelopeBack) {
    TvykAppServerCmdParams params = Command("LoginAppServer");
    params.ParamList.Add("User", QString::fromUtf8("Jürgen"));
    // Holds characters that have a meaning in XML. Reading them back unchanged shows that they
    // were escaped exactly once.
    params.ParamList.Add("Password", QStringLiteral("a<b&c\"d"));
    QProcess python;
    python.start(
        "python3",
        {"-c",
         "import sys, xml.etree.ElementTree as E\n"
         "r = E.fromstring(sys.stdin.buffer.read())\n"
         "print(r.tag, r.findtext('Cmd'), *[p.tag + '=' + p.text for p in r.find('Params')],"
         " sep='|')"});
    ASSERT_TRUE(python.waitForStarted());
    python.write(QByteArray::fromStdString(Xml(params)));
    // The script reads its input to the end, so without this it would go on waiting until the time
    // limit below.
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              QString::fromUtf8("vykDaten|LoginAppServer|User=Jürgen|Password=a<b&c\"d"));
}

// One answer and what ParseCommandResult has to make of it. The name labels a failure, as all
// cases run through one loop.
struct AnswerCase {
    const char* name;
    QString answer;
    bool success;
    TvykASCmdType type;
    const char* code;
    const char* text;
};

// The expected codes show the stages: the kind of text, then whether it parses (C02), the root
// (C03), and Result and status (W05, W06). XML keeps the status on Result, so even a success needs
// that element. JSON keeps it beside Result, so "OK" alone is enough and Result is asked for only
// otherwise. XML also accepts "ok" in lower case, while JSON treats it as a failure and reads the
// error fields.
TEST(AnswerParsing, ChecksInTheirOrder) {
    const QString decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::vector<AnswerCase> cases{
        {"xml ok", decl + "<vykDaten><Cmd>Ping</Cmd><Result status=\"ok\"/></vykDaten>", true,
         TvykASCmdType::ctXml, "", ""},
        {"lower-case declaration",
         "<?xml version=\"1.0\"?><vykDaten><Result status=\"OK\"/></vykDaten>", true,
         TvykASCmdType::ctXml, "", ""},
        {"byte-order mark", QChar(0xFEFF) + decl + "<vykDaten><Result status=\"OK\"/></vykDaten>",
         true, TvykASCmdType::ctXml, "", ""},
        {"blank line first", "\r\n " + decl + "<vykDaten><Result status=\"OK\"/></vykDaten>", true,
         TvykASCmdType::ctXml, "", ""},
        {"xml error",
         decl + "<vykDaten><Result "
                "status=\"ERROR\"><errorCode>L01</errorCode><errorText>Falsch</errorText></"
                "Result></vykDaten>",
         false, TvykASCmdType::ctXml, "L01", "Falsch"},
        {"xml ok without Result", decl + "<vykDaten><status>OK</status></vykDaten>", false,
         TvykASCmdType::ctXml, "W05", "No Result Node found"},
        {"xml Result without status", decl + "<vykDaten><Result/></vykDaten>", false,
         TvykASCmdType::ctXml, "W06", "No Result status found"},
        {"xml other root", decl + "<daten/>", false, TvykASCmdType::ctXml, "C03",
         "No vykDaten Root-Tag in XML!"},
        {"xml broken", decl + "<vykDaten><Result>", false, TvykASCmdType::ctXml, "C02",
         "Invalid XML"},
        {"xml error code with elements",
         decl +
             "<vykDaten><Result status=\"ERROR\"><errorCode><x/></errorCode></Result></vykDaten>",
         false, TvykASCmdType::ctXml, "C02", "Invalid XML"},
        {"json ok", R"({"vykDaten":{"status":"OK"}})", true, TvykASCmdType::ctJSON, "", ""},
        {"json lower-case ok",
         R"({"vykDaten":{"status":"ok","Result":{"errorCode":"E9","errorText":"t"}}})", false,
         TvykASCmdType::ctJSON, "E9", "t"},
        {"json without status", R"({"vykDaten":{"Result":{}}})", false, TvykASCmdType::ctJSON,
         "W06", "No Result status found"},
        {"json not ok without Result", R"({"vykDaten":{"status":"ERROR"}})", false,
         TvykASCmdType::ctJSON, "W05", "No Result Node found"},
        {"json without vykDaten", R"({"daten":{}})", false, TvykASCmdType::ctJSON, "C03",
         "No vykDaten Object found"},
        {"json broken", "{\"vykDaten\":", false, TvykASCmdType::ctJSON, "C02", "Invalid Json"},
        {"neither", "status=OK", false, TvykASCmdType::ctUnknown, "???", "not implemented"},
        {"empty", "", false, TvykASCmdType::ctUnknown, "???", "not implemented"},
    };
    for (const AnswerCase& c : cases) {
        const TvykParseCommandResult result = TvykAppServerHelper::ParseCommandResult(c.answer);
        EXPECT_EQ(result.Success, c.success) << c.name;
        EXPECT_EQ(result.CmdType, c.type) << c.name;
        EXPECT_EQ(result.ErrorCode, c.code) << c.name;
        EXPECT_EQ(result.ErrorText, c.text) << c.name;
        // The answer is handed back unchanged, including a leading byte-order mark or blank line
        // that the parser skipped.
        EXPECT_EQ(result.DataString, c.answer) << c.name;
    }
    EXPECT_EQ(TvykAppServerHelper::ParseCommandResultXml("").ErrorCode, "C01");
    TvykJson json;
    EXPECT_EQ(TvykAppServerHelper::ParseCommandResultJson("", json).ErrorCode, "C01");
    EXPECT_EQ(
        TvykAppServerHelper::ParseCommandResult(
            "<?xml version=\"1.0\"?><vykDaten><Cmd>Ping</Cmd><Result status=\"OK\"/></vykDaten>")
            .Command,
        "Ping");
}

TEST(AnswerParsing, DatasetsOfAnAnswer) {
    const QString answer =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><vykDaten><Result "
        "status=\"OK\"><UserId>7</UserId>"
        "<DataObject><FieldDefs><Field><Nr>1</Nr><Name>mu_kz</Name><type>String</type><size>20</"
        "size></Field>"
        "</FieldDefs>"
        "<data><row><mu_kz>demo</mu_kz></row></data></DataObject></Result></vykDaten>";
    TvykMemTable table;
    // The slot has an empty name, which is enough for an answer whose single DataObject has none
    // either. It only points to the table, which must stay alive while the slot is used.
    const QList<TvykDatasetNodeItem> datasetSlots{{QString(), &table}};
    const TvykFunctionResult read = TvykAppServerHelper::XMLStringToDataSet(answer, datasetSlots);
    EXPECT_TRUE(read.Success) << read.Info.toStdString();

    // Correct JSON with status OK still ends as "Invalid XML", because this reader takes nothing
    // else.
    const TvykFunctionResult fromJson =
        TvykAppServerHelper::XMLStringToDataSet(R"({"vykDaten":{"status":"OK"}})", datasetSlots);
    EXPECT_FALSE(fromJson.Success);
    EXPECT_EQ(fromJson.Info, "Invalid XML");

    // Well-formed and with status OK, but Result holds no DataObject, so the failure is one of the
    // dataset and has the "DS1|" form.
    const TvykFunctionResult broken = TvykAppServerHelper::XMLStringToDataSet(
        "<?xml version=\"1.0\"?><vykDaten><Result status=\"OK\"><Info>x</Info></Result></vykDaten>",
        datasetSlots);
    EXPECT_FALSE(broken.Success);
    EXPECT_TRUE(broken.Info.startsWith("DS1|")) << broken.Info.toStdString();
}

TEST(CmdOptions, TextForms) {
    EXPECT_EQ(TvykCmdOptionsHelper::SetToText(coIncludeFieldDef | coForceVYKCompactFormat),
              "coIncludeFieldDef,coForceVYKCompactFormat");
    EXPECT_EQ(TvykCmdOptionsHelper::SetToText({}), "");
    TvykASCmdOptions set = coForceVYKCompactFormat;
    // One unknown name fails the whole text. The first name is valid and not yet in the set, so a
    // partial change would be seen in the next check.
    EXPECT_FALSE(TvykCmdOptionsHelper::TextToSet("coIncludeFieldDef,other", set));
    EXPECT_EQ(set, TvykASCmdOptions(coForceVYKCompactFormat));
    // Success adds to the set and does not replace it. A caller who wants just the options in the
    // text has to start from an empty set.
    EXPECT_TRUE(TvykCmdOptionsHelper::TextToSet("coIncludeFieldDef", set));
    EXPECT_EQ(set, coIncludeFieldDef | coForceVYKCompactFormat);

    pugi::xml_document doc;
    doc.load_string("<r><CmdOptions/></r>");
    TvykASCmdOptions unchanged = coIncludeFieldDef;
    // An empty element is read successfully and adds nothing, while a missing one gives false
    // below, so the caller can tell "no options" from "not given".
    EXPECT_TRUE(TvykCmdOptionsHelper::ReadSetFromXmlNode(doc.child("r"), "CmdOptions", "CmdOption",
                                                         unchanged));
    EXPECT_EQ(unchanged, TvykASCmdOptions(coIncludeFieldDef));
    EXPECT_FALSE(TvykCmdOptionsHelper::ReadSetFromXmlNode(doc.child("r"), "Missing", "CmdOption",
                                                          unchanged));
    EXPECT_EQ(TvykAppServerHelper::String2vykASCmdType("json"), TvykASCmdType::ctJSON);
    EXPECT_EQ(TvykAppServerHelper::String2vykASCmdType("yaml"), TvykASCmdType::ctUnknown);
}

}  // namespace
