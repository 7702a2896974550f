#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// The stand-in application server started by the CTest fixture "appserver_sim".
// Control requests go through libcurl directly, never through the code under test.
class AppServerSim {
public:
#ifdef VYK_APPSERVER_SIM_DIR
    AppServerSim() : AppServerSim(QStringLiteral(VYK_APPSERVER_SIM_DIR)) {}
#endif
    // Reads the fixture folder; Available() is false when it is not running.
    explicit AppServerSim(QString fixtureDir);

    bool Available() const {
        return !m_httpUrl.isEmpty();
    }
    const QString& HttpUrl() const {
        return m_httpUrl;
    }
    const QString& HttpsUrl() const {
        return m_httpsUrl;
    }
    QString CaFile() const;
    QString IniFile() const;

    // Reseeds the data and forgets requests and faults.
    void Reset() const;
    void AddFault(const QJsonObject& fault) const;
    // Adds data in the fixture's form ("stock", "orders", ...) until the next reset;
    // false when the server refused it.
    bool Seed(const QJsonObject& data) const;
    // Recorded requests, oldest first; only those of one command when given.
    QJsonArray Requests(const QString& command = QString()) const;
    // The rows of one of the server's tables ("stock", "orders", ...).
    QJsonArray State(const QString& table) const;

private:
    QByteArray Control(const QString& method, const QString& path,
                       const QByteArray& body = {}) const;

    QString m_dir;
    QString m_httpUrl;
    QString m_httpsUrl;
};

// The parameters of a recorded request, each [name, value].
QStringList vykRequestParamNames(const QJsonValue& request);
QStringList vykRequestParamValues(const QJsonValue& request);
// The value of one parameter ("<missing>" when the request has none of that name).
QString vykRequestParam(const QJsonValue& request, const QString& name);
