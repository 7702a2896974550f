/*
 * Drives the order list, the terminal's step 0, through its actions and checks both what the
 * operator sees and what was asked of the simulated server. A test calls Start first, which logs
 * in and shows the main window; View, Orders and TapMessages work on the form and module it leaves
 * behind. Messages interrupt an action until they are tapped, so tests that expect one start
 * TapMessages before triggering. The server's recorded requests then show which order or mode was
 * really sent, and the form's step shows whether the program moved on.
 */
#include "TerminalTestSupport.h"

#include "controls/ActionList.h"
#include "controls/DataSource.h"
#include "core/Config.h"
#include "core/PaKopfListe.h"
#include "core/PaPosListe.h"
#include "terminal/PesoraMainForm.h"
#include "terminal/ProduktionenView.h"

#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

class ProduktionenViewTest : public TerminalTest {
protected:
    // A logged-in module and a shown main window at step 0.
    TPesoraMainForm& Start(const std::vector<Setting>& settings = {}) {
        // The checks here are EXPECT, since gtest's ASSERT returns without a value and this method
        // must return a reference.
        TKalvioModul& modul = MakeModul(settings);
        EXPECT_TRUE(modul.IsUserOk(QStringLiteral("demo"), QStringLiteral("demo")));
        m_form = std::make_unique<TPesoraMainForm>(modul);
        m_form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
        // The current view can still be null when the window is exposed, so the first view is
        // awaited before a test touches it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_form->CurrentView() != nullptr; }));
        return *m_form;
    }
    void TearDown() override {
        // The form was built on the module, so it goes before the base class cleans up. The
        // tapping timer belongs to the form and ends with it.
        m_form.reset();
        TerminalTest::TearDown();
    }
    TProduktionenView& View() {
        // The cast is unchecked and m_form is null before Start, so Start must have run.
        return *static_cast<TProduktionenView*>(m_form->View(TStepView::Produktionen));
    }
    TvykMemTable& Orders() { return *m_modul->PaKopfListe()->dsPak(); }
    QString LastParam(const QString& command, const QString& name) {
        // Without a request the result is an empty string, which fails a comparison with a number
        // instead of reading past the array.
        const QJsonArray requests = m_sim.Requests(command);
        return requests.isEmpty() ? QString() : vykRequestParam(requests.last(), name);
    }
    // Taps every message that stands, noting its text.
    void TapMessages(QStringList& ASeen) {
        // The timer runs until the form is destroyed and writes into the caller's list, so that
        // list must outlive any event processing in the test.
        auto* tapper = new QTimer(m_form.get());
        QObject::connect(tapper, &QTimer::timeout, m_form.get(), [this, &ASeen] {
            // An answered message can still stand at the next tick; without the second condition
            // its text would be noted twice.
            if (View().MessageWaiting() && !View().MessageAnswered()) {
                ASeen << View().MessageLabel()->text();
                QTest::mouseClick(View().MessageLabel(), Qt::LeftButton);
            }
        });
        tapper->start(30);
    }

    std::unique_ptr<TPesoraMainForm> m_form;
};

TEST_F(ProduktionenViewTest, ModeButtonSwitchesBetweenBAndC) {
    TPesoraMainForm& form = Start();
    EXPECT_EQ(LastParam("GetPaKopfListe_Dormak", "Mode"), QStringLiteral("0"));
    // The button names the mode it leads to, not the current one: in B it reads "C-Wiegung", and
    // after the switch "B-Wiegung".
    EXPECT_EQ(View().actChangeMode->text(), QStringLiteral("C-Wiegung"));
    EXPECT_TRUE(View().NextAction()->isEnabled());
    EXPECT_FALSE(View().actSonderfunctions1->isVisible());
    EXPECT_GT(View().grPak->model()->rowCount(), 0);

    View().actChangeMode->trigger();
    EXPECT_EQ(LastParam("GetPaKopfListe_Dormak", "Mode"), QStringLiteral("1"));
    EXPECT_EQ(View().actChangeMode->text(), QStringLiteral("B-Wiegung"));
    EXPECT_EQ(View().HeaderLabel()->palette().color(QPalette::Window), QColor(0, 0x80, 0));
    EXPECT_EQ(form.ModusPanel()->text(), QStringLiteral("Modus:C-Wiegung"));
    EXPECT_EQ(form.Step(), 0);
    EXPECT_TRUE(View().actChangeMode->isEnabled());
}

TEST_F(ProduktionenViewTest, NextRightAfterALoadTakesTheSelectedOrder) {
    TPesoraMainForm& form = Start();
    ASSERT_EQ(m_modul->PaKopfListe()->PakIdNr(), 0) << "no order is current after a load";
    // The table already stands on a row although PakIdNr is still 0. Next has to take the order
    // from that row, or it would ask for the positions of order 0.
    const int firstOrder = Orders().CurrentRecord().Value("pak_idnr").toInt();
    ASSERT_NE(firstOrder, 0);
    QStringList seen;
    TapMessages(seen);
    View().NextAction()->trigger();
    EXPECT_EQ(LastParam("GetPaPosListe_Dormak", "PakIdNr"), QString::number(firstOrder));
    EXPECT_EQ(form.Step(), 1);
    EXPECT_EQ(m_modul->PaPosListe()->PakIdNr(), firstOrder);
}

// A list that fails to load says why; it is never shown as an empty list.
TEST_F(ProduktionenViewTest, PositionsThatFailToLoadSaySoAndKeepTheOrderList) {
    TPesoraMainForm& form = Start();
    TvykTransportSettings quick;
    // Half a second is shorter than the 3 second hang below, so the first case ends in a time-out
    // and not in a late answer.
    quick.RequestTimeoutMs = 500;
    TvykAppServerFunctions::SetSettings(quick);
    QStringList seen;
    TapMessages(seen);
    const struct {
        const char* name;
        QJsonObject fault;
        const char* reason;
    } cases[] = {
        {"time-out",
         {{"command", "GetPaPosListe_Dormak"}, {"kind", "hang"}, {"seconds", 3}},
         "Zeitüberschreitung"},
        {"server error",
         {{"command", "GetPaPosListe_Dormak"},
          {"kind", "error"},
          {"code", "D09"},
          {"text", "kaputt"}},
         "D09 - kaputt"},
    };
    for (const auto& c : cases) {
        seen.clear();
        // Each case starts from the same order; a failed load leaves the form at step 0, so Next
        // can be triggered again.
        ASSERT_TRUE(Orders().Locate("pak_idnr", {5001})) << c.name;
        m_sim.AddFault(c.fault);
        View().NextAction()->trigger();
        // The list was cleared for this case, so the text found is this case's message and not the
        // previous one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); })) << c.name;
        EXPECT_TRUE(seen.last().startsWith(
            QStringLiteral("Die Positionen des Auftrags konnten nicht geladen werden.\n")))
            << c.name << ": " << seen.last().toStdString();
        EXPECT_TRUE(seen.last().contains(QString::fromUtf8(c.reason)))
            << c.name << ": " << seen.last().toStdString();
        EXPECT_EQ(form.Step(), 0) << c.name;
    }

    // The order list likewise: the status bar does not say "OK" over an empty list.
    seen.clear();
    m_sim.AddFault({{"command", "GetPaKopfListe_Dormak"}, {"kind", "http"}, {"status", 500}});
    // Showing step 0 again loads the order list anew, although the form is already there; this
    // load meets the HTTP 500, whose status appears in the message as "500 - ".
    form.ShowStep(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }));
    EXPECT_TRUE(seen.last().startsWith(
        QStringLiteral("Die Produktionsaufträge konnten nicht geladen werden.\n500 - ")))
        << seen.last().toStdString();
    EXPECT_EQ(form.StatusPanel()->text(), QStringLiteral("Status: Auftragsliste nicht geladen"));
}

TEST_F(ProduktionenViewTest, NextWarnsAboutArticleFlagsOneTapEach) {
    TPesoraMainForm& form = Start();
    ASSERT_TRUE(Orders().Locate("pak_idnr", {5002}));
    QStringList seen;
    TapMessages(seen);
    View().NextAction()->trigger();
    // The whole list is compared, so a repeated warning or a changed order fails too.
    EXPECT_EQ(seen, QStringList({"ACHTUNG! BIO!", "ACHTUNG! Ohne Gentechnik!"}));
    EXPECT_EQ(LastParam("GetPaPosListe_Dormak", "PakIdNr"), QStringLiteral("5002"));
    EXPECT_EQ(form.Step(), 1);
}

TEST_F(ProduktionenViewTest, RefreshKeepsTheSelectedOrderAndNeverRunsDuringAMessage) {
    Start();
    ASSERT_TRUE(Orders().Locate("pak_idnr", {5002}));
    const int loads = RequestCount("GetPaKopfListe_Dormak");
    // The timer's handler is called directly: one call must give one request, and the selection
    // must survive the reload.
    View().Timer1Timer();
    EXPECT_EQ(RequestCount("GetPaKopfListe_Dormak"), loads + 1);
    EXPECT_EQ(Orders().CurrentRecord().Value("pak_idnr").toInt(), 5002);
    EXPECT_EQ(m_modul->PaKopfListe()->PakIdNr(), 5002);

    // Runs while ShowMessagePanel below is waiting. The refresh comes before the click, because
    // after the click the message would no longer stand in its way.
    QTimer::singleShot(30, &View(), [&] {
        View().Timer1Timer();  // the refresh timer fires while the message stands
        View().pnlMessageClick();
    });
    View().ShowMessagePanel(QStringLiteral("ACHTUNG! BIO!"), true);
    // Still one more than at the start: the refresh during the message sent no request.
    EXPECT_EQ(RequestCount("GetPaKopfListe_Dormak"), loads + 1);
}

TEST_F(ProduktionenViewTest, EmptyListKeepsNextDisabled) {
    Start({{"Main", "Bereich", "77"}});
    EXPECT_EQ(Orders().RecordCount(), 0);
    EXPECT_FALSE(View().NextAction()->isEnabled());
    View().Timer1Timer();
    EXPECT_FALSE(View().NextAction()->isEnabled());
    // A trigger from code does not need a clickable button, so the step is checked as well.
    View().NextAction()->trigger();
    EXPECT_EQ(m_form->Step(), 0);
}

TEST_F(ProduktionenViewTest, ProductionControlHidesTheModeAndBigBagButtons) {
    Start({{"Main", "Mode", "2"}});
    EXPECT_FALSE(View().actChangeMode->isVisible());
    EXPECT_FALSE(View().actSonderfunctions1->isVisible());
    EXPECT_FALSE(View().actSonderfunctions2->isVisible());
    EXPECT_EQ(View().HeaderLabel()->text(), QStringLiteral("Produktionskontrolle"));
}

TEST_F(ProduktionenViewTest, BigBagRunsWithoutOrderAndTheLeftOverNoteIsReported) {
    // Bereich 77 gives an empty order list, as in the test of the disabled Next, so BigBag has to
    // start without any order.
    TPesoraMainForm& form = Start(
        {{"Main", "Mode", "3"}, {"BigBag", "TestOhneAnlage", "1"}, {"Main", "Bereich", "77"}});
    EXPECT_EQ(View().actChangeMode->text(), QStringLiteral("BigBag belegen"));
    EXPECT_TRUE(View().actSonderfunctions2->isVisible());
    // Leaves a note for order 5005, which the refresh below must report once and then clear.
    ASSERT_TRUE(m_modul->WriteMerkInfoStartBigBagInfos(5005, 0).Success);
    QStringList seen;
    TapMessages(seen);
    View().Timer1Timer();
    EXPECT_EQ(seen, QStringList({"Es muss eventuell manuell gebucht werden bei PA-ID: 5005"}));
    int pakIdNr = -1;
    int vorgang = -1;
    EXPECT_FALSE(m_modul->ReadMerkInfoBigBagInfo(pakIdNr, vorgang)) << "the note is cleared";

    View().actSonderfunctions2->trigger();
    EXPECT_EQ(m_modul->BigBagModus(), TvykBigBagModus::bbmLeerfahren);
    // Step 1 is the BigBag weighing view here, where the other modes show the positions.
    EXPECT_EQ(form.Step(), 1);
    EXPECT_EQ(form.CurrentView(), form.View(TStepView::WaageBigBag));
    EXPECT_GT(RequestCount("GetLagerOrtBestandList"), 0);
}

}  // namespace
