/*
 * Drives the report template store against a simulated application server and compares both ends:
 * the requests the server recorded, and the table, error text and protocol entries left on the
 * client. The fixture writes a configuration file, builds the application object from it and hands
 * the model a callback that creates command parameters. Loads and saves go through one waiting
 * helper that turns the asynchronous handler into a return value. Tests that count requests depend
 * on the simulator's log having been reset beforehand.
 */
#include "appserver/AppServerAuth.h"
#include "appserver/AppServerCmdsReport.h"
#include "appserver/QdsAppl.h"
#include "appserver/ReportItemsModel.h"
#include "platform/inifile/MemIniFile.h"
#include "platform/memtable/MemTable.h"
#include "support/AppServerSim.h"
#include "support/QtPrinters.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <optional>

namespace {

class ReportStoreTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sim.Available()) << "the stand-in application server is not running";
        m_sim.Reset();
        TvykAppServerFunctions::Initialize();
        // The token settings come from the simulator's own configuration, so tokens made here are
        // ones that server can verify.
        TvykAppServerAuth::SetSettings(TvykTokenSettings::FromIni(MemIniFile(m_sim.IniFile())));
        TvykAppServerFunctions::SetSettings({});
        m_ini = WriteIni(QStringLiteral("[Main]\nServer=%1\n").arg(m_sim.HttpUrl()));
        m_appl = std::make_unique<TvykQdsAppl>(&m_hub, m_ini);
        // The model asks this callback for command parameters instead of storing them, so each
        // command can get a token of its own. It reaches through m_appl, which therefore has to
        // exist whenever the model sends.
        m_model = std::make_unique<TvykReportItemsModelXml>(nullptr, &m_protocol, [this] {
            return m_appl->AppServerCore().MakeDefaultCmdParams(QString());
        });
        // These three values reappear in the request as Gruppe, Name and ReportAsBlob. ClassKey
        // stays empty, so both templates of the group match.
        m_model->ReportItemsParams.Gruppe = QStringLiteral("ET_PESORA");
        m_model->ReportItemsParams.Name = QStringLiteral("Etikett");
        m_model->ReportItemsParams.IncludeTemplate = true;
    }
    // This global outlives the test. It is cleared here because TearDown runs before the fixture's
    // members are destroyed, and a handler left behind could reach into them.
    void TearDown() override { gAppServerCmdsDefaultParamsHandler = nullptr; }

    // The counter gives each call a new file (vyk1.ini, vyk2.ini), so a test can add a
    // configuration without overwriting the one from SetUp. The file is flushed and closed when
    // the QFile goes out of scope, before the caller opens it. EXPECT is used because ASSERT needs
    // a function returning void.
    QString WriteIni(const QString& text) {
        const QString name = m_dir.filePath(QStringLiteral("vyk%1.ini").arg(++m_iniCount));
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return name;
    }

    // Runs an asynchronous load or save and returns the handler's value; none
    // when the handler did not run exactly once.
    std::optional<bool> Await(const std::function<void(TvykBoolHandler)>& start) {
        int calls = 0;
        bool success = false;
        // The handler may run before start returns, as a refused save could do. The wait below
        // then finds the count already raised.
        start([&](bool done) {
            ++calls;
            success = done;
        });
        // An empty optional equals neither true nor false, so a time-out also fails the tests that
        // expect a failed load or save.
        if (!vykWaitFor([&] { return calls > 0; })) {
            return std::nullopt;
        }
        // One more round of events gives a wrongly queued second call the chance to run and be
        // counted.
        QCoreApplication::processEvents();
        return calls == 1 ? std::optional<bool>(success) : std::nullopt;
    }
    std::optional<bool> Load() {
        return Await([this](TvykBoolHandler done) { m_model->LoadReportsAsync(std::move(done)); });
    }
    std::optional<bool> Save() {
        return Await([this](TvykBoolHandler done) { m_model->SaveReportAsync(std::move(done)); });
    }
    TvykMemTable& Table() { return *m_model->dsReportItems(); }
    // Moves the table's cursor as well as searching: later field reads, edits and saves work on
    // the row found here.
    bool LocateTemplate(const QString& classKey) {
        return Table().Locate(QStringLiteral("mri_classkey"), {classKey});
    }

    AppServerSim m_sim;
    QTemporaryDir m_dir;
    int m_iniCount = 0;
    QString m_ini;
    // Members are destroyed in reverse order, so the model goes first, then the application object
    // its callback uses, and the protocol and hub that both point to go after them.
    TvykQdsAsyncCore m_hub;
    TvykProtocolBase m_protocol;
    std::unique_ptr<TvykQdsAppl> m_appl;
    std::unique_ptr<TvykReportItemsModelXml> m_model;
};

TEST_F(ReportStoreTest, LoadAsksWithTheTerminalsFilterAndKeepsTheFiveFields) {
    ASSERT_EQ(Load(), true);
    const QJsonArray requests = m_sim.Requests(QStringLiteral("ReportFileListGet"));
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject request = requests[0].toObject();
    EXPECT_TRUE(request[QStringLiteral("token_valid")].toBool());
    EXPECT_EQ(vykRequestParamNames(request),
              (QStringList{"Gruppe", "ClassKey", "Name", "ItemType", "ReportAsBlob"}));
    // The values stand in the order of the names above. The unset class key travels as empty text,
    // and the flag as the word True.
    EXPECT_EQ(vykRequestParamValues(request),
              (QStringList{"ET_PESORA", "", "Etikett", "0", "True"}));

    EXPECT_EQ(Table().objectName(), QStringLiteral("memReportItems"));
    EXPECT_EQ(Table().FieldCount(), 5);
    // The item type is a filter only: it is sent with the request, but the table has no such
    // column, and FindField answers -1.
    EXPECT_EQ(Table().FindField(QStringLiteral("mri_itemtype")), -1);
    EXPECT_EQ(Table().RecordCount(), 2);
    // After loading, the cursor stands on the first row, so there is a current record without a
    // search.
    EXPECT_EQ(Table().RecNo(), 1);
    ASSERT_TRUE(LocateTemplate(QStringLiteral("DORMAK_WIEGE_ETIKETT")));
    EXPECT_TRUE(Table().FieldByName(QStringLiteral("mri_template")).AsBytes().startsWith("{"));
    EXPECT_TRUE(m_model->LastError().isEmpty());
    EXPECT_FALSE(m_protocol.HasFehler());
}

TEST_F(ReportStoreTest, EmptyAnswerEmptiesTheTableAndAFailedLoadKeepsTheRows) {
    ASSERT_EQ(Load(), true);
    // A fault without a count is used up by one request. The load further down therefore reaches
    // the normal answer without a reset.
    m_sim.AddFault({{"command", "ReportFileListGet"},
                    {"kind", "error"},
                    {"code", "X99"},
                    {"text", "Datenbank weg"}});
    EXPECT_EQ(Load(), false);
    // The two rows come from the first load. A refused load must not clear the table before it has
    // a good answer.
    EXPECT_EQ(Table().RecordCount(), 2);
    EXPECT_EQ(m_model->LastError(), QStringLiteral("X99 - Datenbank weg"));
    // Calling back() on an empty container is undefined, so the test stops here if nothing was
    // logged.
    ASSERT_FALSE(m_protocol.Data().empty());
    EXPECT_EQ(m_protocol.Data().back().ProtShortMsg, QStringLiteral("LoadReports"));
    EXPECT_EQ(m_protocol.Data().back().ProtLongMsg, QStringLiteral("X99 - Datenbank weg"));

    // No template belongs to this group. The answer is a success with zero rows, which, unlike the
    // error above, does replace the old ones.
    m_model->ReportItemsParams.Gruppe = QStringLiteral("KEINE");
    EXPECT_EQ(Load(), true);
    EXPECT_EQ(Table().RecordCount(), 0);
    // Empty is not closed: the table stays open for new rows.
    EXPECT_TRUE(Table().Active());
}

TEST_F(ReportStoreTest, SavedTemplateComesBackByteForByteEachCommandWithItsOwnToken) {
    ASSERT_EQ(Load(), true);
    ASSERT_TRUE(LocateTemplate(QStringLiteral("DORMAK_KONTROLL_ETIKETT")));
    // The text is chosen to expose conversions: multi-byte characters, the escapes \r and \n that
    // must remain backslash sequences, and a real line feed at the end that trimming would remove.
    const QByteArray layout =
        QStringLiteral("{\"text\": \"Größe ½ – Weißwurst\\r\\n\"}\n").toUtf8();
    Table().Edit();
    Table().FieldByName(QStringLiteral("mri_template")).SetValue(layout);
    Table().Post();
    // Drops the load from the log, so that only the commands of the save are counted below.
    m_sim.Reset();
    ASSERT_EQ(Save(), true);

    const QJsonArray requests = m_sim.Requests();
    ASSERT_EQ(requests.size(), 2);
    // The save asks whether the database is ready first and posts the template second.
    EXPECT_EQ(requests[0].toObject()[QStringLiteral("command")].toString(),
              QStringLiteral("PingDB"));
    const QJsonObject post = requests[1].toObject();
    EXPECT_EQ(post[QStringLiteral("command")].toString(), QStringLiteral("ReportFilePost"));
    // Four of the table's five fields are sent.
    EXPECT_EQ(vykRequestParamNames(post),
              (QStringList{"mri_classkey", "mri_name", "mri_gruppe", "mri_template"}));
    const QString key0 = requests[0].toObject()["claims"].toObject()["vykKey"].toString();
    const QString key1 = post["claims"].toObject()["vykKey"].toString();
    // Without this check, a missing claim in the first token would still differ from a key in the
    // second and pass the next line.
    EXPECT_FALSE(key0.isEmpty());
    EXPECT_NE(key0, key1);
    EXPECT_EQ(post["claims"].toObject()["vykUserID"].toInt(), -1);

    // The comparison below is meant to rest on what the server returns, not on the row edited
    // above.
    Table().Close();
    Table().Open();
    ASSERT_EQ(Load(), true);
    ASSERT_TRUE(LocateTemplate(QStringLiteral("DORMAK_KONTROLL_ETIKETT")));
    EXPECT_EQ(Table().FieldByName(QStringLiteral("mri_template")).AsBytes(), layout);
    EXPECT_EQ(Table().RecordCount(), 2);  // replaced, not added
}

TEST_F(ReportStoreTest, RefusedSaveOrPingIsReportedAndAPingFailurePostsNothing) {
    ASSERT_EQ(Load(), true);
    // The fault names only the post, so the ping before it succeeds and the refusal comes from the
    // second command.
    m_sim.AddFault(
        {{"command", "ReportFilePost"}, {"kind", "error"}, {"code", "P05"}, {"text", "abgelehnt"}});
    EXPECT_EQ(Save(), false);
    EXPECT_EQ(m_model->LastError(), QStringLiteral("P05 - abgelehnt"));
    EXPECT_EQ(m_protocol.Data().back().ProtShortMsg, QStringLiteral("SaveReport"));

    m_sim.Reset();
    m_sim.AddFault(
        {{"command", "PingDB"}, {"kind", "error"}, {"code", "DB1"}, {"text", "keine DB"}});
    EXPECT_EQ(Save(), false);
    EXPECT_EQ(m_model->LastError(), QStringLiteral("DB1 - keine DB"));
    // The ping's error ends the save, so its code and text become the last error and no template
    // leaves the client.
    EXPECT_TRUE(m_sim.Requests(QStringLiteral("ReportFilePost")).isEmpty());

    // A successful command hands on its empty "code - text".
    EXPECT_EQ(TvykAppServerCmdsSystem::CheckAppServerReady(true).Info, QStringLiteral(" - "));
    // The synchronous load returns its outcome directly, without a handler to wait for.
    EXPECT_TRUE(m_model->LoadReportsBoolean());

    // The synchronous save asks with "Ping".
    m_sim.Reset();
    EXPECT_TRUE(m_model->SaveReport());
    EXPECT_EQ(m_sim.Requests(QStringLiteral("Ping")).size(), 1);
    EXPECT_EQ(m_sim.Requests(QStringLiteral("ReportFilePost")).size(), 1);
}

TEST_F(ReportStoreTest, RowsWithoutSelectionOrWithoutUtf8AreNotSent) {
    m_sim.Reset();
    EXPECT_EQ(Save(), false);  // empty table: no current row
    EXPECT_EQ(m_model->LastError(), QStringLiteral("Keine Etikettenvorlage ausgewählt"));

    // The new item provides a current row, so the next refusal can only come from the template's
    // bytes and not from a missing selection.
    m_model->ReportItemsParams.ClassKey = QStringLiteral("NEU");
    m_model->MakeNewReportItem();
    Table().Edit();
    // The bytes FF and FE never occur in valid UTF-8. The explicit length keeps them as exactly
    // two bytes.
    Table().FieldByName(QStringLiteral("mri_template")).SetValue(QByteArray("\xff\xfe", 2));
    Table().Post();
    EXPECT_EQ(Save(), false);
    EXPECT_TRUE(m_model->LastError().contains(QStringLiteral("UTF-8")));
    // Both refusals happen before the ping, so the server sees no command at all.
    EXPECT_TRUE(m_sim.Requests().isEmpty());
}

TEST_F(ReportStoreTest, ModelFreedWhileLoadingIsLeftAlone) {
    int calls = 0;
    // The delay keeps the answer outstanding while the model is destroyed two lines further on.
    m_sim.AddFault({{"command", "ReportFileListGet"}, {"kind", "delay"}, {"seconds", 0.3}});
    m_model->LoadReportsAsync([&calls](bool) { ++calls; });
    m_model.reset();
    // Proves that the request really left. Otherwise a load that was never sent would pass the
    // test too.
    EXPECT_TRUE(vykWaitFor([this] { return m_sim.Requests("ReportFileListGet").size() == 1; }));
    // The condition is never true, so this simply lets 600 ms pass, twice the 300 ms delay, for
    // the late answer to arrive. The result is ignored on purpose.
    vykWaitFor([] { return false; }, 600);
    EXPECT_EQ(calls, 0);
}

TEST_F(ReportStoreTest, ApplicationObjectUsesTheConfigurationsOneServerAddress) {
    // The file has no Main section, so the address checked below is the built-in default.
    const QString noMain = WriteIni(QStringLiteral("[Token]\nIssuer=x\n"));
    TvykQdsAppl defaults(&m_hub, noMain);
    EXPECT_EQ(defaults.AppServerCore().AppServerUrl(), QStringLiteral("https://localhost:8002"));
    EXPECT_EQ(defaults.AppServerCore().TokenUserId(), -1);
    // The hub is shared, not copied: this object and the fixture's own both work with the same
    // one.
    EXPECT_EQ(defaults.AsyncCore(), &m_hub);
    // Callers can append a file name directly because the path ends with its separator.
    EXPECT_TRUE(defaults.RootPath().endsWith(QLatin1Char('/')));

    const TvykAppServerCmdParams first = m_appl->AppServerCore().MakeDefaultCmdParams(QString());
    const TvykAppServerCmdParams second = m_appl->AppServerCore().MakeDefaultCmdParams("Ping");
    EXPECT_EQ(first.Host, m_sim.HttpUrl());
    EXPECT_EQ(second.Cmd, QStringLiteral("Ping"));
    EXPECT_EQ(first.CmdType, TvykASCmdType::ctXml);
    EXPECT_EQ(first.Authentication, TvykAuthentication::atAppServerToken);
    EXPECT_TRUE(first.ParamList.FList.isEmpty());
    // The token is checked locally with the settings from SetUp, without asking the server.
    const TCheckTokenResult checked = TvykAppServerAuth::CheckToken(second.Token);
    ASSERT_TRUE(checked.Valid) << checked.Info.toStdString();
    EXPECT_EQ(checked.UserId, -1);
    EXPECT_EQ(checked.AppName, QStringLiteral("ZERIRA"));
    EXPECT_TRUE(checked.Mandant.isEmpty());
    // User and application are the same, yet the tokens differ because a new one is made per call.
    EXPECT_NE(first.Token, second.Token);
}

TEST_F(ReportStoreTest, HubAndProtocolEventsReachTheirHandlersOnlyWhenSet) {
    m_hub.NotifyAsyncWorkEnd();  // no handler: nothing happens
    std::vector<std::pair<TvykQdsAsyncWorkType, QString>> work;
    m_hub.SetOnAsyncWork(
        [&work](TvykQdsAsyncWorkType type, const QString& info) { work.emplace_back(type, info); });
    m_hub.NotifyAsyncWorkStart(QStringLiteral("Etiketten"));
    m_hub.NotifyAsyncWorkEnd();
    // Exactly two entries also show that the end notified before the handler was set was not kept
    // and delivered later.
    ASSERT_EQ(work.size(), 2u);
    EXPECT_EQ(work[0], std::make_pair(TvykQdsAsyncWorkType::awtStart, QStringLiteral("Etiketten")));
    EXPECT_EQ(work[1], std::make_pair(TvykQdsAsyncWorkType::awtEnd, QString()));

    QStringList messages;
    // Joining both texts lets one comparison prove that they arrive, and in the right order: A and
    // B give AB.
    m_appl->SetOnProtocolMsg(
        [&messages](TvykProtocolType, const QString& shortMsg, const QString& longMsg) {
            messages << shortMsg + longMsg;
        });
    m_appl->Protocol().LogFehler(QStringLiteral("A"), QStringLiteral("B"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("AB")});
}

TEST_F(ReportStoreTest, CoreLoadsATableAsynchronouslyAndReportsFailures) {
    TvykMemTable table;
    table.AddFieldDef(QStringLiteral("mri_classkey"), TFieldType::ftString, 60);
    table.Open();
    TvykAppServerCmdParams params =
        m_appl->AppServerCore().MakeDefaultCmdParams("ReportFileListGet");
    // The filter is only initialised, without group or name, so three templates match instead of
    // the two of the fixture's filter.
    TReportItemsParams filter;
    filter.Init();
    params.ParamList = TvykAppServerCmdsReportFunktions::ListParams(filter);
    std::optional<TvykAppServerCmdResult> result;
    m_appl->AppServerCore().CMDToDataSetAsync(
        params, &table, [&result](const TvykAppServerCmdResult& done) { result = done; });
    // Checked before any event is processed: the controls are disabled by the call itself and
    // enabled again by the time the result is delivered.
    EXPECT_TRUE(table.ControlsDisabled());
    ASSERT_TRUE(vykWaitFor([&result] { return result.has_value(); }));
    EXPECT_TRUE(result->FSuccess);
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_FALSE(table.ControlsDisabled());

    // Without clearing the first result, the next wait would end at once on the old value.
    result.reset();
    // Without parameters the command fails. The table keeps its three rows and the failure is
    // logged in the application object's protocol.
    params.ParamList.Clear();
    m_appl->AppServerCore().CMDToDataSetAsync(
        params, &table, [&result](const TvykAppServerCmdResult& done) { result = done; });
    ASSERT_TRUE(vykWaitFor([&result] { return result.has_value(); }));
    EXPECT_FALSE(result->FSuccess);
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_TRUE(m_appl->Protocol().HasFehler());
}

}  // namespace
