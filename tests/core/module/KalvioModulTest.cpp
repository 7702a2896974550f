/*
 * Drives the application's central module from start-up to its end against a simulated server.
 * MakeModul builds the one module a process may have, in m_modul, from the given settings;
 * building it loads the user list and, in big bag mode, the stored places. A log-in then fixes the
 * user id, which goes into the token of later commands. Errors and scale events leave the module
 * through handlers that the tests set, and the notes and log files show what it stored.
 * LbsRestriction and EinstellungsFehler work without a module.
 */
#include "ModulTestSupport.h"
#include "bigbag/PlcNodeIds.h"
#include "core/Config.h"
#include "core/MerkInfos.h"
#include "foundation/Registry.h"

#include <QFile>

#include <stdexcept>

namespace {

// Together these two settings make the module create its WaageBigBag component and run it in test
// mode; with mode 1 the pointer is null.
const ModulTest::Setting kBigBagMode{"Main", "Mode", "3"};
const ModulTest::Setting kWithoutLine{"BigBag", "TestOhneAnlage", "1"};

TEST_F(ModulTest, WeighingModeMakesNoBigBagComponentAndLoadsTheUsers) {
    TKalvioModul& modul = MakeModul({{"Main", "Mode", "1"}});
    EXPECT_EQ(&TKalvioModul::GetInstance(), &modul);
    EXPECT_EQ(modul.WaageBigBag(), nullptr);
    EXPECT_FALSE(modul.Initializing());
    // 0 is the id while nobody is logged in, and a log-in answered with 0 is refused further down.
    EXPECT_EQ(modul.UserId(), 0);
    EXPECT_EQ(modul.BigBagModus(), TvykBigBagModus::bbmWiegung);
    EXPECT_TRUE(modul.vykRegistry().HauptKey().endsWith(QStringLiteral("vykKalvio\\")));
    // A start with nothing to log leaves no trace on disk either: the log folder is not there yet.
    EXPECT_TRUE(modul.LogFileLines().isEmpty());
    EXPECT_FALSE(QDir(m_dir.filePath(QStringLiteral("log"))).exists());

    ASSERT_TRUE(modul.memUsers().Active());
    EXPECT_GE(modul.memUsers().RecordCount(), 3);
    EXPECT_GE(modul.memUsers().FindField(QStringLiteral("mu_idnr")), 0);
    const QJsonArray users = m_sim.Requests(QStringLiteral("GetvykUserList"));
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(vykRequestParamNames(users[0]), QStringList({"AppName", "UserGroup"}));
    EXPECT_EQ(vykRequestParam(users[0], "AppName"), "ZERIRA");
    EXPECT_TRUE(users[0][QStringLiteral("token_valid")].toBool());
}

TEST_F(ModulTest, OneModulePerProcessAndItsHookGoesWithIt) {
    MakeModul();
    int errors = 0;
    m_modul->OnNewAppServerError = [&errors](const TvykAppServerErrorMessage&) { ++errors; };
    TKalvioModulEnvironment second;
    second.ConfigFileName = ConfigFile();
    second.ProgramFolder = m_dir.path();
    // The constructor must refuse without disturbing the registered instance; the first module and
    // its error handler still work afterwards.
    EXPECT_THROW(TKalvioModul{second}, std::logic_error);
    EXPECT_TRUE(TKalvioModul::InstanceExists());

    // Called on the class, not on the module: the error reaches m_modul through a hook shared by
    // the whole process, so the hook has to go when the module does.
    TvykAppServerFunctions::DoAppServerError("E1", "text", QString());
    EXPECT_EQ(errors, 1);
    m_modul.reset();
    EXPECT_FALSE(TKalvioModul::InstanceExists());
    EXPECT_THROW(TKalvioModul::GetInstance(), std::logic_error);
    // The command layer's error event no longer reaches the freed module.
    TvykAppServerFunctions::DoAppServerError("E2", "text", QString());
    EXPECT_EQ(errors, 1);
}

TEST_F(ModulTest, FailedUserListLeavesNoUsers) {
    // Staged before MakeModul, because building the module sends the command. A failure there does
    // not stop the start.
    m_sim.AddFault({{"command", "GetvykUserList"}, {"kind", "http"}, {"status", 500}});
    TKalvioModul& modul = MakeModul();
    EXPECT_EQ(modul.memUsers().Active() ? modul.memUsers().RecordCount() : 0, 0);
}

TEST_F(ModulTest, BigBagTestModeMirrorsTheStoredPlacesAndLogsThem) {
    // The notes have to be on disk before the module is made, since it reads them at start-up;
    // UpdateFile writes them out. Place 2, for example, gets R102, 1000003 and 12.
    MemIniFile notes(NotesFile());
    for (int platz = 0; platz < kPlcPlaceCount; ++platz) {
        const QString section = QStringLiteral("Lagerort_%1").arg(platz);
        notes.WriteString(section, "ArtikelNr", QStringLiteral("R10%1").arg(platz));
        notes.WriteInteger(section, "LzrIdnr", 1000001 + platz);
        notes.WriteInteger(section, "LbsIdnr", 10 + platz);
    }
    notes.WriteInteger("Allgemein", "LastPakIdNr", 5001);
    notes.WriteInteger("Allgemein", "LastPapdIdNr", 77);
    ASSERT_TRUE(notes.UpdateFile());

    TKalvioModul& modul = MakeModul({kBigBagMode, kWithoutLine});
    ASSERT_NE(modul.WaageBigBag(), nullptr);
    EXPECT_TRUE(modul.WaageBigBag()->TestModus());
    EXPECT_TRUE(modul.WaageBigBag()->Active());
    EXPECT_EQ(modul.LastPakIdNr(), 5001);
    EXPECT_EQ(modul.LastPapdIdNr(), 77);
    for (int platz = 0; platz < kPlcPlaceCount; ++platz) {
        const auto& mirror = modul.WaageBigBag()->SSDB_PLS_SND().Lagerort(platz);
        EXPECT_EQ(mirror.Mirror_ArtikelNr(), QStringLiteral("R10%1").arg(platz));
        // Mirror_Chargencode is the stored LzrIdnr as text, 1000004 for place 3.
        EXPECT_EQ(mirror.Mirror_Chargencode(), QString::number(1000001 + platz));
    }
    const QStringList expected{
        "09:30:05 Create Merkinfo Platz 0 Lbs: 10", "09:30:05 Create Merkinfo Platz 1 Lbs: 11",
        "09:30:05 Create Merkinfo Platz 2 Lbs: 12", "09:30:05 Create Merkinfo Platz 3 Lbs: 13"};
    // Exact times can be compared because the clock stands still in these tests. The lines kept in
    // memory and those in the day's file have to agree.
    EXPECT_EQ(modul.LogFileLines(), expected);
    EXPECT_EQ(FileLines(LogFile("2026-03-14")), expected);

    // The component and the module write through one in-memory file: a place
    // changed in the component survives the module's own write of the notes.
    modul.WaageBigBag()->DoLagerortClear(2);
    EXPECT_EQ(FileLines(LogFile("2026-03-14")).last(), "09:30:05 DoLagerortClear 2");
    modul.SetLastPakIdNr(5002);
    ASSERT_TRUE(modul.SetLastPapdIdNr(78).Success);
    m_modul.reset();  // writes every place once more
    // Read from disk after the module is gone, so that its last write is included; the reference
    // modul is dangling from here on.
    const MemIniFile saved(NotesFile());
    EXPECT_EQ(saved.ReadInteger("Allgemein", "LastPakIdNr", 0), 5002);
    EXPECT_EQ(saved.ReadInteger("Allgemein", "LastPapdIdNr", 0), 78);
    // The default x would come back for a missing key, so the empty text shows that the cleared
    // place was written as such.
    EXPECT_EQ(saved.ReadString("Lagerort_2", "ArtikelNr", "x"), "");
    EXPECT_EQ(saved.ReadInteger("Lagerort_3", "LzrIdnr", 0), 1000004);
}

TEST_F(ModulTest, LogInKeepsTheUserIdAndSendsWhatTheServerChecks) {
    TKalvioModul& modul = MakeModul();
    ASSERT_TRUE(modul.IsUserOk("meister", "waage123"));
    const int userId = modul.UserId();
    EXPECT_GT(userId, 0);

    const QJsonArray logins = m_sim.Requests(QStringLiteral("LoginAppServer"));
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(vykRequestParamNames(logins[0]), QStringList({"User", "Password", "AppName"}));
    EXPECT_EQ(vykRequestParam(logins[0], "AppName"), "zerIRA");
    EXPECT_EQ(vykRequestParam(logins[0], "Password"), "***");
    const QJsonObject claims = logins[0][QStringLiteral("claims")].toObject();
    // Before a log-in the token names no user: the id is -1 and the Mandant empty. After it, Ping
    // carries the real values.
    EXPECT_EQ(claims["vykUserID"].toInt(), -1);
    EXPECT_EQ(claims["vykMandant"].toString(), "");
    EXPECT_EQ(claims["vykAppName"].toString(), "ZERIRA");

    // A refused log-in keeps the former user and is handed on as a server error.
    std::vector<TvykAppServerErrorMessage> errors;
    modul.OnNewAppServerError = [&errors](const TvykAppServerErrorMessage& message) {
        errors.push_back(message);
    };
    EXPECT_FALSE(modul.IsUserOk("meister", "falsch"));
    EXPECT_EQ(modul.UserId(), userId);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ErrorCode, "L01");
}

TEST_F(ModulTest, LogInAnsweredWithoutAValidUserIdIsRefused) {
    TKalvioModul& modul = MakeModul();
    // The log-in itself goes through; the simulator only swaps the UserId in the answer. Null,
    // empty text, letters and 0 are each refused and leave UserId at 0.
    for (const QJsonValue& userId : {QJsonValue(QJsonValue::Null), QJsonValue("")}) {
        m_sim.AddFault({{"command", "LoginAppServer"},
                        {"kind", "params"},
                        {"values", QJsonObject{{"UserId", userId}}}});
        EXPECT_FALSE(modul.IsUserOk("demo", "demo"));
        EXPECT_EQ(modul.UserId(), 0);
    }
    for (const char* userId : {"abc", "0"}) {
        m_sim.AddFault({{"command", "LoginAppServer"},
                        {"kind", "params"},
                        {"values", QJsonObject{{"UserId", userId}}}});
        EXPECT_FALSE(modul.IsUserOk("demo", "demo")) << userId;
        EXPECT_EQ(modul.UserId(), 0) << userId;
    }
}

// Users with a negative id (who may enter weights by hand) log in like any other.
TEST_F(ModulTest, AUserWithANegativeIdLogsIn) {
    ASSERT_TRUE(m_sim.Seed(HandEntryUser()));
    TKalvioModul& modul = MakeModul();
    ASSERT_TRUE(modul.IsUserOk("hand", "hand")) << modul.LoginFehler().toStdString();
    // Together with the refusal of 0 this means that an id has to be a number other than 0, not a
    // positive one.
    EXPECT_EQ(modul.UserId(), -2);
    EXPECT_TRUE(modul.AppServerConnectionTest());  // its token is a user token
}

// The operator learns why a log-in failed; a configuration that makes every log-in
// fail is known before the first try and sends nothing.
TEST_F(ModulTest, LogInFailuresSayWhy) {
    struct Case {
        const char* name;
        std::vector<Setting> settings;
        QJsonObject fault;
        const char* password;
        const char* message;
    };
    // Port 1 stands for an address where nobody listens. The case without a token key has to stay
    // last, because the checks after the loop look at its module and its requests.
    const Case cases[] = {
        {"refused", {}, {}, "falsch", "Benutzer oder Passwort falsch"},
        {"unreachable",
         {{"Main", "Server", "http://127.0.0.1:1"}},
         {},
         "demo",
         "Anmeldung nicht möglich: Keine Verbindung zum Server"},
        {"HTTP 500",
         {},
         {{"command", "LoginAppServer"}, {"kind", "http"}, {"status", 500}},
         "demo",
         "Anmeldung nicht möglich: Serverfehler (HTTP 500 Internal Server Error)"},
        {"untrusted certificate",
         {{"Main", "Server", m_sim.HttpsUrl()}},
         {},
         "demo",
         "Anmeldung nicht möglich: Zertifikat des Servers nicht vertrauenswürdig"},
        {"no token key", {{"Token", "SigningKey", ""}}, {}, "demo", "In der Einstellungsdatei"},
    };
    for (const Case& c : cases) {
        // The old module has to go before the next is built, as a second one would throw; Reset
        // empties the request record for the new case.
        m_modul.reset();
        m_sim.Reset();
        TKalvioModul& modul = MakeModul(c.settings);
        if (!c.fault.isEmpty()) {
            m_sim.AddFault(c.fault);
        }
        EXPECT_FALSE(modul.IsUserOk("demo", c.password)) << c.name;
        EXPECT_TRUE(modul.LoginFehler().startsWith(QString::fromUtf8(c.message)))
            << c.name << ": " << modul.LoginFehler().toStdString();
    }
    EXPECT_TRUE(m_sim.Requests("LoginAppServer").isEmpty()) << "no log-in without a token key";
    EXPECT_FALSE(m_modul->StartFehler().isEmpty());

    // A missing or empty ini file is known at start-up.
    m_modul.reset();
    {
        // Set up by hand so that the path can point at a file that does not exist; the inner block
        // frees this module at its end.
        TKalvioModulEnvironment environment;
        environment.ConfigFileName = m_dir.filePath(QStringLiteral("nirgends.ini"));
        environment.ProgramFolder = m_dir.path();
        TKalvioModul modul(environment);
        EXPECT_TRUE(modul.StartFehler().endsWith(QStringLiteral("nirgends.ini fehlt.")));
        EXPECT_FALSE(modul.IsUserOk("demo", "demo"));
        EXPECT_EQ(modul.LoginFehler(), modul.StartFehler());
    }
    const QString missing = m_dir.filePath(QStringLiteral("fehlt.ini"));
    EXPECT_TRUE(TKalvioModul::EinstellungsFehler(missing).endsWith(QStringLiteral("fehlt.")));
    QFile empty(m_dir.filePath(QStringLiteral("leer.ini")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // A file of zero bytes is reported as leer and a missing one as fehlt, while a usable file
    // gives an empty result.
    EXPECT_TRUE(
        TKalvioModul::EinstellungsFehler(empty.fileName()).endsWith(QStringLiteral("leer.")));
    EXPECT_TRUE(TKalvioModul::EinstellungsFehler(WriteConfig()).isEmpty());
}

TEST_F(ModulTest, ConnectionTestPingsWithTheUsersToken) {
    TKalvioModul& modul = MakeModul();
    ASSERT_TRUE(modul.IsUserOk("demo", "demo"));
    EXPECT_TRUE(modul.AppServerConnectionTest());
    const QJsonArray pings = m_sim.Requests(QStringLiteral("Ping"));
    ASSERT_EQ(pings.size(), 1);
    EXPECT_EQ(vykRequestParamNames(pings[0]), QStringList({"test"}));
    EXPECT_EQ(vykRequestParam(pings[0], "test"), "testvalue");
    const QJsonObject claims = pings[0][QStringLiteral("claims")].toObject();
    EXPECT_EQ(claims["vykUserID"].toInt(), modul.UserId());
    EXPECT_EQ(claims["vykMandant"].toString(), modul.Config().Mandant);
    EXPECT_EQ(claims["vykAppName"].toString(), "ZERIRA");

    // Two ways to fail: the HTTP request itself, and an answer that arrives but carries an error.
    // The test reports false for both.
    m_sim.AddFault({{"command", "Ping"}, {"kind", "http"}, {"status", 500}});
    EXPECT_FALSE(modul.AppServerConnectionTest());
    m_sim.AddFault({{"command", "Ping"}, {"kind", "error"}, {"code", "E77"}, {"text", "kaputt"}});
    EXPECT_FALSE(modul.AppServerConnectionTest());
}

TEST_F(ModulTest, NoServerAddressFailsEveryCommand) {
    TKalvioModul& modul = MakeModul({{"Main", "Server", ""}});
    // Drops whatever start-up has sent, so that the empty record covers just the three calls
    // below.
    m_sim.Reset();
    EXPECT_FALSE(modul.IsUserOk("demo", "demo"));
    EXPECT_FALSE(modul.AppServerConnectionTest());
    EXPECT_FALSE(modul.LoadUsers());
    EXPECT_TRUE(m_sim.Requests().isEmpty());
}

TEST_F(ModulTest, ScaleEventsAskTheScaleViewWhenItListens) {
    TKalvioModul& modul = MakeModul();
    // Without a handler the answer is yes, so a missing scale view blocks nothing. With one, its
    // result is handed on unchanged, text included.
    EXPECT_TRUE(modul.CanGoToWaageView().Success);
    modul.StartWaage();  // nobody listens: nothing happens

    int starts = 0;
    modul.OnStartWaage = [&starts] { ++starts; };
    modul.OnCanGoToWaageView = [] {
        return TvykFunctionResult::Failed(QStringLiteral("Taragewicht von 0,020 unterschritten"));
    };
    modul.StartWaage();
    EXPECT_EQ(starts, 1);
    const TvykFunctionResult answer = modul.CanGoToWaageView();
    EXPECT_FALSE(answer.Success);
    EXPECT_EQ(answer.Info, "Taragewicht von 0,020 unterschritten");
}

TEST(LbsRestriction, JoinsTheConfiguredStores) {
    struct Case {
        int a, b, c;
        TViewModus mode;
        QString expected;
    };
    // A store takes part when its id is above 0, and the parts are joined by OR: 1, 0, 3 gives two
    // terms and -1, 2, 0 only one. In big bag mode the result is empty even with all three set.
    const Case cases[] = {
        {0, 5, 0, TViewModus::vmBWiegung, "lp_lo_idnr = 5"},
        {0, 0, 0, TViewModus::vmBWiegung, ""},
        {1, 0, 3, TViewModus::vmCWiegung, "lp_lo_idnr = 1 OR lp_lo_idnr = 3"},
        {1, 2, 3, TViewModus::vmKontolle, "lp_lo_idnr = 1 OR lp_lo_idnr = 2 OR lp_lo_idnr = 3"},
        {1, 2, 3, TViewModus::vmBigBagWiegung, ""},
        {-1, 2, 0, TViewModus::vmBWiegung, "lp_lo_idnr = 2"},  // no store has a negative id
    };
    for (const Case& c : cases) {
        // The file need not exist; the store ids and the mode are set by hand afterwards.
        TConfig config(QStringLiteral("/nonexistent/terminal.ini"));
        config.LoIdNrA = c.a;
        config.LoIdNrB = c.b;
        config.LoIdNrC = c.c;
        config.SetViewModus(c.mode);
        EXPECT_EQ(TKalvioModul::LbsRestriction(config), c.expected) << c.a << c.b << c.c;
    }
}

}  // namespace
