#pragma once

#include "appserver/AppServerAuth.h"
#include "appserver/AppServerFunctions.h"
#include "core/ConstTypes.h"
#include "platform/inifile/MemIniFile.h"
#include "platform/memtable/MemTable.h"
#include "support/AppServerSim.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <cstdlib>
#include <vector>

// The lists' settings for the demo data of the stand-in server: area "1", client
// "M01", scale station "B", user 1 (demo), issuing store 1, stores B 2 and C 3.
inline const QString kMandant = QStringLiteral("M01");
inline const QString kWaage = QStringLiteral("B");
inline const QString kBereich = QStringLiteral("1");
inline constexpr std::int32_t kUserId = 1;
inline constexpr std::int32_t kLoAbgang = 1;
inline constexpr std::int32_t kLoB = 2;
inline constexpr std::int32_t kLoC = 3;

// A stand-in date relative to the seeding day, as the fixture writes it.
inline QString SimDay(int offset) {
    return offset == 0
               ? QStringLiteral("today")
               : QStringLiteral("today%1%2").arg(offset < 0 ? "-" : "+").arg(std::abs(offset));
}
inline QDate SimToday(int offset) {
    return QDate::currentDate().addDays(offset);
}
// One stock line of the fixture.
inline QJsonObject SimStock(int lbs, int lzr, const QString& artnr, int place, int dateOffset,
                            double menge, double kom = 0.0) {
    return {{"lbsidnr", lbs},
            {"lbs_lzr_idnr", lzr},
            {"artnr", artnr},
            {"lp_idnr", place},
            {"lew_datum", SimDay(dateOffset)},
            {"menge_lbs_fv", menge},
            {"menge_kom", kom}};
}
inline QJsonObject SimArticle(const QString& artnr, double alBests, double tol1, double tol2) {
    return {{"artnr", artnr},     {"artbez", QStringLiteral("Testartikel ") + artnr},
            {"art_einh", "kg"},   {"al_bests", alBests},
            {"ch_wieget1", tol1}, {"ch_wieget2", tol2}};
}

class ListsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sim.Available()) << "the stand-in application server is not running";
        m_sim.Reset();
        AddPesoraTraceChannel();
        TvykAppServerFunctions::Initialize();
        TvykAppServerAuth::SetSettings(TvykTokenSettings::FromIni(MemIniFile(m_sim.IniFile())));
        TvykAppServerFunctions::SetSettings({});
        TvykAppServerFunctions::SetOnAppServerError(
            [this](const TvykAppServerErrorMessage& message) { m_errors.push_back(message); });
    }
    void TearDown() override { TvykAppServerFunctions::SetOnAppServerError({}); }

    QString Host() const { return m_sim.HttpUrl(); }

    // The requests of a command, oldest first.
    QJsonArray Requests(const QString& command) const { return m_sim.Requests(command); }

    // The parameters of one recorded request as "name=value", in the order sent.
    static QStringList ParamsOf(const QJsonValue& request) {
        QStringList params;
        for (const QJsonValue& pair : request.toObject()[QStringLiteral("params")].toArray()) {
            params << pair[0].toString() + QLatin1Char('=') + pair[1].toString();
        }
        return params;
    }
    // The parameters of the last request of a command.
    QStringList LastParams(const QString& command) const {
        const QJsonArray requests = Requests(command);
        return requests.isEmpty() ? QStringList() : ParamsOf(requests.last());
    }

    AppServerSim m_sim;
    std::vector<TvykAppServerErrorMessage> m_errors;
};
