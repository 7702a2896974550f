#include "appserver/AppServerFunctions.h"
#include "core/OffenerAusgang.h"
#include "platform/inifile/MemIniFile.h"

#include <gtest/gtest.h>

namespace {

using Art = TAusgangArt;
using Pruefung = TAusgangPruefung;
using Stand = TAusgangStand;

constexpr std::int64_t kGesendetMs = 50000;

class OffenerAusgangTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_before = TvykAppServerFunctions::Settings();
        TvykTransportSettings settings = m_before;
        settings.RequestTimeoutMs = 4000;  // an answer window of 8 s
        TvykAppServerFunctions::SetSettings(settings);
    }
    void TearDown() override { TvykAppServerFunctions::SetSettings(m_before); }

    const QDateTime m_gesendetUm{QDate(2026, 3, 14), QTime(9, 30, 5), Qt::UTC};
    TvykTransportSettings m_before;
};

// One rule for every kind of request: what a check finds, within the answer
// window or after it.
TEST_F(OffenerAusgangTest, TheCheckAndTheWindowDecide) {
    struct Case {
        Art art;
        Pruefung pruefung;
        bool nachDemFenster;
        Stand erwartet;
    };
    const Case cases[] = {
        {Art::Buchend, Pruefung::Gefunden, false, Stand::Gespeichert},
        {Art::Buchend, Pruefung::NichtGefunden, false, Stand::Ausstehend},
        {Art::Buchend, Pruefung::NichtGefunden, true, Stand::NichtGespeichert},
        {Art::Buchend, Pruefung::Fehlgeschlagen, false, Stand::Unbekannt},
        {Art::Buchend, Pruefung::Fehlgeschlagen, true, Stand::Entscheidung},
        // Marking again does no harm: not there or not checkable means not done,
        // at once, and never waits for the operator.
        {Art::Wiederholbar, Pruefung::Gefunden, false, Stand::Gespeichert},
        {Art::Wiederholbar, Pruefung::NichtGefunden, false, Stand::NichtGespeichert},
        {Art::Wiederholbar, Pruefung::Fehlgeschlagen, false, Stand::NichtGespeichert},
        {Art::Wiederholbar, Pruefung::Fehlgeschlagen, true, Stand::NichtGespeichert},
        // A posting is sent again only by the operator, also within the window.
        {Art::NurAufWunsch, Pruefung::Gefunden, false, Stand::Gespeichert},
        {Art::NurAufWunsch, Pruefung::NichtGefunden, false, Stand::Entscheidung},
        {Art::NurAufWunsch, Pruefung::Fehlgeschlagen, true, Stand::Entscheidung},
    };
    for (const Case& c : cases) {
        const TOffenerAusgang ausgang = TOffenerAusgang::Gesendet(c.art, kGesendetMs, m_gesendetUm);
        const std::int64_t jetzt = kGesendetMs + (c.nachDemFenster ? 8000 : 7999);
        EXPECT_EQ(ausgang.Stand(c.pruefung, jetzt), c.erwartet)
            << static_cast<int>(c.art) << "/" << static_cast<int>(c.pruefung) << "/"
            << c.nachDemFenster;
    }
}

// After a restart the steady clock starts anew: the wait left is what the wall
// clock says has not passed; a wall clock set back leaves the whole wait, and
// a note without a readable send time is no open outcome.
TEST_F(OffenerAusgangTest, TheWindowOutlivesARestartByTheWallClock) {
    MemIniFile notes(QStringLiteral("unused.ini"));
    TOffenerAusgang::Gesendet(Art::Buchend, kGesendetMs, m_gesendetUm)
        .Schreiben(notes, QStringLiteral("Offen"));
    struct Case {
        qint64 wandVergangenMs;
        std::int64_t restMs;
    };
    for (const Case& c : {Case{3000, 5000}, Case{9000, 0}, Case{-60000, 8000}}) {
        const std::int64_t neuerSteadyStart = 7;  // the new process's steady clock
        const std::optional<TOffenerAusgang> gelesen =
            TOffenerAusgang::Lesen(notes, QStringLiteral("Offen"), Art::Buchend, neuerSteadyStart,
                                   m_gesendetUm.addMSecs(c.wandVergangenMs).toLocalTime());
        ASSERT_TRUE(gelesen.has_value());
        EXPECT_EQ(gelesen->RestMs(neuerSteadyStart), c.restMs) << c.wandVergangenMs;
        EXPECT_EQ(gelesen->GesendetUm(), m_gesendetUm);
    }
    notes.WriteString(QStringLiteral("Offen"), QStringLiteral("GesendetUm"), QStringLiteral("x"));
    EXPECT_FALSE(
        TOffenerAusgang::Lesen(notes, QStringLiteral("Offen"), Art::Buchend, 0, m_gesendetUm)
            .has_value());
}

}  // namespace
