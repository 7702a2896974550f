/*
 * Lets tests steer a separately running application server and look at what it received. The
 * constructor takes the server's addresses from a file in the fixture folder. Everything after
 * that goes through Control(), which sends one HTTP request and returns the answer's bytes for the
 * caller to read as JSON. The functions at the end take single parameters out of the recorded
 * requests.
 */
#include "support/AppServerSim.h"

#include <curl/curl.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace {

// libcurl may call this several times for one answer, so it appends. Returning anything but the
// full byte count would make libcurl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* target) {
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

}  // namespace

AppServerSim::AppServerSim(QString fixtureDir) : m_dir(std::move(fixtureDir)) {
    QFile urls(QDir(m_dir).filePath(QStringLiteral("urls")));
    // Both addresses stay empty here, which is how Available() comes to be false. The test for an
    // empty folder name keeps a file "urls" in the working directory from being taken instead.
    if (m_dir.isEmpty() || !urls.open(QIODevice::ReadOnly)) {
        return;
    }
    const QStringList lines =
        QString::fromUtf8(urls.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The scheme decides which address a line sets; if one occurs twice, the later line wins.
    for (const QString& line : lines) {
        (line.startsWith(QLatin1String("https")) ? m_httpsUrl : m_httpUrl) = line.trimmed();
    }
}

QString AppServerSim::CaFile() const {
    return QDir(m_dir).filePath(QStringLiteral("certs/ca.pem"));
}

QString AppServerSim::IniFile() const {
    return QDir(m_dir).filePath(QStringLiteral("terminal.ini"));
}

void AppServerSim::Reset() const {
    Control(QStringLiteral("POST"), QStringLiteral("/_sim/reset"));
}

void AppServerSim::AddFault(const QJsonObject& fault) const {
    Control(QStringLiteral("POST"), QStringLiteral("/_sim/faults"), QJsonDocument(fault).toJson());
}

// An answer that is not JSON or has no "ok" also counts as false.
bool AppServerSim::Seed(const QJsonObject& data) const {
    const QJsonDocument answer = QJsonDocument::fromJson(Control(
        QStringLiteral("POST"), QStringLiteral("/_sim/seed"), QJsonDocument(data).toJson()));
    return answer.object().value(QStringLiteral("ok")).toBool();
}

QJsonArray AppServerSim::Requests(const QString& command) const {
    QString path = QStringLiteral("/_sim/requests");
    if (!command.isEmpty()) {
        path += QStringLiteral("?command=") + command;
    }
    const QJsonDocument answer = QJsonDocument::fromJson(Control(QStringLiteral("GET"), path));
    // Accepts the bare list as well as an object that holds it under "requests".
    return answer.isArray() ? answer.array()
                            : answer.object().value(QStringLiteral("requests")).toArray();
}

// Anything but a JSON array gives an empty result, the same as an empty table.
QJsonArray AppServerSim::State(const QString& table) const {
    return QJsonDocument::fromJson(
               Control(QStringLiteral("GET"), QStringLiteral("/_sim/state/") + table))
        .array();
}

QByteArray AppServerSim::Control(const QString& method, const QString& path,
                                 const QByteArray& body) const {
    QByteArray answer;
    CURL* curl = curl_easy_init();
    const QByteArray url = (m_httpUrl + path).toUtf8();
    const QByteArray verb = method.toLatin1();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb.constData());
    if (method == QLatin1String("POST")) {
        // libcurl does not copy the body, so it must live until the transfer is done. The explicit
        // size also allows an empty one, as Reset() sends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    // Limits the whole transfer to ten seconds, so a silent server cannot hang the test run.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return answer;
}

namespace {

QJsonArray RequestParams(const QJsonValue& request) {
    return request.toObject().value(QStringLiteral("params")).toArray();
}

// A cell that is not a string becomes an empty one, so names and values keep matching positions.
QStringList RequestParamColumn(const QJsonValue& request, int column) {
    QStringList cells;
    for (const QJsonValue& pair : RequestParams(request)) {
        cells << pair.toArray().at(column).toString();
    }
    return cells;
}

}  // namespace

QStringList vykRequestParamNames(const QJsonValue& request) {
    return RequestParamColumn(request, 0);
}

QStringList vykRequestParamValues(const QJsonValue& request) {
    return RequestParamColumn(request, 1);
}

// The first match counts. The marker tells an absent parameter from one with an empty value.
QString vykRequestParam(const QJsonValue& request, const QString& name) {
    for (const QJsonValue& pair : RequestParams(request)) {
        if (pair.toArray().at(0).toString() == name) {
            return pair.toArray().at(1).toString();
        }
    }
    return QStringLiteral("<missing>");
}
