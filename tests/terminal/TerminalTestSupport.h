#pragma once

#include "appserver/AppServerAuth.h"
#include "appserver/AppServerFunctions.h"
#include "core/KalvioModul.h"
#include "platform/inifile/MemIniFile.h"
#include "support/AppServerSim.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTemporaryDir>

#include <memory>
#include <tuple>
#include <vector>

// A weighing module against the stand-in application server, with its
// configuration, working notes and log in a folder of its own.
class TerminalTest : public testing::Test {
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

    // The fixture's configuration with the given settings on top; messages
    // without confirmation close at once.
    QString WriteConfig(const std::vector<Setting>& settings = {}) {
        MemIniFile ini(ConfigFile());
        ini.SetText(MemIniFile(m_sim.IniFile()).ToText());
        ini.WriteString(QStringLiteral("Messages"), QStringLiteral("HideAfterSeconds"),
                        QStringLiteral("0"));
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
        m_modul = std::make_unique<TKalvioModul>(std::move(environment));
        return *m_modul;
    }

    // A module whose server does not answer (nothing listens on the port).
    TKalvioModul& MakeModulWithoutServer() {
        return MakeModul({{QStringLiteral("Main"), QStringLiteral("Server"),
                           QStringLiteral("http://127.0.0.1:9")}});
    }

    QString ConfigFile() const { return m_dir.filePath(QStringLiteral("terminal.ini")); }

    int RequestCount(const QString& command) const { return m_sim.Requests(command).size(); }

    AppServerSim m_sim;
    QTemporaryDir m_dir;
    std::unique_ptr<TKalvioModul> m_modul;
};

// The value of a parameter of a recorded request ("<missing>" when absent).
inline QString RequestParam(const QJsonValue& ARequest, const QString& AName) {
    for (const QJsonValue& pair : ARequest[QStringLiteral("params")].toArray()) {
        if (pair.toArray().at(0).toString() == AName) {
            return pair.toArray().at(1).toString();
        }
    }
    return QStringLiteral("<missing>");
}
