/*
 * Runs the command functions against a simulated application server and checks both ends: the
 * result the caller gets and the requests the simulator recorded. The tests take their parameters
 * from fixture helpers, may queue a fault that shapes the next answer to a named command, send,
 * and then look at result flags, tables and collected error events. Settings and the error handler
 * belong to static functions, so the fixture installs them before a test and takes the handler
 * away after it.
 */
#include "appserver/AppServerAuth.h"
#include "appserver/AppServerFunctions.h"
#include "platform/inifile/MemIniFile.h"
#include "platform/memtable/MemTable.h"
#include "support/AppServerSim.h"
#include "support/TcpPorts.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonObject>
#include <QProcess>

namespace {

class CommandLayerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sim.Available()) << "the stand-in application server is not running";
        // Empties the request record, because the tests count requests and index them from 0.
        m_sim.Reset();
        TvykAppServerFunctions::Initialize();
        // The settings come from the simulator's own ini file, so tokens signed here can be
        // verified there. The copy is kept because the token test needs the signing key itself.
        m_tokenSettings = TvykTokenSettings::FromIni(MemIniFile(m_sim.IniFile()));
        TvykAppServerAuth::SetSettings(m_tokenSettings);
        TvykAppServerFunctions::SetSettings({});
        TvykAppServerFunctions::SetOnAppServerError(
            [this](const TvykAppServerErrorMessage& message) { m_errors.push_back(message); });
    }
    // The handler captures this fixture, which is destroyed after the test; leaving it installed
    // would let a later error call into a dead object.
    void TearDown() override { TvykAppServerFunctions::SetOnAppServerError({}); }

    TvykAppServerCmdParams UserList() const {
        TvykAppServerCmdParams params;
        params.Init();  // the internal token, made afresh for every request
        params.Host = m_sim.HttpUrl();
        params.Cmd = "GetvykUserList";
        params.ParamList.Add("AppName", QStringLiteral("ZERIRA"));
        params.ParamList.Add("UserGroup", QString());
        return params;
    }

    // A command that changes data: position 50012 of order 5001 locked.
    TvykAppServerCmdParams Lock(const QString& host) const {
        TvykAppServerCmdParams lock;
        lock.InitVykUserMode();
        lock.Host = host;
        // In user mode the caller supplies the token. UserList sets none, since there it is made
        // when the request is sent.
        lock.Token = TvykAppServerAuth::MakeVykUserToken(1, "M01", "ZERIRA").Token;
        lock.Cmd = "DormakPaPosLockUnlock";
        lock.ParamList.Add("PakIdNr", std::int32_t{5001});
        lock.ParamList.Add("PapIdNr", std::int32_t{50012});
        lock.ParamList.Add("WaagenName", QStringLiteral("B"));
        lock.ParamList.Add("Sperre", true);
        return lock;
    }

    TvykAppServerCmdParams Login(const QString& host, const QString& password) const {
        TvykAppServerCmdParams params;
        params.InitVykUserMode();
        params.Host = host;
        // Nobody is logged in yet, so the token is made with user id -1 and an empty name, where
        // Lock gives user 1 and "M01".
        params.Token = TvykAppServerAuth::MakeVykUserToken(-1, QString(), "ZERIRA").Token;
        params.Cmd = "LoginAppServer";
        params.ParamList.Add("User", QStringLiteral("demo"));
        params.ParamList.Add("Password", password);
        params.ParamList.Add("AppName", QStringLiteral("ZERIRA"));
        return params;
    }

    AppServerSim m_sim;
    TvykTokenSettings m_tokenSettings;
    // Error events in order of arrival, added by the handler from SetUp. GoogleTest builds a new
    // fixture for each test, so the size counts the events of that test alone.
    std::vector<TvykAppServerErrorMessage> m_errors;
};

TEST_F(CommandLayerTest, PlainCommandReadsItsContentParameters) {
    const TvykAppServerCmdResult result =
        TvykAppServerFunctions::vykAppServerCMD(Login(m_sim.HttpUrl(), "demo"));
    ASSERT_TRUE(result.FSuccess) << result.ErrorCodeText().toStdString();
    EXPECT_GT(result.FContentParamList.ValueAsInteger("UserId", 0), 0);
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(CommandLayerTest, AServerErrorReachesTheResultAndTheErrorEvent) {
    const TvykAppServerCmdResult result =
        TvykAppServerFunctions::vykAppServerCMD(Login(m_sim.HttpUrl(), "wrong"));
    EXPECT_FALSE(result.FSuccess);
    EXPECT_EQ(result.FErrorCode, "L01");
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0].ErrorCode, "L01");
    EXPECT_EQ(m_errors[0].ErrorText, result.FErrorText);
}

TEST_F(CommandLayerTest, DatasetCommandFillsAClosedTableAndAsksForFieldDefinitions) {
    TvykMemTable users;
    const TvykAppServerCmdResult result =
        TvykAppServerFunctions::vykAppServerCMDToDataSet(UserList(), &users);
    ASSERT_TRUE(result.FSuccess) << result.ErrorCodeText().toStdString();
    EXPECT_TRUE(users.Active());
    EXPECT_GE(users.RecordCount(), 3);
    // Filling leaves the cursor on the first record, counted from 1, so a caller can read at once.
    EXPECT_EQ(users.RecNo(), 1);
    const QJsonArray requests = m_sim.Requests("GetvykUserList");
    ASSERT_EQ(requests.size(), 1);
    // UserList sets no options, so the dataset function itself added this one on finding the
    // target closed.
    EXPECT_EQ(requests[0].toObject()["options"].toArray().first().toString(), "coIncludeFieldDef");

    // An open target asks for nothing.
    TvykAppServerFunctions::vykAppServerCMDToDataSet(UserList(), &users);
    EXPECT_TRUE(m_sim.Requests("GetvykUserList")[1].toObject()["options"].toArray().isEmpty());
}

// An XML answer stays bytes and is parsed once: values, status and datasets are
// read from that one document, also behind a byte-order mark.
TEST_F(CommandLayerTest, AnXmlAnswerIsReadFromTheOneDocumentParsedFromItsBytes) {
    m_sim.AddFault({{"command", "GetvykUserList"}, {"kind", "bom"}});
    TvykMemTable users;
    const TvykAppServerCmdResult result =
        TvykAppServerFunctions::vykAppServerCMDToDataSet(UserList(), &users);
    ASSERT_TRUE(result.FSuccess) << result.ErrorCodeText().toStdString();
    // The result keeps the parsed document, and the envelope below is saved from it.
    ASSERT_NE(result.FXml, nullptr);
    EXPECT_GE(users.RecordCount(), 3);
    pugi::xml_document envelope;
    ASSERT_TRUE(result.SaveToXML(&envelope));
    EXPECT_TRUE(envelope.child("vykDaten").child("Result").child("DataObject"));
    // The text form is still to be had from a result that holds a document.
    EXPECT_TRUE(result.Data().contains("<vykDaten>"));

    const TvykAppServerCmdResult login =
        TvykAppServerFunctions::vykAppServerCMD(Login(m_sim.HttpUrl(), "demo"));
    ASSERT_NE(login.FXml, nullptr);
    EXPECT_GT(login.FContentParamList.ValueAsInteger("UserId", 0), 0);
}

TEST_F(CommandLayerTest, EveryRequestCarriesItsOwnToken) {
    TvykMemTable users;
    TvykAppServerFunctions::vykAppServerCMDToDataSet(UserList(), &users);
    TvykAppServerFunctions::vykAppServerCMDToDataSet(UserList(), &users);
    const QJsonArray requests = m_sim.Requests("GetvykUserList");
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].toObject()["token_valid"].toBool());
    // Two sends must build two tokens; equal vykKey claims would mean that the first token was
    // used again.
    EXPECT_NE(requests[0].toObject()["claims"].toObject()["vykKey"].toString(),
              requests[1].toObject()["claims"].toObject()["vykKey"].toString());
}

TEST_F(CommandLayerTest, AJsonAnswerServesPlainCommandsButNotDatasetReads) {
    m_sim.AddFault({{"command", "LoginAppServer"}, {"kind", "json"}});
    const TvykAppServerCmdResult plain =
        TvykAppServerFunctions::vykAppServerCMD(Login(m_sim.HttpUrl(), "demo"));
    EXPECT_TRUE(plain.FSuccess) << plain.ErrorCodeText().toStdString();
    EXPECT_GT(plain.FContentParamList.ValueAsInteger("UserId", 0), 0);

    // The same kind of answer that served the login fails here, because datasets are read from XML
    // only. The command itself went through, so the failure carries the reading code DS1.
    m_sim.AddFault({{"command", "GetvykUserList"}, {"kind", "json"}});
    TvykMemTable users;
    const TvykAppServerCmdResult dataset =
        TvykAppServerFunctions::vykAppServerCMDToDataSet(UserList(), &users);
    EXPECT_FALSE(dataset.FSuccess);
    EXPECT_EQ(dataset.FErrorCode, "DS1");
    EXPECT_EQ(dataset.FErrorText, "Invalid XML");
    EXPECT_TRUE(m_errors.empty());  // reading failures are not command failures
}

TEST_F(CommandLayerTest, AMalformedDatasetLeavesTheTargetAsItWas) {
    TvykMemTable users;
    ASSERT_TRUE(TvykAppServerFunctions::vykAppServerCMDToDataSet(UserList(), &users).FSuccess);
    // The table is open and filled at this point, so a reader that emptied it before checking the
    // answer would show up as a different count.
    const int rows = users.RecordCount();
    m_sim.AddFault({{"command", "GetvykUserList"},
                    {"kind", "malformed_dataset"},
                    {"variant", "no_dataobject"}});
    const TvykAppServerCmdResult result =
        TvykAppServerFunctions::vykAppServerCMDToDataSet(UserList(), &users);
    EXPECT_FALSE(result.FSuccess);
    EXPECT_EQ(result.FErrorCode, "DS1");
    // Here the text repeats its code before a bar, unlike the bare "Invalid XML" for a JSON
    // answer, so code that shows or compares the text has to expect both forms.
    EXPECT_TRUE(result.FErrorText.startsWith("DS1|")) << result.FErrorText.toStdString();
    EXPECT_EQ(users.RecordCount(), rows);
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(CommandLayerTest, ControlCharactersAreRefusedBeforeSending) {
    // The literal is split because a hex escape takes in every hex digit after it: joined, \x1db
    // would be one character instead of 0x1D followed by b.
    TvykAppServerCmdParams params = Login(m_sim.HttpUrl(), QStringLiteral("a\x1d"
                                                                          "b"));
    const TvykAppServerCmdResult result = TvykAppServerFunctions::vykAppServerCMD(params);
    EXPECT_FALSE(result.FSuccess);
    // XML 1.0 cannot carry U+001D, so the refusal comes from building the command, and the empty
    // request record below confirms that nothing went out.
    EXPECT_EQ(result.FErrorCode, "C06");
    EXPECT_TRUE(m_sim.Requests("LoginAppServer").isEmpty());
}

TEST_F(CommandLayerTest, APasswordIsNeverSentInClearToAnotherHost) {
    // A name that merely begins like a loopback address is another host.
    for (const char* host : {"http://appserver.invalid:8001", "http://127.attacker.invalid:8001"}) {
        // The same login over plain http succeeds against the simulator, so the refusal depends on
        // the host and not on the scheme alone.
        const TvykAppServerCmdResult result =
            TvykAppServerFunctions::vykAppServerCMD(Login(host, "demo"));
        EXPECT_FALSE(result.FSuccess) << host;
        EXPECT_EQ(result.FErrorCode, "E04") << host;
    }
    // A refusal before sending still raises the error event, one for each host, while failures in
    // reading a dataset raise none.
    EXPECT_EQ(m_errors.size(), 2u);
}

// Refused before it was sent, an asynchronous command is as surely not carried out
// as a synchronous one.
TEST_F(CommandLayerTest, AnAsynchronousCommandRefusedBeforeSendingIsNotCarriedOut) {
    // The optional stays empty until the handler has run, which makes it the condition to wait for
    // as well as the place for the result.
    std::optional<TvykAppServerCmdResult> received;
    TvykAppServerFunctions::vykAppServerCmdAsync(
        Login("http://appserver.invalid:8001", "demo"),
        [&](const TvykAppServerCmdResult& result) { received = result; }, true);
    ASSERT_TRUE(vykWaitFor([&] { return received.has_value(); }));
    EXPECT_EQ(received->FErrorCode, "E04");
    EXPECT_TRUE(received->FNotCarriedOut);
}

// A failed command tells apart: never sent (no connection came about), refused
// by the server, and sent but its answer lost. Only the first may be sent again
// at once; only the second is the server's refusal.
TEST_F(CommandLayerTest, AFailedCommandTellsNotSentRefusedAndAnswerLostApart) {
    // Takes connections and never answers: the TLS handshake cannot end, a plain
    // request stays unanswered.
    const SilentPort silent;
    ASSERT_NE(silent.Port(), 0);
    const QString silentHost = QStringLiteral("127.0.0.1:%1").arg(silent.Port());
    // The outcome maps to two flags: NotSent sets FNotSent, Refused sets FNotCarriedOut, and
    // AnswerLost sets neither. With both flags false the caller must assume that the change may
    // have been stored.
    enum class Outcome { NotSent, Refused, AnswerLost };
    struct Case {
        const char* name;
        QString host;
        QJsonObject fault;
        Outcome outcome;
    };
    const QJsonObject lockCommand{{"command", "DormakPaPosLockUnlock"}};
    // Works on its own copy of the fields and adds the command name, so that a fault in the table
    // strikes the lock command.
    auto fault = [&lockCommand](QJsonObject fields) {
        fields.insert("command", lockCommand["command"]);
        return fields;
    };
    for (const Case& c : {
             // Nothing listens on port 1 of this machine.
             Case{"connection refused", "http://127.0.0.1:1", {}, Outcome::NotSent},
             Case{"name not resolved", "http://appserver.invalid", {}, Outcome::NotSent},
             Case{"certificate not trusted", m_sim.HttpsUrl(), {}, Outcome::NotSent},
             Case{"TLS handshake timed out", "https://" + silentHost, {}, Outcome::NotSent},
             Case{"server error answer", m_sim.HttpUrl(),
                  fault({{"kind", "error"}, {"code", "W09"}, {"text", "nein"}}), Outcome::Refused},
             Case{"connection closed after receipt", m_sim.HttpUrl(), fault({{"kind", "drop"}}),
                  Outcome::AnswerLost},
             Case{"timed out after sending", m_sim.HttpUrl(),
                  fault({{"kind", "hang"}, {"seconds", 3}}), Outcome::AnswerLost},
             Case{"plain request unanswered", "http://" + silentHost, {}, Outcome::AnswerLost},
         }) {
        // Drops the requests of the case before, so that the check for an empty record speaks for
        // this case alone.
        m_sim.Reset();
        if (!c.fault.isEmpty()) {
            m_sim.AddFault(c.fault);
        }
        TvykAppServerCmdParams lock = Lock(c.host);
        // The limit has to run out before the simulator's hang of 3 seconds does; a longer one
        // would let the answer in and the case would no longer be a lost answer. The cases on the
        // silent port end by this limit too.
        lock.Timeout = 1000;
        const TvykAppServerCmdResult result = TvykAppServerFunctions::vykAppServerCMD(lock);
        EXPECT_FALSE(result.FSuccess) << c.name;
        EXPECT_EQ(result.FNotSent, c.outcome == Outcome::NotSent) << c.name;
        EXPECT_EQ(result.FNotCarriedOut, c.outcome == Outcome::Refused) << c.name;
        // This check matters most for the untrusted certificate, whose host is the simulator
        // itself. The other unsent cases aim at addresses where the simulator would record nothing
        // anyway.
        if (c.outcome == Outcome::NotSent) {
            EXPECT_TRUE(m_sim.Requests("DormakPaPosLockUnlock").isEmpty()) << c.name;
        }
    }

    // The same for a command with a completion handler.
    std::optional<TvykAppServerCmdResult> received;
    TvykAppServerFunctions::vykAppServerCmdAsync(
        Lock(QStringLiteral("http://127.0.0.1:1")),
        [&](const TvykAppServerCmdResult& result) { received = result; }, true);
    ASSERT_TRUE(vykWaitFor([&] { return received.has_value(); }));
    EXPECT_TRUE(received->FNotSent);
    // A failed connection sets FNotSent and leaves FNotCarriedOut false, whereas the E04 refusal
    // sets FNotCarriedOut. Code that asks whether nothing was done has to look at both flags.
    EXPECT_FALSE(received->FNotCarriedOut);
}

// The HTTP library repeats a request whose reused connection closes without an
// answer; a command that changes data must reach the server only once.
TEST_F(CommandLayerTest, AChangingCommandWhoseAnswerIsLostIsSentOnce) {
    const TvykAppServerCmdParams lock = Lock(m_sim.HttpUrl());
    // This read comes first because a repeat needs a reused connection. Over a new one the library
    // would have no reason to repeat, and the count below would prove nothing.
    ASSERT_TRUE(TvykAppServerFunctions::vykAppServerCMD(UserList()).FSuccess);  // a live connection
    m_sim.AddFault({{"command", "DormakPaPosLockUnlock"}, {"kind", "cut"}});
    const TvykAppServerCmdResult result = TvykAppServerFunctions::vykAppServerCMD(lock);
    EXPECT_FALSE(result.FSuccess);
    EXPECT_FALSE(result.FNotCarriedOut);  // stored, as far as the terminal can know
    // The simulator records a request even when it cuts the connection, so a silent repeat by the
    // library would show as 2.
    EXPECT_EQ(m_sim.Requests("DormakPaPosLockUnlock").size(), 1);
    // Reading commands keep their connection.
    EXPECT_TRUE(TvykAppServerFunctions::IsRepeatableCommand("GetPaPosListe_Dormak"));
    // The decision rests on the command name alone. A command that changes data has to come out
    // false, or a lost answer could lead to it being carried out twice.
    EXPECT_FALSE(TvykAppServerFunctions::IsRepeatableCommand("DormakSavePpsPosDetail"));
}

// A damaged answer is refused, never read with replacement characters; the server's
// own refusal is told apart from every answer that leaves the outcome open.
TEST_F(CommandLayerTest, AnAnswerThatIsNoUtf8IsAnInvalidAnswer) {
    m_sim.AddFault({{"command", "LoginAppServer"}, {"kind", "bad_utf8"}});
    const TvykAppServerCmdResult garbled =
        TvykAppServerFunctions::vykAppServerCMD(Login(m_sim.HttpUrl(), "demo"));
    EXPECT_FALSE(garbled.FSuccess);
    EXPECT_EQ(garbled.ErrorCodeText(), "C02 - Invalid XML");
    // The server did answer and may have acted, so a garbled answer does not count as a refusal.
    EXPECT_FALSE(garbled.FNotCarriedOut);
    ASSERT_EQ(m_sim.Requests("LoginAppServer").size(), 1);

    // The fault was used up by the first login, so this one meets the normal server and gets its
    // real refusal, L01.
    const TvykAppServerCmdResult refused =
        TvykAppServerFunctions::vykAppServerCMD(Login(m_sim.HttpUrl(), "falsch"));
    EXPECT_EQ(refused.FErrorCode, "L01");
    EXPECT_TRUE(refused.FNotCarriedOut);
    // A 502 can come from a gateway after the server has done the work, so it leaves the outcome
    // open, in contrast to the L01 above.
    m_sim.AddFault({{"command", "LoginAppServer"}, {"kind", "http"}, {"status", 502}});
    EXPECT_FALSE(
        TvykAppServerFunctions::vykAppServerCMD(Login(m_sim.HttpUrl(), "demo")).FNotCarriedOut);
}

TEST_F(CommandLayerTest, AsynchronousDatasetCommandHandsOverTemporaryTables) {
    TvykMemTable target;
    std::optional<TvykAppServerCmdResult> received;
    // Stays -1 if the handler gets no list, a list of any size but one, or the caller's own table,
    // so the single check on rows below covers all of these.
    int rows = -1;
    TvykAppServerFunctions::vykAppServerCmdToDataSetAsync(
        UserList(), &target,
        [&](const TvykAppServerCmdResult& result, const QList<TvykDatasetNodeItem>* nodes) {
            received = result;
            if (nodes != nullptr && nodes->size() == 1 && nodes->first().Dataset != &target) {
                rows = nodes->first().Dataset->RecordCount();
            }
        },
        true);
    ASSERT_TRUE(vykWaitFor([&] { return received.has_value(); }));
    EXPECT_TRUE(received->FSuccess) << received->ErrorCodeText().toStdString();
    EXPECT_GE(rows, 3);
    EXPECT_FALSE(target.Active());  // the caller's table is never filled on this road
    EXPECT_TRUE(m_errors.empty());

    // A failed command hands over no list and reaches no error event.
    m_sim.AddFault(
        {{"command", "GetvykUserList"}, {"kind", "error"}, {"code", "X1"}, {"text", "kaputt"}});
    received.reset();
    // Starts as true so that only a handler that really received a null list can make it false.
    bool listGiven = true;
    TvykAppServerFunctions::vykAppServerCmdToDataSetAsync(
        UserList(), &target,
        [&](const TvykAppServerCmdResult& result, const QList<TvykDatasetNodeItem>* nodes) {
            received = result;
            listGiven = nodes != nullptr;
        },
        true);
    ASSERT_TRUE(vykWaitFor([&] { return received.has_value(); }));
    EXPECT_EQ(received->FErrorCode, "X1");
    EXPECT_FALSE(listGiven);
    // A server error raises the event for a synchronous plain command, as L01 does above. On this
    // road the handler alone reports it, so a caller who ignores the result learns nothing of the
    // failure.
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(CommandLayerTest, UnknownCommandTypesAreNotSent) {
    TvykAppServerCmdParams params = UserList();
    params.CmdType = TvykASCmdType::ctRestXml;
    // One unsupported type gives two texts, "unknown command type" here and "not implemented" from
    // the asynchronous call, so neither text alone identifies the case.
    EXPECT_EQ(TvykAppServerFunctions::vykAppServerCMD(params).FErrorText, "unknown command type");
    std::optional<QString> called;
    // The return value is empty for a refused command, yet the handler is still called later.
    // Cleaning up on the empty value as well as in the handler would do the work twice.
    EXPECT_TRUE(
        TvykAppServerFunctions::vykAppServerCmdAsync(
            params, [&](const TvykAppServerCmdResult& result) { called = result.FErrorText; }, true)
            .isEmpty());
    // Like every asynchronous result, the refusal comes after the call returned.
    EXPECT_FALSE(called.has_value());
    ASSERT_TRUE(vykWaitFor([&] { return called.has_value(); }));
    EXPECT_EQ(*called, "not implemented");
    EXPECT_TRUE(m_sim.Requests().isEmpty());
}

TEST_F(CommandLayerTest, AnIndependentDecoderAcceptsOurToken) {
    // The token is checked with Python's standard library, so a mistake shared by our own signing
    // and checking code could not hide. The script computes HMAC-SHA256 over header and payload
    // and restores the padding that the token form leaves out: for 70 characters, -70 % 4 gives 2,
    // so two equals signs make it 72.
    const QString token = TvykAppServerAuth::MakeVykUserToken(7, "M01", "ZERIRA").Token;
    QProcess python;
    python.start(
        "python3",
        {"-c",
         "import sys, hmac, hashlib, base64, json\n"
         "key, token = sys.argv[1].encode(), sys.argv[2]\n"
         "h, p, s = token.split('.')\n"
         "pad = lambda x: x + '=' * (-len(x) % 4)\n"
         "sig = base64.urlsafe_b64encode(hmac.new(key, (h + '.' + p).encode(), hashlib.sha256)"
         ".digest()).rstrip(b'=').decode()\n"
         "claims = json.loads(base64.urlsafe_b64decode(pad(p)))\n"
         "print(hmac.compare_digest(sig, s), claims['vykUserID'], claims['exp'] - claims['iat'])",
         m_tokenSettings.SigningKey, token});
    ASSERT_TRUE(python.waitForFinished(30000));
    // The signature matches, the user id is the 7 passed in, and exp lies 1800 seconds after iat,
    // a lifetime of 30 minutes.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), "True 7 1800");
}

}  // namespace
