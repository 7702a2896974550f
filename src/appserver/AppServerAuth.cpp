/*
 * Makes and checks JSON Web Tokens signed with HS256. The public Make functions choose type, user
 * GUID and claims and hand them to MakeTokenInt, which builds the payload and signs it. CheckToken
 * goes the other way, through Decode for form and signature and ValidateClaims for the times,
 * before it copies claims into its result. Both directions share one process-wide state of
 * settings and clock, so SetSettings has to supply a signing key first: without one no token is
 * made and no signature counts as valid.
 */
#include "appserver/AppServerAuth.h"

#include "foundation/StringFunctions.h"
#include "foundation/Trace.h"
#include "platform/inifile/MemIniFile.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <nlohmann/json.hpp>

#include <QByteArrayList>

#include <chrono>

namespace {

using Json = nlohmann::ordered_json;

// The encoding a compact token uses: URL-safe alphabet, no padding. Making and checking must share
// it, because signatures are compared as encoded text.
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// An empty clock means the system clock; see Now.
struct AuthState {
    TvykTokenSettings settings;
    std::function<std::int64_t()> clock;
};

// A function-local static is built on first use, so it is ready even when called during static
// initialisation.
AuthState& State() {
    static AuthState state;
    return state;
}

// Seconds since the Unix epoch. A clock that was set replaces system time for issuing and checking
// alike, so both stay on the same time line.
std::int64_t Now() {
    const auto& clock = State().clock;
    if (clock) {
        return clock();
    }
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Returns the raw digest, 32 bytes for SHA-256, not its text form; callers encode it themselves.
// It is empty if OpenSSL reports a failure.
QByteArray HmacSha256(const QByteArray& key, const QByteArray& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.constData(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(data.constData()),
             static_cast<std::size_t>(data.size()), digest, &length) == nullptr) {
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
}

std::string Utf8(const QString& text) {
    return text.toStdString();
}

// A missing claim and one of another JSON type both read as empty text, so a wrongly typed claim
// does not throw.
QString StringClaim(const Json& payload, const char* name) {
    const auto it = payload.find(name);
    return it != payload.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                  : QString();
}

// A missing or non-numeric claim gives 0, which the caller cannot tell from a stored 0. A fraction
// is cut off, so 12.9 reads as 12.
std::int64_t IntegerClaim(const Json& payload, const char* name) {
    const auto it = payload.find(name);
    return it != payload.end() && it->is_number() ? it->get<std::int64_t>() : 0;
}

// Thrown while decoding a token that is not well-formed.
struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The payload is filled even when the signature does not match, so signatureValid must be tested
// before any claim is used.
struct DecodedToken {
    Json payload;
    bool signatureValid = false;
};

// Throws when the form is wrong but only reports a signature mismatch through the flag, which lets
// CheckToken word the two cases differently.
DecodedToken Decode(const QString& token, const QByteArray& key) {
    const QByteArray compact = token.toUtf8();
    const QByteArrayList parts = compact.split('.');
    if (parts.size() != 3) {
        throw DecodeError("The token is not in compact serialisation (three parts)");
    }
    const auto decodePart = [](const QByteArray& part) {
        const auto decoded = QByteArray::fromBase64Encoding(
            part, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            throw DecodeError("A token part is no Base64url text");
        }
        // The last argument turns parse exceptions off. Broken JSON then yields a discarded value,
        // which is no object and so fails the next test.
        Json json =
            Json::parse(decoded.decoded.constBegin(), decoded.decoded.constEnd(), nullptr, false);
        if (!json.is_object()) {
            throw DecodeError("A token part is no JSON object");
        }
        return json;
    };
    const Json header = decodePart(parts[0]);
    // The algorithm is fixed here and not taken from the header, so a token that names "none" or
    // another method is refused. An "alg" that is not text makes value() throw, which CheckToken
    // catches as well.
    if (header.value("alg", std::string()) != "HS256") {
        throw DecodeError("The token is not signed with HS256");
    }
    DecodedToken decoded;
    decoded.payload = decodePart(parts[1]);
    // The signature is computed over the received text of both parts. Writing the parsed JSON out
    // again could change spacing or number format and so the bytes that were signed.
    const QByteArray expected = HmacSha256(key, parts[0] + '.' + parts[1]).toBase64(kBase64Url);
    // An empty key still produces an HMAC that anyone could compute, hence the first test.
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the sizes must match first;
    // its run time does not depend on where they differ.
    decoded.signatureValid = !key.isEmpty() && expected.size() == parts[2].size() &&
                             CRYPTO_memcmp(expected.constData(), parts[2].constData(),
                                           static_cast<std::size_t>(expected.size())) == 0;
    return decoded;
}

// The claim checks of a token whose signature is good; an empty text means valid.
QString ValidateClaims(const Json& payload, TTokenTyp tokenTyp, std::int64_t now) {
    // Only API tokens may lack an expiry. If one carries "exp" all the same, it is checked like
    // the others.
    const bool needsExpiry = tokenTyp != TTokenTyp::ttApi;
    const auto exp = payload.find("exp");
    if (needsExpiry && (exp == payload.end() || !exp->is_number())) {
        return QStringLiteral("The token has no expiry (\"exp\") claim");
    }
    // The expiry second itself no longer counts: with exp 1000 the token is good at 999 and
    // expired at 1000.
    if (exp != payload.end() && exp->is_number() && exp->get<std::int64_t>() <= now) {
        return QStringLiteral("The token expired at %1")
            .arg(QDateTime::fromSecsSinceEpoch(exp->get<std::int64_t>(), Qt::UTC)
                     .toString(Qt::ISODate));
    }
    const auto nbf = payload.find("nbf");
    // The start second does count: with nbf 1000 the token is refused at 999 and accepted at 1000.
    if (nbf != payload.end() && nbf->is_number() && nbf->get<std::int64_t>() > now) {
        return QStringLiteral("The token is not valid yet");
    }
    return QString();
}

}  // namespace

TvykTokenSettings TvykTokenSettings::FromIni(const MemIniFile& ini) {
    const QString section = QStringLiteral("Token");
    return {ini.ReadString(section, QStringLiteral("SigningKey"), QString()),
            ini.ReadString(section, QStringLiteral("Issuer"), QString()),
            ini.ReadString(section, QStringLiteral("UserGuid"), QString())};
}

// Puts every field back to its default except TokenTyp, which has to be saved first because the
// assignment overwrites the whole object.
void TCheckTokenResult::Init() {
    const TTokenTyp keep = TokenTyp;
    *this = TCheckTokenResult{};
    TokenTyp = keep;
}

void TvykAppServerAuth::SetSettings(const TvykTokenSettings& settings) {
    State().settings = settings;
}

void TvykAppServerAuth::SetClock(std::function<std::int64_t()> clock) {
    State().clock = std::move(clock);
}

TMakeTokenResult TvykAppServerAuth::MakeVykUserToken(std::int32_t userId, const QString& mandant,
                                                     const QString& appName) {
    return MakeTokenInt(userId, mandant, appName, State().settings.UserGuid, TTokenTyp::ttvyk);
}

// Stands for no particular user: the id is -1, mandant and application are empty. It has the type
// of a user token and therefore expires like one.
QString TvykAppServerAuth::MakeVykIntToken() {
    return MakeTokenInt(-1, QString(), QString(), State().settings.UserGuid, TTokenTyp::ttvyk)
        .Token;
}

// Hands back the text alone, as an API token has no expiration to report.
QString TvykAppServerAuth::MakeVykApiToken(std::int32_t userId, const QString& mandant,
                                           const QString& appName, const QString& userGuid) {
    return MakeTokenInt(userId, mandant, appName, userGuid, TTokenTyp::ttApi).Token;
}

TMakeTokenResult TvykAppServerAuth::MakeVykRefreshToken(std::int32_t userId, const QString& mandant,
                                                        const QString& appName,
                                                        const QString& userGuid) {
    return MakeTokenInt(userId, mandant, appName, userGuid, TTokenTyp::ttRefreshToken);
}

TMakeTokenResult TvykAppServerAuth::MakeTokenInt(std::int32_t userId, const QString& mandant,
                                                 const QString& appName, const QString& userGuid,
                                                 TTokenTyp tokenTyp) {
    const auto& trace = TvykTrace::Main();
    TvykTraceScope scope(trace, QStringLiteral("TvykAppServerAuth.MakeTokenInt"));
    trace.LogValue(QStringLiteral("UserId"), userId);
    trace.LogValue(QStringLiteral("Mandant"), mandant);
    trace.LogValue(QStringLiteral("AppName"), appName);
    trace.LogValue(QStringLiteral("TokenTyp"), static_cast<int>(tokenTyp));

    TMakeTokenResult result;
    const TvykTokenSettings& settings = State().settings;
    // The caller gets a default result with an empty token, so failure shows in Token and not as
    // an exception.
    if (settings.SigningKey.isEmpty()) {
        trace.LogError(QStringLiteral("No token signing key is configured"));
        return result;
    }
    const std::int64_t now = Now();
    Json payload;
    payload["sub"] = "vykAppServerToken";
    payload["iss"] = Utf8(settings.Issuer);
    payload["iat"] = now;
    payload["vykUserID"] = userId;
    payload["vykMandant"] = Utf8(mandant);
    payload["vykAppName"] = Utf8(appName);
    payload["vykTokenTyp"] = static_cast<int>(tokenTyp);
    payload["vykGuid"] = Utf8(userGuid);
    payload["vykKey"] = Utf8(TvykStringFunctions::MakeGuidString());
    // API tokens get no "exp", and their Expiration stays at its default. For the others it is the
    // issue time plus the lifetime, so the claim and result.Expiration name the same moment.
    if (tokenTyp != TTokenTyp::ttApi) {
        const std::int64_t exp =
            now +
            (tokenTyp == TTokenTyp::ttRefreshToken ? kRefreshTokenLifetime : kUserTokenLifetime);
        payload["exp"] = exp;
        result.Expiration = QDateTime::fromSecsSinceEpoch(exp);
    }
    // ordered_json keeps the order of insertion, so "typ" is written before "alg".
    const Json header = {{"typ", "JWT"}, {"alg", "HS256"}};
    const QByteArray signingInput = QByteArray::fromStdString(header.dump()).toBase64(kBase64Url) +
                                    '.' +
                                    QByteArray::fromStdString(payload.dump()).toBase64(kBase64Url);
    const QByteArray signature =
        HmacSha256(settings.SigningKey.toUtf8(), signingInput).toBase64(kBase64Url);
    result.Token = QString::fromLatin1(signingInput + '.' + signature);
    // Read back from the payload, so the caller holds exactly the key that was signed into the
    // token.
    result.Key = StringClaim(payload, "vykKey");
    trace.LogValue(QStringLiteral("Expiration"), result.Expiration);
    return result;
}

TCheckTokenResult TvykAppServerAuth::CheckToken(const QString& token) {
    const auto& trace = TvykTrace::Main();
    TvykTraceScope scope(trace, QStringLiteral("TvykAppServerAuth.CheckToken"));
    TCheckTokenResult result;
    result.Init();
    // Every exit passes through here, so each outcome is logged once, as a message or as an error
    // depending on Valid. It captures by reference and sees the result as it stands at the call.
    const auto finish = [&]() {
        if (result.Valid) {
            trace.LogMessage(QStringLiteral("Message ") + result.Info);
        } else {
            trace.LogError(QStringLiteral("Message %1").arg(result.Info));
        }
        return result;
    };
    if (token.isEmpty()) {
        result.Info = QStringLiteral("Invalid (Empty) Token");
        return finish();
    }
    DecodedToken decoded;
    try {
        decoded = Decode(token, State().settings.SigningKey.toUtf8());
    } catch (const std::exception& error) {
        result.Info = QStringLiteral("Invalid Token\r\n") + QString::fromUtf8(error.what());
        return finish();
    }
    // Must come before any claim is read: up to here the payload is merely what the sender wrote.
    if (!decoded.signatureValid) {
        result.Info = QStringLiteral("Invalid Token");
        return finish();
    }
    const std::int64_t typ = IntegerClaim(decoded.payload, "vykTokenTyp");
    // Tested before the cast, since the type decides whether an expiry is required. The upper
    // bound relies on ttRefreshToken being the highest value; a type added above it is refused
    // until this changes.
    if (typ < 0 || typ > static_cast<int>(TTokenTyp::ttRefreshToken)) {
        result.Info = QStringLiteral("Invlid Tokentyp");
        return finish();
    }
    const auto tokenTyp = static_cast<TTokenTyp>(typ);
    // The text doubles as the verdict: empty means the claims passed, so a valid result ends with
    // an empty Info.
    result.Info = ValidateClaims(decoded.payload, tokenTyp, Now());
    if (!result.Info.isEmpty()) {
        return finish();
    }
    // Identity fields are filled only from here on, so a refused token leaves them at their
    // defaults.
    result.Valid = true;
    result.TokenTyp = tokenTyp;
    result.UserId = static_cast<std::int32_t>(IntegerClaim(decoded.payload, "vykUserID"));
    result.Mandant = StringClaim(decoded.payload, "vykMandant");
    result.AppName = StringClaim(decoded.payload, "vykAppName");
    result.Guid = StringClaim(decoded.payload, "vykGuid");
    result.Key = StringClaim(decoded.payload, "vykKey");
    return finish();
}
