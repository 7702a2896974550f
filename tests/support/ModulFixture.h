#pragma once

#include "appserver/AppServerAuth.h"
#include "appserver/AppServerFunctions.h"
#include "appserver/QdsAppl.h"
#include "core/KalvioModul.h"
#include "platform/inifile/MemIniFile.h"
#include "support/AppServerSim.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>
#include <tuple>
#include <vector>

// Seed of a user with a negative id, who may enter weights by hand; logs in
// as "hand" with password "hand".
inline QJsonObject HandEntryUser() {
    return QJsonObject{{"users", QJsonArray{QJsonObject{{"mu_idnr", -2},
                                                        {"mu_kz", "hand"},
                                                        {"mu_name", "Hand Eingabe"},
                                                        {"mu_gruppe", "WAAGE"},
                                                        {"password", "hand"}}}}};
}

// A weighing module against the stand-in application server, with its
// configuration, working notes and log in a folder of its own.
class vykModulFixture : public testing::Test {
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

    // Settings of every configuration the fixture writes, below the test's own.
    virtual std::vector<Setting> BaseSettings() const { return {}; }
    // Lets a fixture adjust the module's environment (a clock, say).
    virtual void PrepareEnvironment(TKalvioModulEnvironment&) {}

    // The fixture's configuration (server, client, area, stores, token) with the
    // base settings and the given settings on top.
    QString WriteConfig(const std::vector<Setting>& settings = {}) {
        MemIniFile ini(ConfigFile());
        ini.SetText(MemIniFile(m_sim.IniFile()).ToText());
        for (const auto& list : {BaseSettings(), settings}) {
            for (const auto& [section, key, value] : list) {
                ini.WriteString(section, key, value);
            }
        }
        EXPECT_TRUE(ini.UpdateFile()) << ini.ErrorString().toStdString();
        return ConfigFile();
    }

    TKalvioModul& MakeModul(const std::vector<Setting>& settings = {}) {
        TKalvioModulEnvironment environment;
        environment.ConfigFileName = WriteConfig(settings);
        environment.ProgramFolder = m_dir.path();
        PrepareEnvironment(environment);
        m_modul = std::make_unique<TKalvioModul>(std::move(environment));
        return *m_modul;
    }

    QString ConfigFile() const { return m_dir.filePath(QStringLiteral("terminal.ini")); }

    // Gives the module the label-template commands' server and token of an
    // application object that the test may make after the module (none yet: no
    // server), and the hub that hears when label work ends.
    static void UseApplication(TKalvioModulEnvironment& environment,
                               const std::unique_ptr<TvykQdsAppl>& appl, TvykQdsAsyncCore& hub) {
        environment.LabelCmdParams = [&appl] {
            TvykAppServerCmdParams params;
            if (appl) {
                return appl->AppServerCore().MakeDefaultCmdParams(QString());
            }
            params.InitVykUserMode();
            return params;
        };
        environment.AsyncCore = [&hub] { return &hub; };
    }

    AppServerSim m_sim;
    QTemporaryDir m_dir;
    std::unique_ptr<TKalvioModul> m_modul;
};
