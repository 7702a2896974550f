/*
 * Resets request parameters, derives scheme, host name and port from the base URL, and splits
 * error texts.
 */
#include "appserver/RequestParams.h"

#include <QUrl>

void TvykRequestParams::Init() {
    const QString host = Host;
    *this = TvykRequestParams{};
    Host = host;
}

bool TvykRequestParams::UseSSL() const {
    return Host.left(8).toUpper() == QLatin1String("HTTPS://");
}

QString TvykRequestParams::HostName() const {
    const QUrl url(Host, QUrl::StrictMode);
    return url.isValid() ? url.host() : QString();
}

std::int32_t TvykRequestParams::HostPort() const {
    const QUrl url(Host, QUrl::StrictMode);
    if (!url.isValid()) {
        return -1;  // e.g. a port that is no number
    }
    return url.port(UseSSL() ? 443 : 80);
}

void vykSplitErrorCodeText(const QString& errorCodeText, QString& code, QString& text) {
    if (errorCodeText.contains(QLatin1Char('|'))) {
        // "E1|No access|x" gives the code "E1" and the text "No access"; the rest is dropped.
        code = errorCodeText.section(QLatin1Char('|'), 0, 0);
        text = errorCodeText.section(QLatin1Char('|'), 1, 1);
    } else {
        code = QStringLiteral("???");
        text = errorCodeText;
    }
}

void TvykRequestResult::ErrorCodeTextToRecord(const QString& errorCodeText) {
    vykSplitErrorCodeText(errorCodeText, ErrorCode, ErrorText);
}
