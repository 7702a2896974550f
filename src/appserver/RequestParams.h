#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

enum class TvykAuthentication {
    atNone,
    atBasic,
    atAppServerToken,
    atIntVykAppServerToken,
    atBearerToken,
    atJwtToken
};
enum class TvykSSLMethod { sslTLS1, sslTLS11, sslTLS12 };
enum class TvykEncoding { ecNone, ecUtf8 };

// Parameters of one HTTP request to the application server.
struct TvykRequestParams {
    TvykAuthentication Authentication = TvykAuthentication::atAppServerToken;
    QString Accept;
    QString Content;
    QString ContentType;
    TvykEncoding Encoding = TvykEncoding::ecUtf8;
    QString ForIP;
    std::optional<QStringList> Headers;  // extra header lines, "Name:Value"
    QString Host;                        // base URL: scheme, host, optional port and path
    QString Resource;
    QString Password;
    std::int32_t ProxyPort = 0;
    QString ProxyServer;
    QString ProxyUser;
    QString ProxyPassword;
    TvykSSLMethod SSLMethod = TvykSSLMethod::sslTLS12;
    std::int32_t Timeout = 0;  // milliseconds; 0 keeps the transport's default
    QString Token;
    QString Username;
    bool HttpSetOptions = false;
    bool Http_EnableRedirections = false;
    // Sent over a new connection. The HTTP library sends a request once more when a
    // reused connection closes without an answer; a command that changes data
    // would then be carried out twice.
    bool FreshConnection = false;

    // Resets everything but Host.
    void Init();
    bool UseSSL() const;
    // The host name of Host; empty when there is none.
    QString HostName() const;
    // The port of Host: 443/80 when none is given, -1 when it is no number.
    std::int32_t HostPort() const;
};

struct TvykCmdParamResult {
    QString Name;
    QString Value;
};

// Result of one HTTP request.
struct TvykRequestResult {
    bool Success = false;
    std::int32_t ResponseCode = 0;
    QString ErrorCode;
    QString ErrorText;
    // The answer's bytes as they came; they stay UTF-8 bytes on their way to a
    // parser, which reads them in place.
    QByteArray RawBytes;
    // The answer's bytes were no valid UTF-8; Content() is empty then.
    bool InvalidUtf8 = false;
    // The request surely never reached the server: no connection (or no secure
    // session) came about before the failure. Any other failure may have
    // reached it.
    bool NothingSent = false;

    void Init() { *this = TvykRequestResult{}; }
    // Splits "CODE|text"; a text without "|" gets the code "???".
    void ErrorCodeTextToRecord(const QString& errorCodeText);
    QString FullErrorString() const { return ErrorCode + QStringLiteral(": ") + ErrorText; }
    // The answer as text, decoded when asked for (never for a damaged answer).
    QString Content() const { return InvalidUtf8 ? QString() : QString::fromUtf8(RawBytes); }
};

// Argument of the process-wide error event of failed synchronous commands.
struct TvykAppServerErrorMessage {
    QString ErrorCode;
    QString ErrorText;
    QString ErrorInfo;
};

// Splits "CODE|text|..." into code and text (the text ends at a second "|").
void vykSplitErrorCodeText(const QString& errorCodeText, QString& code, QString& text);
