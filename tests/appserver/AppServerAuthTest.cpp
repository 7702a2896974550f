/*
 * Checks the tokens TvykAppServerAuth makes and accepts: claims, lifetimes, refusals and what
 * reaches the trace. Payloads are decoded and foreign tokens signed with Qt alone, so an error in
 * the class cannot cancel itself out. Settings and clock are static in the class, so the fixture
 * sets both before each test. Time stands still at kNow unless a test moves m_now, which lets
 * expiry be compared to the second.
 */
#include "appserver/AppServerAuth.h"

#include "foundation/SiProtocol.h"
#include "foundation/Trace.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>

#include <sstream>

namespace {

constexpr std::int64_t kNow = 1'800'000'000;
const TvykTokenSettings kSettings{"Ab3dEf6hIj9K", "vykTestIssuer",
                                  "{0F8A7C2E-1B3D-4E5F-8A9B-0C1D2E3F4A5B}"};

// Signs any payload the way a JWT library would; independent of the code under test.
QString SignedToken(const QJsonObject& payload, const QByteArray& key) {
    // JWT parts use the URL-safe alphabet without padding. The signature covers the encoded header
    // and payload with the dot between them, not the raw JSON.
    const auto options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    const QByteArray input =
        QJsonDocument(QJsonObject{{"alg", "HS256"}, {"typ", "JWT"}})
            .toJson(QJsonDocument::Compact)
            .toBase64(options) +
        '.' + QJsonDocument(payload).toJson(QJsonDocument::Compact).toBase64(options);
    return QString::fromLatin1(
        input + '.' +
        QMessageAuthenticationCode::hash(input, key, QCryptographicHash::Sha256).toBase64(options));
}

QJsonObject PayloadOf(const QString& token) {
    // Reads the middle part without checking the signature. Text without a dot yields an empty
    // array from value(1), and so an empty object instead of an index error.
    const QByteArray part = token.toLatin1().split('.').value(1);
    return QJsonDocument::fromJson(QByteArray::fromBase64(part, QByteArray::Base64UrlEncoding))
        .object();
}

class TokenTest : public testing::Test {
protected:
    void SetUp() override {
        TvykAppServerAuth::SetSettings(kSettings);
        // The clock reads m_now at each call, so a test moves time by changing the member. It
        // holds this fixture's address, which is why TearDown must replace it before the object is
        // destroyed.
        TvykAppServerAuth::SetClock([this] { return m_now; });
    }
    void TearDown() override { TvykAppServerAuth::SetClock({}); }

    std::int64_t m_now = kNow;
};

TEST_F(TokenTest, UserTokenCarriesItsClaimsInOrderAndChecksValid) {
    const TMakeTokenResult made = TvykAppServerAuth::MakeVykUserToken(7, "M01", "ZERIRA");
    const QJsonObject payload = PayloadOf(made.Token);
    // The exact count makes an added claim fail here even when the claims named below still match.
    EXPECT_EQ(payload.keys().size(), 10);
    EXPECT_EQ(payload["sub"].toString(), "vykAppServerToken");
    EXPECT_EQ(payload["iss"].toString(), kSettings.Issuer);
    EXPECT_EQ(payload["exp"].toInteger() - payload["iat"].toInteger(), 1800);
    EXPECT_EQ(made.Expiration.toSecsSinceEpoch(), kNow + 1800);
    EXPECT_EQ(made.Key, payload["vykKey"].toString());
    // Claim order as the server expects it to be written.
    const QByteArray json =
        QByteArray::fromBase64(made.Token.toLatin1().split('.')[1], QByteArray::Base64UrlEncoding);
    // Compared on the raw bytes because QJsonObject sorts its keys and would hide the written
    // order. With kNow the text has to end in "exp":1800001800 and the closing brace.
    EXPECT_TRUE(json.startsWith(R"({"sub":"vykAppServerToken","iss":"vykTestIssuer","iat":)"));
    EXPECT_TRUE(json.endsWith(QByteArray(",\"exp\":") + QByteArray::number(kNow + 1800) + "}"));

    const TCheckTokenResult checked = TvykAppServerAuth::CheckToken(made.Token);
    EXPECT_TRUE(checked.Valid) << checked.Info.toStdString();
    EXPECT_EQ(checked.UserId, 7);
    EXPECT_EQ(checked.Mandant, "M01");
    EXPECT_EQ(checked.AppName, "ZERIRA");
    EXPECT_EQ(checked.TokenTyp, TTokenTyp::ttvyk);
    EXPECT_EQ(checked.Guid, kSettings.UserGuid);
    EXPECT_EQ(checked.Key, made.Key);
}

TEST_F(TokenTest, EveryTokenHasItsOwnKey) {
    const auto first = TvykAppServerAuth::MakeVykUserToken(7, "M01", "ZERIRA");
    const auto second = TvykAppServerAuth::MakeVykUserToken(7, "M01", "ZERIRA");
    // Both calls have the same arguments and the same frozen time, so the difference has to come
    // from the key itself.
    EXPECT_NE(first.Key, second.Key);
    // As long as a GUID in braces: 32 digits, four hyphens and two braces.
    EXPECT_EQ(first.Key.size(), 38);
}

TEST_F(TokenTest, KindsOfToken) {
    const QJsonObject internal = PayloadOf(TvykAppServerAuth::MakeVykIntToken());
    EXPECT_EQ(internal["vykUserID"].toInt(), -1);
    EXPECT_EQ(internal["vykMandant"].toString(), "");
    EXPECT_EQ(internal["vykGuid"].toString(), kSettings.UserGuid);

    const QString api = TvykAppServerAuth::MakeVykApiToken(3, "M01", "X", "{API-GUID}");
    // An API token has no expiry and is still valid, whereas a user token without one is refused
    // in the bad-token cases.
    EXPECT_FALSE(PayloadOf(api).contains("exp"));
    const TCheckTokenResult apiChecked = TvykAppServerAuth::CheckToken(api);
    EXPECT_TRUE(apiChecked.Valid);
    EXPECT_EQ(apiChecked.TokenTyp, TTokenTyp::ttApi);
    EXPECT_EQ(apiChecked.Guid, "{API-GUID}");

    const TMakeTokenResult refresh = TvykAppServerAuth::MakeVykRefreshToken(3, "M01", "X", "{R}");
    // 18000 seconds are five hours, ten times the life of a user token.
    EXPECT_EQ(refresh.Expiration.toSecsSinceEpoch(), kNow + 18000);
    EXPECT_EQ(TvykAppServerAuth::CheckToken(refresh.Token).TokenTyp, TTokenTyp::ttRefreshToken);
}

TEST_F(TokenTest, ExpiredTokenIsRefused) {
    const QString token = TvykAppServerAuth::MakeVykUserToken(7, "M01", "ZERIRA").Token;
    // Now equals exp exactly: the token already counts as expired in that second, not one later.
    m_now += 1800;
    const TCheckTokenResult checked = TvykAppServerAuth::CheckToken(token);
    EXPECT_FALSE(checked.Valid);
    EXPECT_TRUE(checked.Info.contains("expired"));
    // The signature is good and the payload names user 7, yet a refused token must not hand out
    // its claims.
    EXPECT_EQ(checked.UserId, 0);
}

struct BadTokenCase {
    const char* name;
    QString token;
    QString info;  // expected Info, or its beginning when it ends with "\r\n"
};

TEST_F(TokenTest, BadTokensAreRefusedWithTheirTextsAndNoClaims) {
    // Valid as it stands, with 60 seconds left. The variants copy it and change one claim each, so
    // a refusal can be traced to that claim.
    const QJsonObject good{{"sub", "vykAppServerToken"},
                           {"vykUserID", 9},
                           {"vykTokenTyp", 0},
                           {"exp", qint64(kNow + 60)}};
    QJsonObject typ3 = good;
    typ3["vykTokenTyp"] = 3;
    QJsonObject noExp = good;
    noExp.remove("exp");
    const std::vector<BadTokenCase> cases{
        {"empty", "", "Invalid (Empty) Token"},
        {"not a token", "hello", "Invalid Token\r\n"},
        {"bad base64", "a.b!.c", "Invalid Token\r\n"},
        {"other key", SignedToken(good, "OtherKey1234"), "Invalid Token"},
        {"type 3", SignedToken(typ3, kSettings.SigningKey.toUtf8()), "Invlid Tokentyp"},
        {"user token without exp", SignedToken(noExp, kSettings.SigningKey.toUtf8()),
         "The token has no expiry (\"exp\") claim"},
    };
    for (const auto& c : cases) {
        const TCheckTokenResult checked = TvykAppServerAuth::CheckToken(c.token);
        EXPECT_FALSE(checked.Valid) << c.name;
        // A text ending in a line break is just the beginning of Info; the size check demands that
        // some detail follows it.
        if (c.info.endsWith("\r\n")) {
            EXPECT_TRUE(checked.Info.startsWith(c.info) && checked.Info.size() > c.info.size())
                << c.name;
        } else {
            EXPECT_EQ(checked.Info, c.info) << c.name;
        }
        EXPECT_EQ(checked.UserId, 0) << c.name;
    }
    // The same payload signed with the configured key is good: only the signature differed.
    EXPECT_TRUE(
        TvykAppServerAuth::CheckToken(SignedToken(good, kSettings.SigningKey.toUtf8())).Valid);
}

TEST_F(TokenTest, NoSigningKeyMakesNoToken) {
    // Replaces the settings for the whole class; the next SetUp puts kSettings back.
    TvykAppServerAuth::SetSettings({});
    EXPECT_TRUE(TvykAppServerAuth::MakeVykUserToken(1, "M01", "ZERIRA").Token.isEmpty());
    EXPECT_FALSE(TvykAppServerAuth::CheckToken(SignedToken({{"vykTokenTyp", 1}}, "")).Valid);
}

TEST_F(TokenTest, TraceHoldsNeitherTokenNorKeyNorGuid) {
    std::ostringstream out;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    // What this first Dispatch writes is thrown away, so that text from before the token calls is
    // not kept in the stream.
    TvykTrace::Buffer().Dispatch(sink.get());
    out.str("");
    const TMakeTokenResult made = TvykAppServerAuth::MakeVykUserToken(7, "M01", "ZERIRA");
    TvykAppServerAuth::CheckToken(made.Token);
    TvykTrace::Buffer().Dispatch(sink.get());
    const std::string trace = out.str();
    // Proves that the trace was captured at all; on an empty text the searches below would succeed
    // without testing anything.
    EXPECT_NE(trace.find("MakeTokenInt"), std::string::npos);
    // The last entry is the token's third part, its signature. It is searched for separately
    // because a trace could hold it without the whole token.
    for (const QString& secret : {made.Token, made.Key, kSettings.SigningKey, kSettings.UserGuid,
                                  made.Token.section('.', 2)}) {
        EXPECT_EQ(trace.find(secret.toStdString()), std::string::npos) << secret.toStdString();
    }
}

}  // namespace
