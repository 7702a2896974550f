#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

class MemIniFile;

// The three settings of the token layer. The signing key is shared with the
// application server; none of them is ever written to the trace.
struct TvykTokenSettings {
    QString SigningKey;
    QString Issuer;
    QString UserGuid;  // GUID text in braces, 38 characters

    // Section "Token", keys "SigningKey", "Issuer" and "UserGuid" of the program's ini file.
    static TvykTokenSettings FromIni(const MemIniFile& ini);
};

enum class TTokenTyp { ttvyk, ttApi, ttRefreshToken };

struct TMakeTokenResult {
    QString Token;
    QDateTime Expiration;  // invalid when the token has no expiry
    QString Key;
    void Init() { *this = TMakeTokenResult{}; }
};

struct TCheckTokenResult {
    bool Valid = false;
    QString Info;
    std::int32_t UserId = 0;
    QString Mandant;
    QString AppName;
    QString Guid;
    TTokenTyp TokenTyp = TTokenTyp::ttvyk;
    QString Key;
    void Init();
};

// Makes and checks the signed tokens (HS256 JSON web tokens in compact form) that
// authorise every application-server command.
class TvykAppServerAuth {
public:
    static constexpr std::int64_t kUserTokenLifetime = 1800;      // seconds
    static constexpr std::int64_t kRefreshTokenLifetime = 18000;  // seconds

    static void SetSettings(const TvykTokenSettings& settings);
    // Seconds since 1970-01-01 UTC; the system clock unless a test sets another.
    static void SetClock(std::function<std::int64_t()> clock);

    static TMakeTokenResult MakeVykUserToken(std::int32_t userId, const QString& mandant,
                                             const QString& appName);
    static QString MakeVykIntToken();
    static QString MakeVykApiToken(std::int32_t userId, const QString& mandant,
                                   const QString& appName, const QString& userGuid);
    static TMakeTokenResult MakeVykRefreshToken(std::int32_t userId, const QString& mandant,
                                                const QString& appName, const QString& userGuid);

    // Never throws; the claims are handed back only for a valid token.
    static TCheckTokenResult CheckToken(const QString& token);

private:
    static TMakeTokenResult MakeTokenInt(std::int32_t userId, const QString& mandant,
                                         const QString& appName, const QString& userGuid,
                                         TTokenTyp tokenTyp);
};
