/*
 * Checks how list commands reach the application server and what a list still holds when one
 * fails. The first tests call TAppServerDataList directly and read back the requests that m_sim
 * recorded, with their token claims and parameters. The later ones run the order, position and
 * detail lists against faults queued with AddFault, which must happen before the load that is to
 * fail. Where stale rows matter, a good load comes first, since an empty table proves nothing
 * unless it held rows before. Errors raised as events collect in m_errors of the fixture.
 */
#include "core/AppServerDataList.h"
#include "core/LbsListe.h"
#include "core/PaKopfListe.h"
#include "core/PaPosDetailListe.h"
#include "core/PaPosListe.h"
#include "core/lists/ListsTest.h"
#include "foundation/SiProtocol.h"
#include "foundation/Trace.h"

#include <QRegularExpression>

#include <spdlog/sinks/ostream_sink.h>

#include <sstream>

namespace {

using AppServerDataListTest = ListsTest;

TEST_F(AppServerDataListTest, WithoutAServerAddressNothingIsSent) {
    // The empty QString takes the place of the host. The command then returns false without
    // touching result, so a text the caller left there survives, and the reason is in LastError()
    // instead.
    TAppServerDataList list(nullptr, QString(), kMandant, kWaage, kUserId);
    TvykCmdParamList params;
    params.Add(QStringLiteral("test"), QStringLiteral("x"));
    TvykAppServerCmdResult result;
    result.FErrorText = QStringLiteral("vom Aufrufer");
    EXPECT_FALSE(list.DoAppServerCmd(QStringLiteral("Ping"), TvykASCmdType::ctXml, params, result));
    EXPECT_EQ(result.FErrorText, "vom Aufrufer");
    TvykMemTable table;
    EXPECT_FALSE(list.DoAppServerCmdToDataSet(QStringLiteral("GetPaKopfListe_Dormak"),
                                              TvykASCmdType::ctXml, params, &table));
    EXPECT_FALSE(table.Active());
    EXPECT_FALSE(list.LastError().isEmpty());
    EXPECT_TRUE(m_sim.Requests().isEmpty());
}

TEST_F(AppServerDataListTest, EveryCommandCarriesItsOwnUserTokenAndItsParametersInOrder) {
    TAppServerDataList list(nullptr, Host(), kMandant, kWaage, kUserId);
    TvykCmdParamList params;
    params.Add(QStringLiteral("Mode"), 0);
    params.Add(QStringLiteral("Bereich"), kBereich);
    TvykMemTable table;
    ASSERT_TRUE(list.DoAppServerCmdToDataSet(QStringLiteral("GetPaKopfListe_Dormak"),
                                             TvykASCmdType::ctXml, params, &table))
        << list.LastError().toStdString();
    TvykAppServerCmdResult result;
    // The same command goes out a second time through the plain variant, so that both ways of
    // sending are held to the same claims and parameter order below.
    ASSERT_TRUE(list.DoAppServerCmd(QStringLiteral("GetPaKopfListe_Dormak"), TvykASCmdType::ctXml,
                                    params, result));
    EXPECT_TRUE(list.LastError().isEmpty());

    const QJsonArray requests = Requests(QStringLiteral("GetPaKopfListe_Dormak"));
    ASSERT_EQ(requests.size(), 2);
    for (const QJsonValue& request : requests) {
        EXPECT_TRUE(request[QStringLiteral("token_valid")].toBool());
        const QJsonObject claims = request[QStringLiteral("claims")].toObject();
        EXPECT_EQ(claims[QStringLiteral("vykUserID")].toInt(), kUserId);
        EXPECT_EQ(claims[QStringLiteral("vykMandant")].toString(), kMandant);
        EXPECT_EQ(claims[QStringLiteral("vykAppName")].toString(), "ZERIRA");
        // Parameters travel as text in the order of the Add calls: the integer 0 arrives as
        // "Mode=0", ahead of "Bereich=1".
        EXPECT_EQ(ParamsOf(request), QStringList({"Mode=0", "Bereich=1"}));
    }
    // Both requests come from one list object and one user, yet vykKey differs: a token is made
    // for each command and not reused.
    EXPECT_NE(requests[0][QStringLiteral("claims")][QStringLiteral("vykKey")],
              requests[1][QStringLiteral("claims")][QStringLiteral("vykKey")]);
}

// A failed load leaves no rows of an earlier load behind and says why, also when
// the failure reaches no error event (a dataset that cannot be read).
TEST_F(AppServerDataListTest, AFailedLoadKeepsNoRowsAndSaysSo) {
    // The errorEvent column separates failures reported through the error callback from the
    // unreadable dataset, which is only visible in the return value and LastError().
    const struct {
        const char* name;
        QJsonObject fault;
        QString errorStart;
        bool errorEvent;
    } cases[] = {
        {"server error",
         {{"kind", "error"}, {"code", "X1"}, {"text", "kaputt"}},
         "X1 - kaputt",
         true},
        {"unreadable dataset",
         {{"kind", "malformed_dataset"}, {"variant", "bad_boolean"}},
         "DS1 - ",
         false},
        {"HTTP failure", {{"kind", "http"}, {"status", 500}}, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_errors.clear();
        TvykPaKopfListe list(nullptr, Host(), kMandant, kWaage, kBereich, kUserId);
        // This load must succeed in each round although m_sim is not reset in between, so a fault
        // may hit one request only and be used up by it.
        ASSERT_TRUE(list.Load(TViewModus::vmBWiegung));
        ASSERT_GT(list.dsPak()->RecordCount(), 0);
        QJsonObject fault = c.fault;
        // The cases are const, so the fault is copied before the command is added that ties it to
        // this list's request.
        fault[QStringLiteral("command")] = QStringLiteral("GetPaKopfListe_Dormak");
        m_sim.AddFault(fault);
        EXPECT_FALSE(list.Load(TViewModus::vmBWiegung));
        EXPECT_EQ(list.dsPak()->RecordCount(), 0);
        EXPECT_EQ(list.Status(), 0);
        EXPECT_TRUE(list.LastError().startsWith(c.errorStart)) << list.LastError().toStdString();
        EXPECT_FALSE(list.LastError().isEmpty());
        EXPECT_EQ(m_errors.size(), c.errorEvent ? 1u : 0u);
    }
}

TEST_F(AppServerDataListTest, LoadsAreTracedOnTheirChannelWithTheReasonOfAFailure) {
    // The trace buffer is reached through a static call and outlives a single test; without
    // clearing it, lines of earlier loads could satisfy the checks.
    TvykTrace::Buffer().Clear();
    TvykPaKopfListe list(nullptr, Host(), kMandant, kWaage, kBereich, kUserId);
    m_sim.AddFault({{"command", "GetPaKopfListe_Dormak"},
                    {"kind", "malformed_dataset"},
                    {"variant", "bad_type"}});
    EXPECT_FALSE(list.Load(TViewModus::vmBWiegung));
    std::ostringstream out;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(out);
    // In spdlog patterns %n is the logger name and %v the message, so a line reads "[Pesora] text"
    // and the channel can be checked together with the text.
    sink->set_pattern("[%n] %v");
    TvykTrace::Buffer().Dispatch(sink.get());
    const QString trace = QString::fromStdString(out.str());
    EXPECT_TRUE(trace.contains(
        QRegularExpression(QStringLiteral("\\[Pesora\\] [^\\n]*TvykPaKopfListe\\.Load"))))
        << out.str();
    EXPECT_TRUE(trace.contains("[Pesora] TvykPaKopfListe.Load: Laden fehlgeschlagen: DS1 - "))
        << out.str();
}

TEST_F(AppServerDataListTest, AFailedLoadOfAnotherOrderShowsNoPositionsOrDetailsOfTheLastOne) {
    TvykPaPosListe positions(nullptr, Host(), kMandant, kWaage, kBereich, kUserId, kLoAbgang);
    TvykPaPosDetailListe details(nullptr, Host(), kMandant, kWaage, kUserId);
    ASSERT_TRUE(positions.Load(5001, TViewModus::vmBWiegung));
    ASSERT_TRUE(details.Load(5004));
    ASSERT_GT(positions.dsPap()->RecordCount(), 0);
    ASSERT_GT(details.dsPapdA()->RecordCount(), 0);

    m_sim.AddFault(
        {{"command", "GetPaPosListe_Dormak"}, {"kind", "error"}, {"code", "X2"}, {"text", "weg"}});
    m_sim.AddFault({{"command", "GetPaPosListeDetail_Dormak"},
                    {"kind", "error"},
                    {"code", "X2"},
                    {"text", "weg"}});
    EXPECT_FALSE(positions.Load(5003, TViewModus::vmBWiegung));
    EXPECT_FALSE(details.Load(5001));
    // The list already carries the new order number 5003 although its load failed. Rows of 5001
    // left in place would therefore be shown under the wrong order.
    EXPECT_EQ(positions.PakIdNr(), 5003);
    EXPECT_EQ(positions.dsPap()->RecordCount(), 0);
    EXPECT_EQ(positions.dsPapDruck()->RecordCount(), 0);
    EXPECT_EQ(details.dsPapdBC()->RecordCount(), 0);
    EXPECT_FALSE(details.dsPapdA()->Active());
}

}  // namespace
