/*
 * Checks the path between the component's data and the OPC UA nodes of the PLC, in both
 * directions. The fixture tests plant values in a simulated PLC, let TvykPlcBlockReader fill a
 * TvykSSDB_PLS_SND image or TvykUaNodeWriter write single nodes, and then compare the image, or
 * what sim.Get returns, with the expected value. Reader and writer report into one shared log, so
 * an empty or exactly filled log is part of the expectation. The remaining tests run without the
 * simulator: conversion of text to typed values and back, the outcome of a block read, and the
 * settings section.
 */
#include "bigbag/OpcUaSettings.h"
#include "bigbag/PlcBlockReader.h"
#include "bigbag/SSDB_PLS_RCV.h"
#include "bigbag/UaNodeWriter.h"
#include "bigbag/UaReader.h"
#include "platform/inifile/MemIniFile.h"
#include "support/FakeUaClient.h"
#include "support/PlcSimProcess.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QThread>

#include <stdexcept>

namespace {

struct LogLine {
    TvykLogType kind;
    QString text;
};

// Members are destroyed in reverse order: the writer goes first, then the log its callback fills,
// then the client it refers to, and the simulator last. Keep that order when adding members.
class PlcNodeAccess : public testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs with a null client
    // or writer.
    void SetUp() override {
        ASSERT_TRUE(sim.Start()) << sim.Error().toStdString();
        TvykBigBagOpcUaSettings settings;
        settings.ServiceTimeoutMs = 1000;
        settings.ConnectTimeoutMs = 1000;
        client = vykCreateBigBagUaClient(settings, sim.Url());
        ASSERT_TRUE(client->Connect().IsGood());
        writer = std::make_unique<TvykUaNodeWriter>(*client, Log());
        // An inactive writer returns false without a log line, as the end of the refusal test
        // shows, so the write tests need this switch.
        writer->SetActive(true);
    }

    TvykBigBagLog Log() {
        return [this](TvykLogType kind, const QString& text) { log.push_back({kind, text}); };
    }

    PlcSimProcess sim;
    std::unique_ptr<IvykUaClient> client;
    std::vector<LogLine> log;
    std::unique_ptr<TvykUaNodeWriter> writer;
};

TEST_F(PlcNodeAccess, ReadsTheBlockIntoTheImageEachCycle) {
    sim.Set(QStringLiteral("ns=3;s=\"SSDB_PLS_SND\".\"Lagerorte\"[2].\"Mirror_Chargencode\""),
            QStringLiteral("4711"));
    sim.Set(QStringLiteral("ns=3;s=\"SSDB_PLS_SND\".\"Status\""), 12);
    TvykSSDB_PLS_SND image;
    TvykPlcBlockReader reader(*client, Log());
    ASSERT_EQ(reader.ReadBlock(image), TvykPlcBlockRead::AllGood);
    EXPECT_EQ(image.Status(), 12);
    EXPECT_DOUBLE_EQ(image.Bruttogewicht(), 42.5);
    EXPECT_EQ(image.Lagerort(2).Mirror_Chargencode(), QStringLiteral("4711"));
    // A fresh image holds -1 as a place's status, so 0 shows that this untouched place was read
    // too.
    EXPECT_EQ(image.Lagerort(0).Status(), 0);
    EXPECT_TRUE(log.empty());

    const bool lifebit = image.Lifebit();
    QThread::msleep(1100);
    ASSERT_EQ(reader.ReadBlock(image), TvykPlcBlockRead::AllGood);
    EXPECT_NE(image.Lifebit(), lifebit) << "the PLC toggles its life bit every second";
}

TEST_F(PlcNodeAccess, OneBadNodeIsReportedAndTheOther27AreStored) {
    const QString bad = QStringLiteral("ns=3;s=\"SSDB_PLS_SND\".\"Status\"");
    // The 12 is planted before the node is marked bad: a reader that ignored the node's status
    // would leave 12 in the image instead of 0.
    sim.Set(bad, 12);
    sim.Set(QStringLiteral("ns=3;s=\"SSDB_PLS_SND\".\"Lagerorte\"[3].\"SN_Handmodus\""), true);
    ASSERT_TRUE(sim.MarkBad(bad, true)["ok"].toBool());
    TvykSSDB_PLS_SND image;
    ASSERT_EQ(TvykPlcBlockReader(*client, Log()).ReadBlock(image), TvykPlcBlockRead::SomeBad);
    EXPECT_EQ(image.Status(), 0) << "the bad value is not stored";
    EXPECT_DOUBLE_EQ(image.Bruttogewicht(), 42.5);
    EXPECT_TRUE(image.Lagerort(3).Handmodus());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, TvykLogType::ltFehler);
    EXPECT_TRUE(log[0].text.startsWith(bad + QStringLiteral("->! BadSensorFailure")))
        << log[0].text.toStdString();
}

// Compares the type that arrived as well as the value, since the value's own type in C++ need not
// match the node: the text "2" has to arrive as Int16 2 and the text "-1" as Boolean true.
TEST_F(PlcNodeAccess, WritesValuesWithTheTypeThePlcDeclares) {
    struct Case {
        QString node;
        QVariant value;
        const char* simType;
        QJsonValue simValue;
    };
    // A null string arrives as an empty one, and blanks around a number are dropped. The UInt64
    // case is 2^64 - 1, too large for a JSON double to hold exactly, so the simulator returns two
    // 32-bit halves: 4294967295 * 2^32 + 4294967295.
    const std::vector<Case> cases{
        {TvykSSDB_PLS_RCV::NodeId(QStringLiteral("Lifebit")), QStringLiteral("-1"), "Boolean",
         true},
        {TvykSSDB_PLS_RCV::NodeId(QStringLiteral("Lifebit")), false, "Boolean", false},
        {TvykSSDB_PLS_RCV::NodeId(QStringLiteral("Command")), QStringLiteral("2"), "Int16", 2},
        {TvykSSDB_PLS_RCV::NodeId(QStringLiteral("Silonummer")), 3, "Int16", 3},
        {TvykSSDB_PLS_RCV::NodeId(QStringLiteral("Sollwert")), 12.5, "Float", 12.5},
        {TvykSSDB_PLS_RCV::NodeId(QStringLiteral("Nachlauf")), QStringLiteral(" 0.5 "), "Float",
         0.5},
        {TvykSSDB_PLS_RCV::GetNodeLagerortArtikelNr(1), QStringLiteral("Mehl \"Typ 405\""),
         "String", "Mehl \"Typ 405\""},
        {TvykSSDB_PLS_RCV::GetNodeLagerortChargencode(1), QString(), "String", ""},
        {QStringLiteral("ns=2;s=Test.Int16Array"), QStringLiteral("[1|2|3]"), "Int16",
         QJsonArray{1, 2, 3}},
        {QStringLiteral("ns=2;s=Test.UInt64"), QStringLiteral("18446744073709551615"), "UInt64",
         QJsonArray{4294967295.0, 4294967295.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node.toStdString() + " <- " + c.value.toString().toStdString());
        EXPECT_TRUE(writer->WriteNodeValue(c.node, c.value));
        const QJsonObject arrived = sim.Get(c.node);
        EXPECT_EQ(arrived["dataType"].toString(), QLatin1String(c.simType));
        EXPECT_EQ(arrived["value"], c.simValue);
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(PlcNodeAccess, RefusalsAndFailuresAreReportedAndReturnFalse) {
    const QString command = TvykSSDB_PLS_RCV::NodeId(QStringLiteral("Command"));
    const QString missing = QStringLiteral("ns=3;s=\"SSDB_PLS_RCV\".\"Fehlt\"");
    const QString structure = QStringLiteral("i=2256");
    struct Case {
        const char* name;
        QString node;
        QVariant value;
        std::vector<QString> expected;
    };
    // The number cases are refused during conversion: 70000 is above 32767, the Int16 maximum, and
    // "0,5" has a comma where a point is expected. The node i=2256 is the standard ServerStatus
    // variable, whose value is a structure.
    const std::vector<Case> cases{
        {"missing node",
         missing,
         1,
         {QStringLiteral("BadNodeIdUnknown: The node id refers to a node that does not exist in "
                         "the server address space.")}},
        {"structure",
         structure,
         QStringLiteral("x"),
         {QStringLiteral(
             "NOde: i=2256 Value: x    This data type is not supported in this example program")}},
        {"not a number",
         command,
         QStringLiteral("zwei"),
         {QStringLiteral("NOde: ") + command +
          QStringLiteral(" Value: zwei    'zwei' is not a valid Int16 value")}},
        {"out of range",
         command,
         70000,
         {QStringLiteral("NOde: ") + command +
          QStringLiteral(" Value: 70000    '70000' is out of range for Int16")}},
        {"locale number",
         TvykSSDB_PLS_RCV::NodeId(QStringLiteral("Sollwert")),
         QStringLiteral("0,5"),
         {QStringLiteral("NOde: ") + TvykSSDB_PLS_RCV::NodeId(QStringLiteral("Sollwert")) +
          QStringLiteral(" Value: 0,5    '0,5' is not a valid Float value")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_FALSE(writer->WriteNodeValue(c.node, c.value));
        ASSERT_EQ(log.size(), c.expected.size());
        for (std::size_t i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].text, c.expected[i]);
        }
    }
    // Two cases aimed at this node. A 70000 cut down to 16 bits would show here as 4464.
    EXPECT_EQ(sim.Get(command)["value"].toInt(), 0) << "nothing was written";

    log.clear();
    // From here the server turns the write down, so the failure is found after the conversion
    // succeeded and gives two lines: the general message, then the status.
    sim.Fault(QStringLiteral("refuse-writes"), true);
    EXPECT_FALSE(writer->WriteNodeValue(command, 1));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, QStringLiteral("The value not was written successfully :-("));
    EXPECT_TRUE(log[1].text.startsWith(QStringLiteral("BadUserAccessDenied")));
    EXPECT_EQ(log[1].kind, TvykLogType::ltInformation);

    log.clear();
    // The refusal is still switched on, so an attempted write would bring the two lines back; the
    // empty log shows that the inactive writer stops before that.
    writer->SetActive(false);
    EXPECT_FALSE(writer->WriteNodeValue(command, 1));
    EXPECT_TRUE(log.empty());
}

TEST(StrToUaVariant, ConvertsTextAndTypedValuesToTheDeclaredType) {
    using T = TvykUaBuiltinType;
    // The rank follows the OPC UA ValueRank: -1 for a scalar, 1 for an array with one dimension.
    // An empty expected value means the conversion must be refused.
    struct Case {
        QVariant value;
        T type;
        int rank;
        std::optional<TvykUaVariant> expected;
    };
    // Refused rather than adjusted: 2.5 is not rounded for Int16, -1 does not wrap round to 255
    // for Byte, and rank 2 is turned down even for a well-formed "[1]".
    const std::vector<Case> cases{
        {QStringLiteral("2"), T::Int16, -1,
         TvykUaVariant::Scalar(T::Int16, QVariant::fromValue<qint16>(2))},
        {QStringLiteral("-1"), T::Boolean, -1, TvykUaVariant::Scalar(T::Boolean, true)},
        {QStringLiteral("0"), T::Boolean, -1, TvykUaVariant::Scalar(T::Boolean, false)},
        {QStringLiteral("[1| 2 |3]"), T::Int32, 1,
         TvykUaVariant::Array(T::Int32,
                              {QVariant::fromValue<qint32>(1), QVariant::fromValue<qint32>(2),
                               QVariant::fromValue<qint32>(3)})},
        {0.5, T::Float, -1, TvykUaVariant::Scalar(T::Float, 0.5f)},
        {QStringLiteral("1e3"), T::Double, -1, TvykUaVariant::Scalar(T::Double, 1000.0)},
        {2.5, T::Int16, -1, std::nullopt},
        {QStringLiteral("-1"), T::Byte, -1, std::nullopt},
        {QStringLiteral("x"), T::ExtensionObject, -1, std::nullopt},
        {QStringLiteral("[a]"), T::ByteString, 1, std::nullopt},
        {QStringLiteral("[1]"), T::Int32, 2, std::nullopt},
        {QStringLiteral("i=1"), T::NodeId, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString() + " as " +
                     vykUaBuiltinTypeName(c.type).toStdString());
        QString error;
        const auto result = TvykUaNodeWriter::StrToUaVariant(c.value, c.type, c.rank, &error);
        ASSERT_EQ(result.has_value(), c.expected.has_value()) << error.toStdString();
        if (result) {
            EXPECT_EQ(result->Type, c.expected->Type);
            EXPECT_EQ(result->IsArray, c.expected->IsArray);
            EXPECT_EQ(result->Value, c.expected->Value);
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
    QString error;
    TvykUaNodeWriter::StrToUaVariant(QStringLiteral("x"), T::ExtensionObject, -1, &error);
    EXPECT_EQ(error, TvykUaNodeWriter::kNotSupported);
}

// A plain array element is followed by a semicolon; a nested array is enclosed in angle brackets
// and gets no semicolon of its own.
TEST(VariantToText, WritesArraysNestedArraysAndNumbersWithAPoint) {
    using T = TvykUaBuiltinType;
    const TvykUaVariant inner = TvykUaVariant::Array(T::Int32, {3, 4});
    TvykUaVariant matrix = TvykUaVariant::Array(T::Int32, {1, 2, 3, 4});
    matrix.ArrayDimensions = {2, 2};
    EXPECT_EQ(VariantToText(TvykUaVariant::Array(T::Int32, {1, 2})), QStringLiteral("1;2;"));
    EXPECT_EQ(VariantToText(TvykUaVariant::Array(
                  T::Variant, {QVariant::fromValue(TvykUaVariant::Scalar(T::Int32, 1)),
                               QVariant::fromValue(inner)})),
              QStringLiteral("1;<3;4;>"));
    // As a double, 453.85f is about 453.850006, so the text has to be made with float precision.
    EXPECT_EQ(VariantToText(TvykUaVariant::Scalar(T::Float, 453.85f)), QStringLiteral("453.85"));
    EXPECT_EQ(VariantToText(TvykUaVariant::Scalar(T::Boolean, true)), QStringLiteral("True"));
    EXPECT_EQ(VariantToText(matrix), QString());
    EXPECT_EQ(VariantToText(TvykUaVariant()), QString());
}

TEST(PlcBlockReaderOutcome, TellsAFailedStepSomeBadNodesAndAllGood) {
    FakePlc plc;
    FakeUaClient fake(plc);
    TvykSSDB_PLS_SND image;
    // The whole service call fails here, unlike a single bad node further down, so the image keeps
    // its initial values.
    plc.readService = TvykUaResult::Bad(UaStatus::BadTimeout);
    EXPECT_EQ(TvykPlcBlockReader(fake, {}).ReadBlock(image), TvykPlcBlockRead::Failed);
    EXPECT_EQ(image.Lagerort(0).Status(), -1) << "nothing stored";

    plc.readService = TvykUaResult::Good();
    plc.badNodes.insert(FakePlc::Snd(QStringLiteral("Nachlauf")));
    EXPECT_EQ(TvykPlcBlockReader(fake, {}).ReadBlock(image), TvykPlcBlockRead::SomeBad);
    plc.badNodes.clear();
    EXPECT_EQ(TvykPlcBlockReader(fake, {}).ReadBlock(image), TvykPlcBlockRead::AllGood);

    // A second image is needed because the first has been filled by now and would no longer show
    // -1 for place 0.
    TvykSSDB_PLS_SND second;
    plc.Plc(QStringLiteral("Status"), 7);
    // The image stores a value and then calls its handler. The exception ends the cycle between
    // Status and the places, and the reader turns it into Failed instead of letting it out.
    second.OnChangeState = [](TvykPlsSndChangeType) { throw std::runtime_error("handler failed"); };
    EXPECT_EQ(TvykPlcBlockReader(fake, {}).ReadBlock(second), TvykPlcBlockRead::Failed);
    EXPECT_EQ(second.Status(), 7) << "stored before its handler failed";
    EXPECT_EQ(second.Lagerort(0).Status(), -1) << "later values of the cycle are dropped";
}

TEST(BigBagOpcUaSettings, ReadsTheKeysOfSectionBigBag) {
    MemIniFile ini(QString{});
    auto defaults = TvykBigBagOpcUaSettings::Read(ini);
    EXPECT_EQ(defaults.Endpoint, QStringLiteral("opc.tcp://127.0.0.1:4840"));
    EXPECT_EQ(defaults.ClientSettings(defaults.Endpoint).Security,
              TvykUaSecurityMode::NoneAnonymous);
    EXPECT_EQ(defaults.ClientSettings(defaults.Endpoint).ApplicationName,
              QStringLiteral("vykBigBagWaage OPC-Client"));

    // The connect timeout of 30000 is cut to 1000, while the 200 for the service timeout is kept
    // as given.
    ini.SetText(
        QStringLiteral("[BigBag]\nOpcUaEndpoint=opc.tcp://10.0.0.5:4840\nOpcUaSecurity=Sign\n"
                       "OpcUaConnectTimeout=30000\nOpcUaServiceTimeout=200\n"));
    const auto settings = TvykBigBagOpcUaSettings::Read(ini);
    EXPECT_EQ(settings.Endpoint, QStringLiteral("opc.tcp://10.0.0.5:4840"));
    EXPECT_EQ(settings.ConnectTimeoutMs, 1000) << "longer waits would stall the PLC cycle";
    EXPECT_EQ(settings.ServiceTimeoutMs, 200);
    auto client = vykCreateBigBagUaClient(settings, settings.Endpoint);
    EXPECT_EQ(client->Connect().Status, UaStatus::BadSecurityPolicyRejected);
}

}  // namespace
