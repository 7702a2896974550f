#pragma once

#include "appserver/AppServerAuth.h"
#include "appserver/AppServerFunctions.h"
#include "core/KalvioModul.h"
#include "platform/inifile/MemIniFile.h"
#include "support/AppServerSim.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>
#include <tuple>
#include <vector>

// A weighing module against the stand-in application server, with its
// configuration, working notes and log in a folder of its own and a clock the
// test sets.
class ModulTest : public testing::Test {
public:
    using Setting = std::tuple<QString, QString, QString>;  // section, key, value

protected:
    void SetUp() override {
        ASSERT_TRUE(m_sim.Available()) << "the stand-in application server is not running";
        ASSERT_TRUE(m_dir.isValid());
        m_sim.Reset();
        TvykAppServerFunctions::Initialize();
        TvykAppServerAuth::SetSettings(TvykTokenSettings::FromIni(MemIniFile(m_sim.IniFile())));
        TvykAppServerFunctions::SetSettings({});
    }

    void TearDown() override {
        m_modul.reset();
        TvykAppServerFunctions::SetOnAppServerError({});
    }

    // The fixture's configuration (server, client, area, stores, token) with the
    // given settings on top.
    QString WriteConfig(const std::vector<Setting>& settings = {}) {
        MemIniFile ini(ConfigFile());
        ini.SetText(MemIniFile(m_sim.IniFile()).ToText());
        for (const auto& [section, key, value] : settings) {
            ini.WriteString(section, key, value);
        }
        EXPECT_TRUE(ini.UpdateFile()) << ini.ErrorString().toStdString();
        return ConfigFile();
    }

    TKalvioModul& MakeModul(const std::vector<Setting>& settings = {}) {
        TKalvioModulEnvironment environment;
        environment.ConfigFileName = WriteConfig(settings);
        environment.ProgramFolder = m_dir.path();
        environment.Clock = [this] { return m_now; };
        m_modul = std::make_unique<TKalvioModul>(std::move(environment));
        return *m_modul;
    }

    QString ConfigFile() const { return m_dir.filePath(QStringLiteral("terminal.ini")); }
    QString NotesFile() const { return m_dir.filePath(QStringLiteral("Infos.ini")); }
    QString LogFile(const QString& day) const {
        return m_dir.filePath(QStringLiteral("log/") + day + QStringLiteral(".log"));
    }

    static QStringList FileLines(const QString& fileName) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // [[name, value], ...] of a recorded request.
    static QStringList ParamNames(const QJsonValue& request) {
        QStringList names;
        for (const QJsonValue& pair : request[QStringLiteral("params")].toArray()) {
            names.append(pair.toArray().at(0).toString());
        }
        return names;
    }
    static QString Param(const QJsonValue& request, const QString& name) {
        for (const QJsonValue& pair : request[QStringLiteral("params")].toArray()) {
            if (pair.toArray().at(0).toString() == name) {
                return pair.toArray().at(1).toString();
            }
        }
        return QStringLiteral("<missing>");
    }

    AppServerSim m_sim;
    QTemporaryDir m_dir;
    QDateTime m_now{QDate(2026, 3, 14), QTime(9, 30, 5)};
    std::unique_ptr<TKalvioModul> m_modul;
};
