/*
 * Drives the BigBag weighing view through the real main window, with a simulated server behind it
 * and, for the later fixtures, a simulated PLC reached over OPC UA. The fixtures build on one
 * another: the base logs in, shows the window and taps waiting messages into m_seen; the dosing
 * layer hangs a BigBag on place 0 and opens order 5005; the PLC layers switch the test mode off. A
 * test scans codes or triggers actions, then compares what the view shows, what the component
 * holds and what the server was sent. Places must be assigned and confirmed before an order is
 * opened. Notices, timers and message taps run in the event loop, so a check usually needs a
 * Deliver or a wait before it.
 */
#include "TerminalTestSupport.h"

#include "appserver/AppServerFunctions.h"
#include "bigbag/DosingSequence.h"
#include "bigbag/WaageBigBag.h"
#include "controls/ActionList.h"
#include "controls/Button.h"
#include "controls/CurrencyEdit.h"
#include "controls/TextEdit.h"
#include "core/Config.h"
#include "core/Lagerbestaende.h"
#include "core/MerkInfos.h"
#include "core/PaKopfListe.h"
#include "core/PaPosListe.h"
#include "support/PlcSimProcess.h"
#include "terminal/LagerplatzAuswahlForm.h"
#include "terminal/PesoraMainForm.h"
#include "terminal/ProduktionenView.h"
#include "terminal/WaageBigBagView.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// The number is padded with zeros to eight digits behind the prefix 95, so place 15 gives
// "9500000015". The prefix is what sets a place code apart from a reference code when both go into
// the same input field.
QString PlatzCode(int ALpIdNr) {
    return QStringLiteral("95%1").arg(ALpIdNr, 8, 10, QLatin1Char('0'));
}

// Works like PlatzCode, with the prefix 10 and ten digits: reference 1000050 gives "100001000050".
QString ReferenzCode(int ALzrIdNr) {
    return QStringLiteral("10%1").arg(ALzrIdNr, 10, 10, QLatin1Char('0'));
}

// An article of the stand-in's demo data with the dosing values of the BigBag
// station: fine and coarse flow, the switch-over point and the overrun.
QVariantMap BigBagArticle(const char* AArtNr, const char* ABez, int AFeinstrom, int AGrobstrom,
                          int AUmschaltung, int ANachlauf) {
    // The four dosing values sit in a nested map under "bigbag". The refusal cases pass 0 for one
    // of them to get an article that counts as incomplete, such as R9001 with a fine flow of 20
    // and a coarse flow of 0. Fine flow comes before coarse flow in the argument list, so swapped
    // numbers would still compile.
    return QVariantMap{{"artnr", AArtNr},
                       {"artbez", ABez},
                       {"art_einh", "kg"},
                       {"bigbag", QVariantMap{{"Feinstrom", AFeinstrom},
                                              {"Grobstrom", AGrobstrom},
                                              {"GF_Umschaltung", AUmschaltung},
                                              {"Nachlauf", ANachlauf}}}};
}

// A stock row without a date, as the server may hold one.
QVariantMap Undatiert(QJsonObject ARow) {
    // The row is taken by value, so the caller's row keeps its date. Inserting an existing key
    // replaces its value: the key stays in the row with a JSON null, which is not the same as a
    // row without the key.
    ARow.insert(QStringLiteral("lew_datum"), QJsonValue::Null);
    return ARow.toVariantMap();
}

// The BigBag station with the component in test mode and a tick count that
// stands still unless a test moves it (the line counts as online meanwhile).
class WaageBigBagViewTest : public TerminalTest {
protected:
    // Extends the list of the parent fixture rather than replacing it, so the message setting made
    // there stays in force. The PLC fixtures hand TestOhneAnlage to Start again with the value 0,
    // and that later value has to win over the 1 set here.
    std::vector<Setting> BaseSettings() const override {
        std::vector<Setting> settings = TerminalTest::BaseSettings();
        settings.push_back({"Main", "Mode", "3"});
        settings.push_back({"BigBag", "TestOhneAnlage", "1"});
        return settings;
    }
    // Both clocks are read through the fixture at each call, so a test moves time by changing
    // m_tick or m_steadyMs and needs no real waiting. The two are separate: m_tick decides whether
    // the line counts as online, m_steadyMs how long an unanswered save stays uncertain. The
    // lambdas hold this, so the module must not use them after the fixture is gone.
    void PrepareEnvironment(TKalvioModulEnvironment& AEnvironment) override {
        AEnvironment.BigBag.TickCount = [this] { return m_tick; };
        AEnvironment.SteadyClockMs = [this] { return m_steadyMs; };
    }
    // The form was built on the module, and its tapper timer calls back into this fixture. It
    // therefore goes first, before the parent class takes down what it set up.
    void TearDown() override {
        m_form.reset();
        TerminalTest::TearDown();
    }

    // Brings the station up in a fixed order: module with the settings given, login, window, first
    // view, then the tapper. It uses EXPECT instead of ASSERT because a function that returns a
    // value cannot contain ASSERT. A failed step is therefore reported while the function runs on.
    // Nearly all helpers below go through m_form or m_modul, so this comes first in a test.
    TPesoraMainForm& Start(const std::vector<Setting>& ASettings = {}) {
        TKalvioModul& modul = MakeModul(ASettings);
        EXPECT_TRUE(modul.IsUserOk(QStringLiteral("demo"), QStringLiteral("demo")));
        m_form = std::make_unique<TPesoraMainForm>(modul);
        m_form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_form->CurrentView() != nullptr; }));
        // The form is parent of the timer and context of the connection, so resetting m_form ends
        // the tapping too. The timer fires in nested event loops as well, which lets a message be
        // answered while the call that raised it is still waiting.
        auto* tapper = new QTimer(m_form.get());
        QObject::connect(tapper, &QTimer::timeout, m_form.get(), [this] {
            // A tapped message may stand for a few ticks more, until its wait
            // notices the tap: it is noted once.
            if (!View().MessageWaiting()) {
                // Once no message stands, the next one counts as new even if its text is the same
                // as the last.
                m_tapped = false;
                return;
            }
            if (View().MessageAnswered()) {
                return;
            }
            const QString text = View().MessageLabel()->text();
            // A waiting message is noted if nothing was tapped since the last gap, if the test has
            // cleared m_seen, or if the text differs from the last one noted. So message B that
            // follows A without a gap is noted, while A that still stands after its tap is not
            // noted twice.
            if (!m_tapped || m_seen.isEmpty() || m_seen.last() != text) {
                m_seen << text;
                // The picture is taken before the tap, while the message is still on the screen.
                // Its number is the position in m_seen, so it starts again at 1 after a test
                // clears the list.
                Bild(QStringLiteral("meldung%1").arg(m_seen.size()));
            }
            m_tapped = true;
            View().pnlMessageClick();
        });
        tapper->start(20);
        return *m_form;
    }
    // "BigBag belegen" on the order list.
    void OpenBelegung() {
        // An ASSERT in a helper leaves the helper, not the test that called it. Where a test must
        // stop with it, the call is wrapped in ASSERT_NO_FATAL_FAILURE, as the later tests do.
        auto& orders = *static_cast<TProduktionenView*>(m_form->View(TStepView::Produktionen));
        orders.actChangeMode->trigger();
        ASSERT_EQ(m_form->CurrentView(), &View());
        ASSERT_EQ(m_modul->BigBagModus(), TvykBigBagModus::bbmSiloBelegung);
    }
    // The cast is not checked at run time: it relies on the form's view for this step being of
    // that class. It also dereferences m_form, so it can be used from Start until TearDown.
    TWaageBigBagView& View() {
        return *static_cast<TWaageBigBagView*>(m_form->View(TStepView::WaageBigBag));
    }
    TvykWaageBigBag& Waage() { return *m_modul->WaageBigBag(); }
    TvykLagerort_RCV& Rcv(int APlatz) { return Waage().SSDB_PLS_RCV().Lagerort(APlatz); }
    TvykLagerort_SND& Snd(int APlatz) { return Waage().SSDB_PLS_SND().Lagerort(APlatz); }
    // Lets the notices the component raised reach the view.
    static void Deliver() { QTest::qWait(0); }
    // Runs one read cycle of the component by hand and then lets its notices through. In test mode
    // this is the step in which a freshly assigned place becomes confirmed, so tests without a PLC
    // call it after Assign.
    void Tick() {
        Waage().TimerReadTimer();
        Deliver();
    }
    // Types the code and ends it with Return, as a scanner would. The check for an enabled field
    // matters because a closed input would otherwise swallow the code and the test would fail much
    // later, at some unrelated comparison.
    void Scan(const QString& ACode) {
        TvykcxTextEdit* field = View().BarcodeEdit();
        ASSERT_TRUE(field->isEnabled()) << "the input is closed";
        field->setText(ACode);
        QTest::keyClick(field, Qt::Key_Return);
        Deliver();
    }
    // Opens the assignment of place APlatz and scans both codes.
    void Assign(int APlatz, const QStringList& ACodes) {
        // Calls the view's method directly instead of the button, which also reaches places whose
        // button is disabled. APlatz counts from 0, while the view's texts count from 1: place 0
        // is "BigBag 1". A refused code closes the input, so a code after it would fail in Scan;
        // the refusal cases therefore put the refused code last.
        View().DoLagerortMethode1(APlatz);
        for (const QString& code : ACodes) {
            Scan(code);
        }
    }

    // With VYK_SCREENSHOT_DIR set (a run under Xvfb on the xcb platform), the
    // screen as the operator sees it, for looking at the windows by eye.
    void Bild(const QString& AName) {
        // Does nothing unless the variable names a directory, so ordinary runs neither need a real
        // screen nor write files. The result of the save is not looked at, so a picture that
        // cannot be written fails no test.
        const QString dir = qEnvironmentVariable("VYK_SCREENSHOT_DIR");
        QScreen* screen = QGuiApplication::primaryScreen();
        if (dir.isEmpty() || screen == nullptr || !m_form) {
            return;
        }
        m_form->repaint();  // what was just shown reaches the screen first
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        QString name = QString::fromLatin1(test->name()) + QLatin1Char('-') + AName;
        // Names of parameterised tests contain a slash before the parameter, which would be read
        // as a directory in the file name. "EndsWithTheDoseOnRecordAndTheViewFree/SaveLost"
        // becomes one name with an underscore.
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        screen->grabWindow(0).save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    std::unique_ptr<TPesoraMainForm> m_form;
    std::uint32_t m_tick = 5000;
    // The clock that tells how long a save without an answer may still arrive.
    std::int64_t m_steadyMs = 0;
    // The messages of the BigBag view in the order they appeared. Tests clear the list before a
    // step whose messages they want to compare in full; messages on the order list do not land
    // here and need a MessageTapper.
    QStringList m_seen;
    bool m_tapped = false;
};

// Joins the messages so that one comparison covers their number, order and text: two messages A
// and B become "A | B", and no message at all becomes an empty string. The std::string form is
// readable in the test output.
std::string Text(const QStringList& ATexts) {
    return ATexts.join(QStringLiteral(" | ")).toStdString();
}

// The same assignment is made once with the place first and once with the reference first, and
// both must end in the same state. The values are followed through three stages: the component's
// own record, the mirror of the PLC side, and the labels, which are compared after the confirming
// tick.
TEST_F(WaageBigBagViewTest, BothScanOrdersAssignAPlaceThatIsMirroredAndConfirmed) {
    Start();
    OpenBelegung();
    EXPECT_FALSE(View().BarcodeEdit()->isEnabled()) << "no assignment is open yet";
    EXPECT_EQ(View().Platz(0).actMethode1->text(), QStringLiteral("BigBag 1 belegen"));
    EXPECT_FALSE(View().WiegungPanel()->isVisible());

    Assign(0, {PlatzCode(15), ReferenzCode(1000050)});
    EXPECT_EQ(Text(m_seen), "");
    EXPECT_EQ(Rcv(0).ArtikelNr, QStringLiteral("R1006"));
    EXPECT_EQ(Rcv(0).Artikelbezeichnung(), QStringLiteral("Weizenmehl Type 550"));
    EXPECT_EQ(Rcv(0).LzrIdNr, 1000050);
    EXPECT_EQ(Rcv(0).LbsIdNr, 50);
    EXPECT_EQ(Rcv(0).Grobstrom, 80);
    EXPECT_EQ(Rcv(0).Feinstrom, 20);
    EXPECT_DOUBLE_EQ(Rcv(0).GF_Umschaltung, 5.5);
    EXPECT_DOUBLE_EQ(Rcv(0).Nachlauf, 0.8);
    EXPECT_EQ(Snd(0).Mirror_ArtikelNr(), QStringLiteral("R1006"));
    EXPECT_EQ(Snd(0).Mirror_Chargencode(), QStringLiteral("1000050"));
    EXPECT_FALSE(View().BarcodeEdit()->isEnabled());
    // A reference number back at 0 shows that the scan state was reset after success. Otherwise
    // the next assignment would begin with half of the previous one already entered.
    EXPECT_EQ(View().BigBagEinhaengenLzrIdNr(), 0);

    // Reference first, then the place; a learned after-run stays.
    Rcv(1).Nachlauf = 0.3;
    // The after-run of place 1 was set to 0.3 just before, as if learned from earlier doses. An
    // assignment fills in the article's after-run where none is known, as place 0 got 0.8, but
    // must not overwrite the existing value.
    Assign(1, {ReferenzCode(1000051), PlatzCode(16)});
    EXPECT_EQ(Rcv(1).LzrIdNr, 1000051);
    EXPECT_EQ(Snd(1).Mirror_Chargencode(), QStringLiteral("1000051"));
    EXPECT_DOUBLE_EQ(Rcv(1).Nachlauf, 0.3);

    // The mirrors already match at this point, yet the status becomes 2 only in a read cycle.
    // Without this tick the status label of place 0 and the two action states below would still be
    // those of an unconfirmed place.
    Tick();
    EXPECT_EQ(Snd(0).Status(), 2) << "confirmed at the next tick";
    EXPECT_EQ(Snd(1).Status(), 2);
    EXPECT_EQ(View().Platz(0).lblStatus->text(), QStringLiteral("BigBag eingehängt"));
    EXPECT_EQ(View().Platz(0).lblArtikelNr->text(), QStringLiteral("R1006"));
    EXPECT_EQ(View().Platz(0).lblCharge->text(), QStringLiteral("LZR-ID: 1000050 LBS-ID: 50"));
    EXPECT_EQ(View().Platz(2).lblStatus->text(), QStringLiteral("BigBag NICHT eingehängt"));
    EXPECT_FALSE(View().Platz(0).actMethode1->isEnabled()) << "the place is taken";
    EXPECT_TRUE(View().Platz(0).actMethode2->isEnabled()) << "and can be cleared";
    EXPECT_TRUE(View().Platz(2).actMethode1->isEnabled());

    // Clearing has to empty the component's record, the mirror and the label together. If the
    // mirror stayed set, the place would still count as taken and could not be assigned again.
    View().Platz(0).actMethode2->trigger();
    Deliver();
    EXPECT_TRUE(Rcv(0).ArtikelNr.isEmpty());
    EXPECT_TRUE(Snd(0).Mirror_ArtikelNr().isEmpty());
    EXPECT_TRUE(View().Platz(0).lblArtikelNr->text().isEmpty());
    EXPECT_TRUE(View().Platz(0).actMethode1->isEnabled());
    EXPECT_TRUE(m_modul->LogFileLines().join('\n').contains("Silobelegung Platz: 1 LbsIdNr: 51"));
}

TEST_F(WaageBigBagViewTest, RefusedScansAssignNothingAndStartOver) {
    // Four articles each lack one of the dosing values and differ in nothing else that matters, so
    // the message tells which check refused them. The fifth stock row belongs to R9001 as well,
    // but has no date; its expected message is about the date, so that check comes before the one
    // for the coarse flow.
    ASSERT_TRUE(m_sim.Seed(QJsonObject::fromVariantMap(QVariantMap{
        {"articles", QVariantList{BigBagArticle("R9001", "Ohne Grobstrom", 20, 0, 5, 1),
                                  BigBagArticle("R9002", "Ohne Feinstrom", 0, 80, 5, 1),
                                  BigBagArticle("R9003", "Ohne Umschaltung", 20, 80, 0, 1),
                                  BigBagArticle("R9004", "Ohne Nachlauf", 20, 80, 5, 0)}},
        {"stock", QVariantList{
                      StockRow(901, 9000001, "R9001", 18, "today+10", 500).toVariantMap(),
                      StockRow(902, 9000002, "R9002", 18, "today+10", 500).toVariantMap(),
                      StockRow(903, 9000003, "R9003", 18, "today+10", 500).toVariantMap(),
                      StockRow(904, 9000004, "R9004", 18, "today+10", 500).toVariantMap(),
                      Undatiert(StockRow(905, 9000005, "R9001", 18, "today", 500)),
                  }}})));
    // The settings count the line's places from 1, so Lagerplatz2 belongs to index 1. That place
    // then takes storage place 16 and refuses 15, while index 3 has no storage place configured
    // and accepts 18 or 11.
    Start({{"BigBag", "Lagerplatz2", "16"}});
    OpenBelegung();

    struct Case {
        int platz;
        QStringList codes;
        QString message;
    };
    // Between them the cases refuse for a missing dosing value, a missing date, dosing data the
    // server does not have, a storage place that does not fit, a reference without stock on the
    // scanned place, and the same kind of code scanned twice. Some scan the reference first,
    // because the checks must work in both orders.
    const std::vector<Case> cases{
        {3, {PlatzCode(18), ReferenzCode(9000001)}, "Grobstrom ist nicht definiert"},
        {3, {ReferenzCode(9000002), PlatzCode(18)}, "Feinstrom ist nicht definiert"},
        {3, {PlatzCode(18), ReferenzCode(9000003)}, "GF Umschaltung ist nicht definiert"},
        {3, {PlatzCode(18), ReferenzCode(9000004)}, "Nachlauf ist nicht definiert"},
        {3, {PlatzCode(18), ReferenzCode(9000005)}, "LZR-ID ist abgelaufen!\r\n(kein Datum)"},
        {3,
         {PlatzCode(11), ReferenzCode(1000001)},
         "Dosierdaten konnten nicht geladen werden\r\nD05 - Keine BigBag-Daten für Artikel "
         "R1001"},
        {1, {PlatzCode(15), ReferenzCode(1000050)}, "Lagerplatz passt nicht zu BigBag 2"},
        {3, {PlatzCode(18), ReferenzCode(1000050)}, "LZR-D \"1000050\" nicht gefunden!"},
        {3, {PlatzCode(18), PlatzCode(18)}, "Es wurde schon ein Lagerplatz eingescannt!"},
        {3,
         {ReferenzCode(9000001), ReferenzCode(9000001)},
         "Es wurde schon ein Artikel eingescannt!"},
    };
    // All cases but one use place 3 in turn, so whatever a refusal left behind would disturb the
    // next case. That is why the article, name, flow, mirror and both scanned numbers are checked
    // for being empty after each one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        m_seen.clear();
        Assign(c.platz, c.codes);
        EXPECT_EQ(Text(m_seen), Text({c.message}));
        EXPECT_TRUE(Rcv(c.platz).ArtikelNr.isEmpty());
        EXPECT_TRUE(Rcv(c.platz).Artikelbezeichnung().isEmpty());
        EXPECT_EQ(Rcv(c.platz).Grobstrom, 0);
        EXPECT_TRUE(Snd(c.platz).Mirror_ArtikelNr().isEmpty());
        EXPECT_EQ(View().BigBagEinhaengenLpIdNr(), 0) << "the next assignment starts from scratch";
        EXPECT_EQ(View().BigBagEinhaengenLzrIdNr(), 0);
        EXPECT_FALSE(View().BarcodeEdit()->isEnabled());
    }
    m_seen.clear();
    // Counterpart to the case that was refused for BigBag 2: the same place with storage place 16
    // goes through. This shows that the refusal came from the storage place and that ten refusals
    // have not blocked the view.
    Assign(1, {PlatzCode(16), ReferenzCode(1000051)});
    EXPECT_TRUE(m_seen.isEmpty()) << "the configured line place is accepted";
    EXPECT_EQ(Rcv(1).LzrIdNr, 1000051);
}

TEST_F(WaageBigBagViewTest, AnAssignmentTheComponentRefusesLeavesThePlaceAsItWas) {
    Start();
    OpenBelegung();
    // The assignment is opened while the place is still free, and the mirror is set afterwards.
    // The check made on opening has therefore passed already, and it is the component that must
    // refuse when the second code is in.
    View().DoLagerortMethode1(2);
    // The PLC reports the place taken while the operator scans.
    Snd(2).SetMirror_ArtikelNr(QStringLiteral("R1007"));
    Deliver();
    Scan(PlatzCode(16));
    Scan(ReferenzCode(1000051));
    EXPECT_EQ(Text(m_seen), "Platz 2 ist schon belegt!");
    // The component's record must be as empty as before, although the article's data had been
    // looked up for the assignment. A half-filled record would show an article that was never
    // accepted for the line.
    EXPECT_TRUE(Rcv(2).ArtikelNr.isEmpty());
    EXPECT_TRUE(Rcv(2).Artikelbezeichnung().isEmpty());
    EXPECT_EQ(Rcv(2).LzrIdNr, 0);
    EXPECT_EQ(Rcv(2).Grobstrom, 0);
    EXPECT_TRUE(View().Platz(2).lblArtikelNr->text().isEmpty());
    EXPECT_EQ(View().Platz(2).lblCharge->text(), QStringLiteral("LZR-ID: 0 LBS-ID: 0"));

    m_seen.clear();
    // The second attempt stops earlier: the mirror is still set, so opening the assignment is
    // refused with another message and the input stays closed.
    View().DoLagerortMethode1(2);
    EXPECT_EQ(Text(m_seen), "Artikel oder Charge an der Anlage noch gesetzt!");
    EXPECT_FALSE(View().BarcodeEdit()->isEnabled());
}

TEST_F(WaageBigBagViewTest, WeighingShowsTheOrdersPositionsAndNoticesNeverMoveTheirCursor) {
    TPesoraMainForm& form = Start();
    // Place 0 holds R1006, confirmed and hung in.
    OpenBelegung();
    Assign(0, {PlatzCode(15), ReferenzCode(1000050)});
    Tick();
    // Leaving through the view's own action matters, because that is what sets the sub-mode back
    // to weighing. The comparison two lines down depends on it.
    View().PrevAction()->trigger();
    ASSERT_EQ(form.Step(), 0);
    EXPECT_EQ(m_modul->BigBagModus(), TvykBigBagModus::bbmWiegung) << "set back when left";

    auto& orders = *static_cast<TProduktionenView*>(form.View(TStepView::Produktionen));
    ASSERT_TRUE(m_modul->PaKopfListe()->dsPak()->Locate("pak_idnr", {5005}));
    // "Weiter" sets its sub-mode before the view is shown, whatever stood before.
    m_modul->SetBigBagModus(TvykBigBagModus::bbmLeerfahren);
    orders.NextAction()->trigger();
    ASSERT_EQ(form.CurrentView(), &View());
    EXPECT_EQ(View().Grid()->model()->rowCount(), 2) << "the open positions of the order";
    EXPECT_EQ(View().Platz(0).actMethode1->text(), QStringLiteral("BigBag 1 verwenden"));
    EXPECT_EQ(View().Platz(0).lblBestand->text(), QStringLiteral("1.000,000 KG"))
        << "the stock of R1006 on BB1";
    EXPECT_TRUE(View().Platz(1).lblBestand->text().isEmpty()) << "R1006 on BB2, but no BigBag";
    EXPECT_TRUE(View().Platz(0).actMethode1->isEnabled());
    EXPECT_TRUE(View().Platz(0).actMethode2->isEnabled());
    EXPECT_FALSE(View().Platz(1).actMethode1->isEnabled());
    EXPECT_TRUE(View().AutomatischWiegenAction()->isEnabled());
    EXPECT_FALSE(View().AutomatischWiegenBreakAction()->isEnabled());
    EXPECT_FALSE(View().PrintAction()->isEnabled());
    EXPECT_TRUE(View().WiegungPanel()->isVisible());

    // The view and this test share one table of positions, so a refresh that walks through it
    // would also move the row the operator has chosen. Ten notices are raised with the cursor on
    // row 1, and it must still be there afterwards. The spy proves that the ten refreshes really
    // took place.
    TvykMemTable& pap = *m_modul->PaPosListe()->dsPap();
    pap.First();
    QSignalSpy shown(&View(), &TWaageBigBagView::DataChangeShown);
    for (int notice = 0; notice < 10; ++notice) {
        Waage().DoTestDataChange();
        Deliver();
    }
    EXPECT_EQ(shown.count(), 10);
    EXPECT_EQ(pap.RecNo(), 1) << "the position the operator stands on stays current";

    // With the line's status at 1 a run is under way, so place 0 loses its start button although
    // it is hung in, confirmed and has stock.
    Waage().WriteTestStatus(1);
    Deliver();
    EXPECT_FALSE(View().Platz(0).actMethode1->isEnabled()) << "a run goes on";
    EXPECT_EQ(View().StatusAnlageLabel()->text(), QStringLiteral("1"));
}

TEST_F(WaageBigBagViewTest, ShowingTheViewAgainKeepsOneHandlerAndLeavingItRemovesIt) {
    TPesoraMainForm& form = Start();
    OpenBelegung();
    QSignalSpy shown(&View(), &TWaageBigBagView::DataChangeShown);
    // Activating the view a second time must not connect its handler again. With two connections
    // the one notice below would be shown twice and the count would be 2.
    View().ViewActivate();  // step 2 shows the view again without leaving it
    Waage().DoTestDataChange();
    Deliver();
    EXPECT_EQ(shown.count(), 1);

    View().PrevAction()->trigger();
    ASSERT_EQ(form.Step(), 0);
    // Two different changes are raised after the view was left, a test notice and a mirror that
    // takes an article. The count has to stay at 1, otherwise a hidden view would go on working
    // with the order list's data.
    Waage().DoTestDataChange();
    Snd(3).SetMirror_ArtikelNr(QStringLiteral("R1007"));
    Deliver();
    EXPECT_EQ(shown.count(), 1) << "no handler is left";
}

// ---------------------------------------------------------------------------
// Dosing

// The station with BB1 to BB4 as the line's places, place 0 holding R1006 of
// reference 1000050 (confirmed), on the positions of order 5005.
class WaageBigBagDosingTest : public WaageBigBagViewTest {
protected:
    // The input form is one shared instance that outlives a single test. Freeing it makes the next
    // test create its own instead of reusing one tied to a module that is gone.
    void TearDown() override {
        WaageBigBagViewTest::TearDown();
        TInputForm::FreeInstance();  // made with this test's module
    }
    // Maps settings 1 to 4 to storage places 15 to 18: Lagerplatz1 becomes 15 and Lagerplatz4
    // becomes 18. Together with the count from 0 elsewhere, place index 0 is storage place 15,
    // which is why the tests pair index 0 with PlatzCode(15).
    std::vector<Setting> BaseSettings() const override {
        std::vector<Setting> settings = WaageBigBagViewTest::BaseSettings();
        for (int platz = 1; platz <= 4; ++platz) {
            settings.push_back(
                {"BigBag", QStringLiteral("Lagerplatz%1").arg(platz), QString::number(14 + platz)});
        }
        return settings;
    }

    // Works without a PLC: the tick by hand confirms the place, then the assignment is left so
    // that the sub-mode is weighing again before the order is opened. Settings given here are
    // passed on to Start.
    void StartAtOrder(const std::vector<Setting>& ASettings = {}) {
        TPesoraMainForm& form = Start(ASettings);
        OpenBelegung();
        Assign(0, {PlatzCode(15), ReferenzCode(1000050)});
        Tick();
        View().PrevAction()->trigger();
        ASSERT_EQ(form.Step(), 0);
        OpenOrder();
    }
    // Expects the order list to be the current view. The order is chosen by moving the cursor of
    // the order table, which the action for the next step then reads. m_seen is cleared at the
    // end, so a test sees the messages from its own first action onwards.
    void OpenOrder() {
        auto& orders = *static_cast<TProduktionenView*>(m_form->View(TStepView::Produktionen));
        ASSERT_TRUE(m_modul->PaKopfListe()->dsPak()->Locate("pak_idnr", {5005}));
        orders.NextAction()->trigger();
        ASSERT_EQ(m_form->CurrentView(), &View());
        ASSERT_EQ(m_form->Step(), 1);
        m_seen.clear();
    }
    // The line reports the run of place APlatz finished with AKg dosed.
    void Finish(int APlatz, double AKg, double ATara) {
        // Raises the component's finished notice directly, without a line that doses. Status 11
        // stands for a finished run, and the gross weight is derived to fit the other two: 600.25
        // kg dosed on a tare of 12.5 gives 612.75.
        TvykBigBagDosingResult result;
        result.Lagerort = APlatz;
        result.Status = 11;
        result.Istgewicht_Dosierung = AKg;
        result.Tara = ATara;
        result.Bruttogewicht = ATara + AKg;
        emit Waage().Finished(&Waage(), result);
        Deliver();
    }
    // Whether a working note exists is the return value; the order and operation numbers it also
    // delivers are not needed. The note is what lets a dose be reported after its run was lost, so
    // nearly every dosing test checks when it appears and when it goes.
    bool NoteOpen() const {
        int paIdNr = 0;
        int vorgang = 0;
        return m_modul->ReadMerkInfoBigBagInfo(paIdNr, vorgang);
    }
    QJsonArray Saves() const { return m_sim.Requests(QStringLiteral("DormakSavePpsPosDetail")); }
    // The names of all requests in the order the server got them, across all commands. Taking the
    // count before an action and cutting with mid afterwards gives what that action sent.
    QStringList Commands() const {
        QStringList names;
        for (const QJsonValue& request : m_sim.Requests()) {
            names << request.toObject().value(QStringLiteral("command")).toString();
        }
        return names;
    }
};

TEST_F(WaageBigBagDosingTest, AnOrderRunSavesThePlcsWeightOnceAndReturnsToThePositions) {
    // One second instead of the normal waiting time, so that the hint about a missing finished
    // notice appears within the default limit of qWaitFor.
    StartAtOrder({{"BigBag", "FertigmeldungWarnungSekunden", "1"}});
    // 500 kg left on the reference: the run doses more than the stock holds.
    ASSERT_TRUE(m_modul->Lagerbestaende()->DoArtikelManuellAbbuchen(1000050, 50, 1, 15, 500));
    Waage().WriteTestGewichtBrutto(12.5);
    // The order needs 600 kg and the stock holds 500, so the start raises two messages, the
    // allergen warning and the stock warning. Both are warnings: once tapped, the run starts all
    // the same.
    View().Platz(0).actMethode1->trigger();
    EXPECT_EQ(Text(m_seen),
              "ACHTUNG! Allergene! | Menge des Lagerbestandes reicht nicht aus!\r\n"
              "Bestand Lagerplatz (BB1) : 500\r\nGesamtbestand LZR-ID (1000050): 500");
    ASSERT_EQ(m_form->Step(), 2) << "the dose runs at step 2";
    EXPECT_EQ(View().Run().Phase(), TBigBagRunPhase::AwaitingFinish);
    EXPECT_DOUBLE_EQ(Waage().SSDB_PLS_RCV().Sollwert, 600.0);
    EXPECT_TRUE(NoteOpen()) << "the note stands before the line doses";
    EXPECT_FALSE(View().PrevAction()->isEnabled());
    EXPECT_TRUE(View().WiegungAbbrechenAction()->isEnabled());
    EXPECT_FALSE(View().Platz(0).actMethode1->isEnabled()) << "no second start";
    // Goes past the disabled button straight to the method, to show that the view itself refuses a
    // second run. The first two messages are already compared, so mid(2) leaves the new one.
    View().DoLagerortMethode1(0);
    EXPECT_EQ(Text(m_seen.mid(2)),
              "Es läuft bereits eine Dosierung. Sie muss erst beendet werden.");
    EXPECT_EQ(Saves().size(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !View().HinweisLabel()->text().isEmpty(); }))
        << "a dose without its finished notice is pointed out";

    // Marks the requests sent up to here. Below, the names after this point are stripped of the
    // read of existing weighings, and the first that remains must be the save, so nothing else may
    // be sent ahead of it.
    const QStringList before = Commands();
    Finish(0, 600.25, 12.5);
    // A repeated notice must find the run already closed. Handled again, it would book the same
    // 600.25 kg a second time, so one single save is expected afterwards.
    Finish(0, 600.25, 12.5);  // the same notice again
    ASSERT_EQ(Saves().size(), 1) << "one dose, one weighing";
    const QJsonValue save = Saves().at(0);
    EXPECT_EQ(vykRequestParam(save, "PapIdNr"), "50051");
    EXPECT_EQ(vykRequestParam(save, "Menge"), "600.25");
    EXPECT_EQ(vykRequestParam(save, "Tara"), "12.5");
    // The correction is the part of the dose that the stock did not hold: 600.25 kg dosed less 500
    // kg left gives 100.25.
    EXPECT_EQ(vykRequestParam(save, "MengeKorrketur"), "100.25");
    EXPECT_EQ(vykRequestParam(save, "LzrIdnr"), "1000050");
    // The save first notes the weighings the position has, then saves.
    QStringList after = Commands().mid(before.size());
    after.removeAll(QStringLiteral("GetPaPosListeDetail_Dormak"));
    EXPECT_EQ(after.first(), QStringLiteral("DormakSavePpsPosDetail"));
    EXPECT_FALSE(Waage().DosingActive()) << "step 3 ended the run on the line";
    EXPECT_FALSE(NoteOpen());
    EXPECT_EQ(m_form->Step(), 1) << "back to the positions";
    EXPECT_TRUE(View().PrevAction()->isEnabled());
    EXPECT_EQ(View().Grid()->model()->rowCount(), 1) << "R1007 is still open";
    EXPECT_TRUE(View().Run().Idle());
    EXPECT_TRUE(View().HinweisLabel()->text().isEmpty());
}

// One refused start after another on the same station, each with its own cause. After each the
// view must be as if nothing had been tried: step 1, no run, no note, nothing sent to the line and
// no lock left on the position. Checking this in a row also shows that one refusal does not block
// the following start.
TEST_F(WaageBigBagDosingTest, ARefusedStartDosesNothingUnlocksAndFreesTheView) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool mengeneingabe;
        std::function<void(TInputForm&)> entry;
        std::string message;
        bool lockRefused = false;  // the one lock asked for was not taken
    };
    // Builds the answer for the quantity dialog. The inner lambda copies the weight, because it
    // runs later from a timer, after typeIn has returned.
    auto typeIn = [](double AKg) {
        return [AKg](TInputForm& AForm) {
            AForm.edtGewicht->SetValue(AKg);
            AForm.Confirm();
        };
    };
    const std::vector<Case> cases{
        {"expired",
         [this] {
             ASSERT_TRUE(m_sim.Seed(QJsonObject::fromVariantMap(QVariantMap{
                 {"stock", QVariantList{StockRow(970, 9700001, "R1006", 15, "today-2", 100)
                                            .toVariantMap()}}})));
             // The start takes its batch from the PLC's mirror, so changing the mirrored code is
             // enough to put another batch on the place. No new assignment is needed, which would
             // refuse an expired batch by itself.
             Snd(0).SetMirror_Chargencode(QStringLiteral("9700001"));
         },
         false, nullptr, "LZR-ID ist abgelaufen!"},
        {"undated",
         [this] {
             ASSERT_TRUE(m_sim.Seed(QJsonObject::fromVariantMap(QVariantMap{
                 {"stock",
                  QVariantList{Undatiert(StockRow(973, 9700004, "R1006", 15, "today", 100))}}})));
             Snd(0).SetMirror_Chargencode(QStringLiteral("9700004"));
         },
         false, nullptr, "LZR-ID ist abgelaufen!\r\n(kein Datum)"},
        {"article not in the recipe",
         [this] {
             ASSERT_TRUE(m_sim.Seed(QJsonObject::fromVariantMap(QVariantMap{
                 {"stock", QVariantList{StockRow(971, 9700002, "R1001", 15, "today+30", 50)
                                            .toVariantMap()}}})));
             Snd(0).SetMirror_Chargencode(QStringLiteral("9700002"));
         },
         false, nullptr, "Der Artikel \"R1001\" ist nicht in der Rezeptur!"},
        {"no stock line on the place",
         [this] { Snd(0).SetMirror_Chargencode(QStringLiteral("4711")); }, false, nullptr,
         "LZR-ID \"4711\" nicht gefunden!"},
        {"quantity over the open quantity", nullptr, true, typeIn(600.5),
         "Die eingegebene Menge überschreitet die offene Menge!"},
        {"quantity 0", nullptr, true, typeIn(0), "Die Menge muss größer als 0 sein!"},
        {"Esc in the quantity entry", nullptr, true, [](TInputForm& AForm) { AForm.reject(); }, ""},
        {"lock refused",
         [this] {
             m_sim.AddFault(QJsonObject{{"command", "DormakPaPosLockUnlock"},
                                        {"kind", "error"},
                                        {"code", "L01"},
                                        {"text", "Position ist gesperrt"}});
         },
         false, nullptr,
         "Die Position konnte nicht gesperrt werden.\r\nL01 - Position ist gesperrt", true},
        // Last: the older lot stays on the server for the rest of the test.
        {"an older lot of the article",
         [this] {
             // This lot is dated five days ahead, so it is not expired, but it is older than the
             // one on the place. The refusal demands that the older lot be used up first.
             ASSERT_TRUE(m_sim.Seed(QJsonObject::fromVariantMap(QVariantMap{
                 {"stock", QVariantList{StockRow(972, 9700003, "R1006", 15, "today+5", 50)
                                            .toVariantMap()}}})));
         },
         false, nullptr, "Es gibt Referenzen (LZR-ID: 9700003) mit einem geringeren Datum!"},
    };
    StartAtOrder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_seen.clear();
        const qsizetype locksBefore =
            m_sim.Requests(QStringLiteral("DormakPaPosLockUnlock")).size();
        // Puts the good batch back, because several cases replace it. Without this a case that
        // changes nothing itself would fail with the message of the one before.
        Snd(0).SetMirror_Chargencode(QStringLiteral("1000050"));
        if (c.prepare) {
            ASSERT_NO_FATAL_FAILURE(c.prepare());
        }
        if (c.mengeneingabe) {
            // The callback is armed before the action is triggered, because the checks follow
            // directly after the trigger: the dialog has to be answered while that call is still
            // running.
            WhenInputFormShows(c.entry);
            View().Platz(0).actMethode2->trigger();
        } else {
            View().Platz(0).actMethode1->trigger();
        }
        // Searches for a part, since other messages such as the allergen warning may come before
        // it. The empty text of the Esc case is found in anything, so that case is decided by the
        // checks below.
        EXPECT_NE(Text(m_seen).find(c.message), std::string::npos) << "seen: " << Text(m_seen);
        EXPECT_EQ(m_form->Step(), 1);
        EXPECT_TRUE(View().Run().Idle());
        EXPECT_FALSE(Waage().DosingActive()) << "nothing went to the line";
        EXPECT_FALSE(NoteOpen());
        EXPECT_TRUE(View().PrevAction()->isEnabled());
        const QJsonArray locks = m_sim.Requests(QStringLiteral("DormakPaPosLockUnlock"));
        // Adds 1 for a lock and takes 1 off for a release, looking only at requests of this case.
        // A lock that is given back ends at 0. A refused lock was never held and needs no release,
        // so its single request may leave 1.
        int locked = 0;
        for (qsizetype i = locksBefore; i < locks.size(); ++i) {
            locked += vykRequestParam(locks.at(i), "Sperre") == "True" ? 1 : -1;
        }
        EXPECT_LE(locked, c.lockRefused ? 1 : 0) << "every lock taken is released";
    }
}

}  // namespace

namespace {

// The same station against the stand-in PLC over OPC UA.
class WaageBigBagViewPlcTest : public WaageBigBagViewTest {
protected:
    // The PLC must run before Start, because its address goes into the settings there. A fatal
    // failure in SetUp makes the test framework skip the test body, so no test waits for a line
    // that does not exist.
    void SetUp() override {
        WaageBigBagViewTest::SetUp();
        ASSERT_TRUE(m_plc.Start()) << m_plc.Error().toStdString();
    }
    void StartWithPlc() {
        Start({{"BigBag", "TestOhneAnlage", "0"}, {"BigBag", "OpcUaEndpoint", m_plc.Url()}});
        // The connection comes up in the background, and until then the places cannot be assigned.
        // The limit of 20 seconds is long because the client has to connect and read before the
        // component counts as online.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Waage().Online(); }, 20000));
        OpenBelegung();
    }
    // Builds the node address the simulated PLC publishes, with quoted names and the place index
    // in brackets, such as ns=3;s="SSDB_PLS_SND"."Lagerorte"[1]."Mirror_Chargencode". Tests use it
    // to read or overwrite a value on the PLC's side, past the component.
    static QString MirrorNode(int APlatz, const char* AField) {
        return QStringLiteral("ns=3;s=\"SSDB_PLS_SND\".\"Lagerorte\"[%1].\"%2\"")
            .arg(APlatz)
            .arg(QLatin1String(AField));
    }

    PlcSimProcess m_plc;
};

TEST_F(WaageBigBagViewPlcTest, AnAssignmentIsMirroredAndConfirmedOrShownAsNotConfirmed) {
    StartWithPlc();
    ASSERT_FALSE(Waage().TestModus());
    EXPECT_TRUE(View().Platz(0).actMethode1->isEnabled()) << "the line is reachable";

    Assign(0, {PlatzCode(15), ReferenzCode(1000050)});
    EXPECT_EQ(Text(m_seen), "");
    // Asks the PLC itself rather than the component's copy, which proves that the batch was really
    // written over OPC UA and mirrored there.
    EXPECT_EQ(m_plc.Get(MirrorNode(0, "Mirror_Chargencode"))["value"].toString(), "1000050");
    Tick();
    EXPECT_EQ(Rcv(0).Status, 2) << "the mirrors matched at the next tick";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return View().Platz(0).lblStatus->text() == QStringLiteral("BigBag eingehängt"); },
        10000));
    EXPECT_EQ(Snd(0).Mirror_ArtikelNr(), QStringLiteral("R1006"));

    // A PLC that mirrors another batch than the one written.
    Assign(1, {PlatzCode(16), ReferenzCode(1000051)});
    ASSERT_EQ(Rcv(1).LzrIdNr, 1000051);
    // Replaces the mirrored batch after the assignment has succeeded. The component keeps 1000051
    // in its record while the PLC now says 4711, so the place must not reach status 2 and the view
    // has to say that the assignment is not confirmed.
    m_plc.Set(MirrorNode(1, "Mirror_Chargencode"), QStringLiteral("4711"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return View().Platz(1).lblStatus->text() == QStringLiteral("Zuordnung nicht bestätigt");
        },
        20000));
    EXPECT_NE(Rcv(1).Status, 2);
    EXPECT_NE(Snd(1).Status(), 2);
}

}  // namespace

namespace {

// Order runs against the stand-in PLC over OPC UA; the component's own cycle
// runs, a test may add ticks of its own.
class WaageBigBagDosingPlcTest : public WaageBigBagDosingTest {
protected:
    void SetUp() override {
        WaageBigBagDosingTest::SetUp();
        ASSERT_TRUE(m_plc.Start()) << m_plc.Error().toStdString();
    }
    // Place 0 holds R1006 (confirmed by the PLC); order 5005's positions shown.
    void StartAtOrderWithPlc() {
        Start({{"BigBag", "TestOhneAnlage", "0"}, {"BigBag", "OpcUaEndpoint", m_plc.Url()}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return Waage().Online(); }, 20000));
        OpenBelegung();
        Assign(0, {PlatzCode(15), ReferenzCode(1000050)});
        // Waits for the PLC's own confirmation, where the test-mode fixtures call Tick. Opening
        // the order earlier would find a place that cannot be started yet.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Snd(0).Status() == 2; }, 20000));
        View().PrevAction()->trigger();
        OpenOrder();
        ASSERT_TRUE(QTest::qWaitFor([&] { return View().Platz(0).actMethode1->isEnabled(); }));
    }
    void StartDose() {
        // The phase is compared without a wait, because the start runs through its checks, the
        // lock and the note before the trigger returns. The messages seen are added to the
        // failure, since a refusal would be explained there.
        View().Platz(0).actMethode1->trigger();
        ASSERT_EQ(View().Run().Phase(), TBigBagRunPhase::AwaitingFinish) << Text(m_seen);
        ASSERT_EQ(m_form->Step(), 2);
    }

    PlcSimProcess m_plc;
};

TEST_F(WaageBigBagDosingPlcTest, AnOrderRunSavesTheFinalWeightThePlcPublishedWithItsStatus) {
    StartAtOrderWithPlc();
    StartDose();
    // The stand-in publishes status 11 and the weight after the after-run
    // (0.25 kg) in one update.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Saves().size() == 1; }, 30000));
    EXPECT_EQ(vykRequestParam(Saves().at(0), "Menge"), "600.25");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_form->Step() == 1; }));
    EXPECT_TRUE(View().Run().Idle());
    EXPECT_FALSE(NoteOpen());
    EXPECT_FALSE(Waage().DosingActive());
    // The save and the end of the run on the line are two separate things. This wait makes sure
    // that the PLC has taken the end and is idle again, so another run could follow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Waage().SSDB_PLS_SND().Status() == 0; }, 20000))
        << "the PLC took the end of the run";
}

TEST_F(WaageBigBagDosingPlcTest, APlcThatNeverAcknowledgesFreesTheViewAfterItsTimeOut) {
    StartAtOrderWithPlc();
    m_plc.Fault(QStringLiteral("never-ack"), true);
    StartDose();
    // The component gives up on the eleventh tick of its own cycle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().Run().Idle(); }, 40000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_form->Step() == 1; }));
    EXPECT_TRUE(View().Run().Idle());
    EXPECT_NE(Text(m_seen).find(TvykDosingSequence::kDosierdatenTimeoutText.toStdString()),
              std::string::npos)
        << Text(m_seen);
    EXPECT_TRUE(View().PrevAction()->isEnabled());
    EXPECT_FALSE(NoteOpen());
    EXPECT_EQ(Saves().size(), 0);
}

// The stand-in keeps the 250 kg of a run it dropped until the next end of a run.
TEST_F(WaageBigBagDosingPlcTest, AfterARunDroppedAt250KgAStartTheLineNeverTookDosedNothing) {
    StartAtOrderWithPlc();
    // Makes the line lose the run at 250 kg. The weight last read stays in the PLC, which sets up
    // the actual question of this test: whether the next run takes this old weight for its own.
    ASSERT_TRUE(m_plc.Command({{"cmd", "run-fault"}, {"dropAfterKg", 250}})["ok"].toBool());
    StartDose();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View().Run().AwaitsFinish(); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View().MessageWaiting(); }, 10000));
    ASSERT_NE(Text(m_seen).find("Es wurden 250,000 KG dosiert"), std::string::npos) << Text(m_seen);
    // The order list tells the operator to book the lost dose by hand.
    MessageTapper tapper(20, {TStepView::Produktionen}, [this] { return m_form.get(); });
    // The fixture's own tapper looks at the BigBag view only, so a second one answers the order
    // list. It is started before the view is left, because the warning can appear as soon as the
    // list is shown.
    tapper.Start();
    View().PrevAction()->trigger();
    // Runs the list's refresh at once instead of waiting for its timer. The refresh shows the dose
    // on record, and having been shown it is removed from the note, so the second half begins with
    // no note.
    static_cast<TProduktionenView*>(m_form->View(TStepView::Produktionen))->Timer1Timer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tapper.Messages().isEmpty(); }, 10000));
    tapper.Stop();
    ASSERT_FALSE(NoteOpen());
    OpenOrder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().Platz(0).actMethode1->isEnabled(); }));

    ASSERT_TRUE(m_plc.Fault(QStringLiteral("never-ack"), true)["ok"].toBool());
    // Remembers the length of the log, because the lines of the first run do contain 250,000 and
    // would spoil the search further down.
    const qsizetype logBefore = m_modul->LogFileLines().size();
    StartDose();
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().Run().Idle(); }, 40000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View().MessageWaiting(); }, 10000));
    EXPECT_NE(Text(m_seen).find(TvykDosingSequence::kDosierdatenTimeoutText.toStdString()),
              std::string::npos)
        << Text(m_seen);
    // The value left over in the PLC must not be reported as dosed by a run the line never took.
    // Messages, log, note and saves are each checked for it, as any of them could lead the
    // operator to book 250 kg a second time.
    EXPECT_EQ(Text(m_seen).find("250,000"), std::string::npos) << Text(m_seen);
    const std::string log = m_modul->LogFileLines().mid(logBefore).join('\n').toStdString();
    EXPECT_NE(log.find("Dosierung ohne Menge beendet"), std::string::npos) << log;
    EXPECT_EQ(log.find("250,000"), std::string::npos)
        << "no line of the lost run's quantity: " << log;
    EXPECT_FALSE(NoteOpen()) << "nothing to book by hand";
    EXPECT_EQ(Saves().size(), 0);
    EXPECT_TRUE(View().PrevAction()->isEnabled());
}

TEST_F(WaageBigBagDosingPlcTest, APlcThatNeverFinishesCanBeCancelledFromTheView) {
    StartAtOrderWithPlc();
    m_plc.Fault(QStringLiteral("never-finish"), true);
    StartDose();
    // Waits until the line reports that it is dosing, so that the cancel meets a running dose and
    // not one that is still being handed over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Waage().FbDosierung2(); }, 20000)) << "dosing";
    ASSERT_TRUE(View().WiegungAbbrechenAction()->isEnabled());
    m_seen.clear();
    View().WiegungAbbrechenAction()->trigger();
    // Command 7: the stand-in stops the run with status 13, which ends it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().Run().Idle(); }, 20000));
    // A cancelled run with weight 0 books nothing and needs no note. With a weight above 0 a
    // cancelled run is booked, as the automatic test does with 10 kg.
    EXPECT_EQ(Text(m_seen), "Die Dosierung wurde ohne Menge beendet, es wurde nichts gebucht.");
    EXPECT_EQ(Saves().size(), 0) << "nothing was dosed";
    EXPECT_FALSE(NoteOpen());
    EXPECT_EQ(m_form->Step(), 1);
    EXPECT_TRUE(View().PrevAction()->isEnabled());
}

}  // namespace

namespace {

// The weighings the stand-in server holds for a position.
QStringList Gewogen(const AppServerSim& ASim, int APapIdNr) {
    // Reads what the server has stored, not what it was asked to store. Each weighing is one
    // entry, so a dose booked twice shows as two, and numbers appear without trailing zeros:
    // "600.25" or "700".
    QStringList mengen;
    for (const QJsonValue& row : ASim.State(QStringLiteral("weighings"))) {
        const QJsonObject w = row.toObject();
        if (w.value(QStringLiteral("papd_pap_idnr")).toInt() == APapIdNr) {
            mengen << QString::number(w.value(QStringLiteral("papd_menge")).toDouble());
        }
    }
    return mengen;
}

// A dose held because its save got no answer, which the server stores late.
// Reference 1000059 on place 15: line 58 holds exactly the dose, line 59 more.
// The late store empties line 58, so a stock line picked anew for the repeat
// would be line 59: another weighing.
class WaageBigBagHeldDoseTest : public WaageBigBagDosingPlcTest,
                                public testing::WithParamInterface<const char*> {
protected:
    void HoldADoseThatIsStoredLate() {
        ASSERT_TRUE(m_sim.Seed(QJsonObject::fromVariantMap(QVariantMap{
            {"stock",
             QVariantList{
                 StockRow(58, 1000059, "R1006", 15, "today+100", 600.25).toVariantMap(),
                 StockRow(59, 1000059, "R1006", 15, "today+100", 1000).toVariantMap()}}})));
        Start({{"BigBag", "TestOhneAnlage", "0"}, {"BigBag", "OpcUaEndpoint", m_plc.Url()}});
        // The server stores the save after the terminal has stopped waiting.
        TvykTransportSettings quick = TvykAppServerFunctions::Settings();
        // The terminal gives up after 1000 ms, while the server stores the save after 2.5 seconds.
        // In between the save is open: unanswered, but about to be stored.
        quick.RequestTimeoutMs = 1000;
        TvykAppServerFunctions::SetSettings(quick);
        m_sim.AddFault(
            QJsonObject{{"command", "DormakSavePpsPosDetail"}, {"kind", "late"}, {"seconds", 2.5}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return Waage().Online(); }, 20000));
        OpenBelegung();
        Assign(0, {PlatzCode(15), ReferenzCode(1000059)});
        ASSERT_TRUE(QTest::qWaitFor([&] { return Snd(0).Status() == 2; }, 20000));
        View().PrevAction()->trigger();
        OpenOrder();
        ASSERT_TRUE(QTest::qWaitFor([&] { return View().Platz(0).actMethode1->isEnabled(); }));
        StartDose();
        // The run is now in its held state: the dose is known, but not whether it is booked. The
        // note has to exist at this point, since it is the only record that would survive a
        // restart of the terminal.
        ASSERT_TRUE(QTest::qWaitFor([&] { return View().Run().Unsaved(); }, 60000)) << Text(m_seen);
        EXPECT_NE(Text(m_seen).find("Der Server hat noch nicht geantwortet"), std::string::npos)
            << Text(m_seen);
        ASSERT_TRUE(NoteOpen());
        // The late store arrives while the dose is held.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Gewogen(m_sim, 50051).size() == 1; }, 20000));
    }
};

// Whether the operator repeats the save or gives it up, the check finds the
// late store: the dose is booked once and its note is cleared.
TEST_P(WaageBigBagHeldDoseTest, ALateStoreFoundByTheCheckIsBookedOnceAndClearsTheNote) {
    ASSERT_NO_FATAL_FAILURE(HoldADoseThatIsStoredLate());
    // Repeat and give up are opposite answers from the operator, but both first look at the
    // weighings on the server. Finding 600.25 kg there, both must end the same way, without a
    // second save and without a note.
    if (std::string(GetParam()) == "Repeat") {
        View().PrintAction()->trigger();
    } else {
        View().WiegungAbbrechenAction()->trigger();
    }
    EXPECT_EQ(Saves().size(), 1) << "found among the weighings, not sent again";
    EXPECT_EQ(Gewogen(m_sim, 50051), QStringList{"600.25"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return View().Run().Idle(); })) << Text(m_seen);
    EXPECT_FALSE(NoteOpen());
    EXPECT_FALSE(m_modul->SpeicherungUngewiss());
}

// Runs the test once for each answer. The function gives the parameter as the test's name, so a
// failure shows Repeat or GiveUp instead of a number.
INSTANTIATE_TEST_SUITE_P(Answers, WaageBigBagHeldDoseTest, testing::Values("Repeat", "GiveUp"),
                         [](const testing::TestParamInfo<const char*>& AInfo) {
                             return std::string(AInfo.param);
                         });

TEST_F(WaageBigBagDosingPlcTest, AnOfflineLineLeavesNoPlaceButtonAndAStartLocksNothing) {
    StartAtOrderWithPlc();
    ASSERT_TRUE(m_plc.Fault(QStringLiteral("lifebit-frozen"), true)["ok"].toBool());
    // The PLC's life bit stands still while the clock goes on; a last toggle read
    // just after the fault was set must not stop the clock.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // qWaitFor asks this condition again and again, and each time the component's clock
            // jumps by one second. A single jump would not do if one last change of the life bit
            // arrived after it.
            m_tick += 1000;
            return !Waage().Online();
        },
        5000));
    // The short limit of 900 ms is part of the check: the buttons have to follow the notice that
    // the line went offline, not some later regular update.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !View().Platz(0).actMethode1->isEnabled(); }, 900))
        << "at the online notice, without waiting for a data change";
    EXPECT_FALSE(View().Platz(0).actMethode2->isEnabled());

    // The count of lock requests is taken before the attempt. An offline line must be noticed
    // before the position is locked on the server, otherwise a start that cannot happen would keep
    // other stations away from it.
    const int locks = RequestCount(QStringLiteral("DormakPaPosLockUnlock"));
    View().DoLagerortMethode1(0);  // a start that reaches the view all the same
    EXPECT_EQ(Text(m_seen), "Die BigBag-Anlage ist nicht erreichbar. Es wird nicht dosiert.");
    EXPECT_EQ(RequestCount(QStringLiteral("DormakPaPosLockUnlock")), locks) << "nothing locked";
    EXPECT_FALSE(NoteOpen());
    EXPECT_TRUE(View().Run().Idle());
    EXPECT_TRUE(View().PrevAction()->isEnabled());
}

TEST_F(WaageBigBagViewPlcTest, ClearingAPlaceShowsAtOnceAlsoAfterAPlcRestart) {
    StartWithPlc();
    Assign(0, {PlatzCode(15), ReferenzCode(1000050)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Snd(0).Status() == 2; }, 20000));
    // The restarted PLC has lost the place: its mirrors are empty already.
    const int port = m_plc.Port();
    // The PLC comes back on the same port, since the settings hold its old address and the
    // component reconnects there by itself.
    m_plc.Stop();
    ASSERT_TRUE(m_plc.Start(port)) << m_plc.Error().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Snd(0).Mirror_ArtikelNr().isEmpty(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().Platz(0).actMethode2->isEnabled(); }, 20000));
    // The component still holds its own record, so the label shows R1006 although the restarted
    // PLC knows nothing of it.
    EXPECT_EQ(View().Platz(0).lblArtikelNr->text(), QStringLiteral("R1006"));

    // The labels are compared directly after the trigger, with no Deliver between. The PLC's
    // mirrors are empty already, so clearing changes nothing there and no data notice would come
    // to refresh the view; it has to do so itself.
    View().Platz(0).actMethode2->trigger();
    EXPECT_TRUE(View().Platz(0).lblArtikelNr->text().isEmpty());
    EXPECT_EQ(View().Platz(0).lblCharge->text(), QStringLiteral("LZR-ID: 0 LBS-ID: 0"));
    EXPECT_TRUE(View().Platz(0).actMethode1->isEnabled()) << "free again for an assignment";
}

TEST_F(WaageBigBagDosingPlcTest, TheAutomaticRunDosesThreePlacesOfTheLineAndBooksEach) {
    // Order 5910 needs three articles that hang on places 0, 2 and 3.
    ASSERT_TRUE(m_sim.Seed(QJsonObject::fromVariantMap(QVariantMap{
        {"articles", QVariantList{BigBagArticle("R9010", "Maisstärke", 20, 80, 5, 1)}},
        {"stock",
         QVariantList{StockRow(910, 9100010, "R9010", 18, "today+50", 500).toVariantMap()}},
        {"orders", QVariantList{QVariantMap{
                       {"pak_idnr", 5910},
                       {"pak_nr", "PA-5910"},
                       {"bereich", "1"},
                       {"pak_artnr", "P2005"},
                       {"pak_datum", "today"},
                       {"pak_menge", 240},
                       {"pr__wt_ok", true},
                       {"res_abf", true},
                       {"res_misch", true},
                       {"positions", QVariantList{QVariantMap{{"pap_idnr", 59101},
                                                              {"pap_pos", 10},
                                                              {"kind", "BB"},
                                                              {"pap_artnr", "R1006"},
                                                              {"menge_wiegung", 100}},
                                                  QVariantMap{{"pap_idnr", 59102},
                                                              {"pap_pos", 20},
                                                              {"kind", "BB"},
                                                              {"pap_artnr", "R1007"},
                                                              {"menge_wiegung", 80}},
                                                  QVariantMap{{"pap_idnr", 59103},
                                                              {"pap_pos", 30},
                                                              {"kind", "BB"},
                                                              {"pap_artnr", "R9010"},
                                                              {"menge_wiegung", 60}}}}}}}})));
    // Only now is the component connected: the order, article and stock had to be on the server
    // before the lists are loaded. The three positions ask for 100, 80 and 60 kg.
    Start({{"BigBag", "TestOhneAnlage", "0"}, {"BigBag", "OpcUaEndpoint", m_plc.Url()}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Waage().Online(); }, 20000));
    OpenBelegung();
    EXPECT_EQ(View().StatusAnlageLabel()->text(), QStringLiteral("0")) << "read from the line";
    Assign(0, {PlatzCode(15), ReferenzCode(1000050)});
    Assign(2, {PlatzCode(17), ReferenzCode(1000060)});
    Assign(3, {PlatzCode(18), ReferenzCode(9100010)});
    ASSERT_EQ(Text(m_seen), "");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Snd(0).Status() == 2 && Snd(2).Status() == 2 && Snd(3).Status() == 2; },
        20000));
    View().PrevAction()->trigger();
    ASSERT_TRUE(m_modul->PaKopfListe()->dsPak()->Locate("pak_idnr", {5910}));
    static_cast<TProduktionenView*>(m_form->View(TStepView::Produktionen))->NextAction()->trigger();
    ASSERT_EQ(m_form->CurrentView(), &View());
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().Platz(3).actMethode1->isEnabled(); }));

    View().AutomatischWiegenAction()->trigger();
    // This wait serves the screenshot of the second place and asserts nothing. If the moment is
    // missed, the test goes on and is decided by the checks below.
    if (QTest::qWaitFor(
            [&] { return View().Run().AwaitsFinish() && View().Run().Daten().Lagerort == 2; },
            30000)) {
        Bild(QStringLiteral("2-automatik"));
    }
    // Each place is dosed by the line, saved, ended with command 9; the next
    // starts once the line reports itself idle again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_form->Step() == 0; }, 90000)) << Text(m_seen);
    EXPECT_EQ(Text(m_seen), "ACHTUNG! Allergene!") << "R1006 is an allergen; nothing else";
    // Each booking is the position's quantity plus the 0.25 kg after-run of the simulated line:
    // 100.25, 80.25 and 60.25. One entry for each position shows that none was started twice.
    EXPECT_EQ(Gewogen(m_sim, 59101), QStringList{"100.25"});
    EXPECT_EQ(Gewogen(m_sim, 59102), QStringList{"80.25"});
    EXPECT_EQ(Gewogen(m_sim, 59103), QStringList{"60.25"});
    EXPECT_FALSE(View().AutomatikModus());
    EXPECT_FALSE(NoteOpen());
}

// The faults of a run on the line, each on the station of WaageBigBagDosingPlcTest
// (place 0: R1006, reference 1000050; order 5005, 600 kg open).
class WaageBigBagLineFaultTest;

// One row of the table of line faults. The callbacks take the fixture, and the fixture is
// parameterised with this struct, so each needs the other; the forward declaration above resolves
// that. The rows are filled by position, so a new member in the middle shifts the values of every
// row.
struct TLineFault {
    const char* name;
    // Before the start; the run is held at 123.4 kg when hold is set.
    std::function<void(WaageBigBagLineFaultTest&)> before;
    bool hold = false;
    // While the held run doses.
    std::function<void(WaageBigBagLineFaultTest&)> during;
    bool leerfahren = false;  // the run empties place 0 instead of dosing the order
    // What is booked: the order's weighings on the server.
    QStringList gewogen;
    // An empty text is found in any text, so an empty message or log entry means that nothing
    // particular is expected there.
    std::string message;  // part of what the operator is shown
    double notizKg;       // the dose in the working note; 0: the note is cleared
    std::string log;      // part of the BigBag log
    // Checks and the operator's next steps after the fault.
    std::function<void(WaageBigBagLineFaultTest&)> after;
};

// The callbacks of the table are free functions and lambdas outside the class, so they cannot
// reach protected members. The helpers are public for that reason, and the using lines open up the
// inherited ones they need.
class WaageBigBagLineFaultTest : public WaageBigBagDosingPlcTest,
                                 public testing::WithParamInterface<TLineFault> {
public:
    // Sends one setting for the runs of the simulated line, for instance dropAfterKg with 250. Its
    // ASSERT catches a command the PLC did not accept, which would otherwise look like a run
    // without any fault.
    void RunFault(const char* ACmd, const QString& AKey, const QJsonValue& AValue) {
        ASSERT_TRUE(m_plc.Command({{"cmd", ACmd}, {AKey, AValue}})["ok"].toBool());
    }
    void ServerFault(const char* ACommand, const char* AKind) {
        m_sim.AddFault(QJsonObject{{"command", ACommand}, {"kind", AKind}});
    }
    double NotizKg() const { return m_modul->MerkInfos().ReadBigBagDosis().Gewicht; }
    std::string Log() const { return m_modul->LogFileLines().join('\n').toStdString(); }
    static QString SndNode(const char* AField) {
        return QStringLiteral("ns=3;s=\"SSDB_PLS_SND\".\"%1\"").arg(QLatin1String(AField));
    }
    PlcSimProcess& Plc() { return m_plc; }
    // Past the time in which a save without an answer may still be stored.
    void PassTheAnswerWindow() { m_steadyMs += 10 * 60 * 1000; }
    AppServerSim& Sim() { return m_sim; }
    using WaageBigBagDosingPlcTest::Deliver;
    using WaageBigBagDosingPlcTest::m_form;
    using WaageBigBagDosingPlcTest::m_seen;
    using WaageBigBagDosingPlcTest::NoteOpen;
    using WaageBigBagDosingPlcTest::View;
    using WaageBigBagDosingPlcTest::Waage;
};

// Runs each row through the same path: fault, start, optional hold at a known weight, optional
// event during the run, then the comparison. Server, message, note and log are checked together,
// because they must agree: a dose that is not booked has to stay in the note and be told to the
// operator.
TEST_P(WaageBigBagLineFaultTest, EndsWithTheDoseOnRecordAndTheViewFree) {
    const TLineFault& f = GetParam();
    StartAtOrderWithPlc();
    if (f.before) {
        ASSERT_NO_FATAL_FAILURE(f.before(*this));
    }
    // The hold is set before the start. Set later, the simulated line might have finished the dose
    // already and there would be no running dose to disturb.
    if (f.hold) {
        RunFault("run-fault", QStringLiteral("hold"), true);
    }
    if (f.leerfahren) {
        View().PrevAction()->trigger();
        static_cast<TProduktionenView*>(m_form->View(TStepView::Produktionen))
            ->actSonderfunctions2->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return View().Platz(0).actMethode1->isEnabled(); }));
        View().Platz(0).actMethode1->trigger();
        ASSERT_EQ(View().Run().Phase(), TBigBagRunPhase::AwaitingFinish) << Text(m_seen);
    } else {
        StartDose();
    }
    if (f.hold) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Waage().SSDB_PLS_SND().Status() == 1; }, 20000));
        // Writes the weight at the PLC and waits until both the component and the label show it.
        // The fault must come after that, since a lost run is reported with the weight last read.
        m_plc.Set(SndNode("Istgewicht_Dosierung"), 123.4);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return Waage().SSDB_PLS_SND().Istgewicht_Dosierung() > 123; }, 10000));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return View().WaageLabel()->text() == QStringLiteral("123,400 KG"); }));
        Bild(QStringLiteral("1-dosierung"));
    }
    if (f.during) {
        ASSERT_NO_FATAL_FAILURE(f.during(*this));
    }
    // Waits for the run to stop expecting its finished notice, not for an idle run: a dose whose
    // save was lost stays held, and that counts as an end here. The second wait lets the last
    // message be answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View().Run().AwaitsFinish(); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View().MessageWaiting(); }, 10000));
    Bild(QStringLiteral("9-danach"));
    EXPECT_EQ(Gewogen(m_sim, 50051), f.gewogen);
    EXPECT_NE(Text(m_seen).find(f.message), std::string::npos) << Text(m_seen);
    EXPECT_EQ(NoteOpen(), f.notizKg > 0);
    EXPECT_DOUBLE_EQ(NotizKg(), f.notizKg);
    EXPECT_NE(Log().find(f.log), std::string::npos) << Log();
    if (f.after) {
        ASSERT_NO_FATAL_FAILURE(f.after(*this));
    }
}

// The state after a run that is over for the view: no run, the way back open and the positions
// shown. The signature matches the table's last callback, so a row can also name it directly.
void ExpectViewFree(WaageBigBagLineFaultTest& T) {
    EXPECT_TRUE(T.View().Run().Idle());
    EXPECT_TRUE(T.View().PrevAction()->isEnabled());
    EXPECT_EQ(T.m_form->Step(), 1);
}

// Back to the order list and its refresh: the warning of the dose on record.
QString OrderListWarning(WaageBigBagLineFaultTest& T) {
    // Starts tapping before the list is shown, then refreshes it by hand and returns the first
    // warning. It uses EXPECT because it returns a value, and value(0) gives an empty text if no
    // warning came, so the caller's comparison fails instead of crashing. The note has to be gone
    // afterwards.
    MessageTapper tapper(20, {TStepView::Produktionen}, [&T] { return T.m_form.get(); });
    tapper.Start();
    T.View().PrevAction()->trigger();
    static_cast<TProduktionenView*>(T.m_form->View(TStepView::Produktionen))->Timer1Timer();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tapper.Messages().isEmpty(); }, 10000));
    tapper.Stop();
    EXPECT_FALSE(T.NoteOpen()) << "said once";
    return tapper.Messages().value(0);
}

const QString kDropped250 = QStringLiteral(
    "Es muss eventuell manuell gebucht werden bei PA-ID: 5005\r\n"
    "Menge: 250,000 KG aus BigBag 1 (LZR-ID 1000050)");

// The rows cover a save that got lost, a save whose answer got lost, a run the line dropped or
// forgot, an end the line refuses, a run ended from outside and a place cleared too early. Booked
// weight and noted weight exclude each other: a row has either weighings or an amount in the note,
// and running empty leaves both empty, as it books no order position.
const TLineFault kLineFaults[] = {
    {"SaveLost",
     [](WaageBigBagLineFaultTest& T) { T.ServerFault("DormakSavePpsPosDetail", "drop"); },
     false,
     nullptr,
     false,
     {},
     "Nicht gespeichert: 600,250 KG aus BigBag 1 (LZR-ID 1000050).",
     600.25,
     "Wiegung nicht gespeichert Menge: 600,250 Platz: 0 LzrIdNr: 1000050 LbsIdNr: 50 PaIdNr: "
     "5005 PapIdNr: 50051",
     [](WaageBigBagLineFaultTest& T) {
         // Still the dose's screen: the repeat saves it, once.
         EXPECT_EQ(T.m_form->Step(), 2);
         // While the dose is held, the ways out that would forget it are closed: no step back and
         // no new start on the place. Only repeating the save or giving it up remain.
         EXPECT_FALSE(T.View().PrevAction()->isEnabled());
         EXPECT_FALSE(T.View().Platz(0).actMethode1->isEnabled()) << "no new dose of it";
         EXPECT_NE(T.View().HinweisLabel()->text().indexOf(QStringLiteral("600,250 KG")), -1);
         EXPECT_FALSE(T.Waage().DosingActive()) << "the line's run is ended";
         ASSERT_TRUE(T.View().PrintAction()->isEnabled());
         // At once the server may still store the lost save: the operator is
         // asked to wait and nothing is sent.
         const QString save = QStringLiteral("DormakSavePpsPosDetail");
         // Counts the saves so far. The first repeat must send nothing, because the lost save
         // could still be stored and a second one would then book the dose twice.
         const qsizetype sent = T.Sim().Requests(save).size();
         T.View().PrintAction()->trigger();
         EXPECT_NE(T.View().MessageLabel()->text().indexOf(
                       QStringLiteral("Der Server hat noch nicht geantwortet")),
                   -1);
         EXPECT_EQ(T.Sim().Requests(save).size(), sent);
         EXPECT_TRUE(Gewogen(T.Sim(), 50051).isEmpty());
         EXPECT_EQ(T.m_form->Step(), 2);
         ASSERT_TRUE(T.View().PrintAction()->isEnabled()) << "the dose stays on record";

         // Moves the clock of the saves on by ten minutes, which is 600000 ms. After that the lost
         // save can no longer arrive late, so the next repeat may really send and the single
         // weighing is the expected result.
         T.PassTheAnswerWindow();
         T.View().PrintAction()->trigger();
         EXPECT_EQ(Gewogen(T.Sim(), 50051), QStringList{"600.25"});
         EXPECT_FALSE(T.NoteOpen());
         EXPECT_NE(T.Log().find("Wiegung nachgeholt Menge: 600,250"), std::string::npos);
         ExpectViewFree(T);
     }},
    {"SaveLostAndGivenUp",
     [](WaageBigBagLineFaultTest& T) { T.ServerFault("DormakSavePpsPosDetail", "drop"); },
     false,
     nullptr,
     false,
     {},
     "Nicht gespeichert: 600,250 KG aus BigBag 1 (LZR-ID 1000050).",
     600.25,
     "Wiegung nicht gespeichert Menge: 600,250",
     [](WaageBigBagLineFaultTest& T) {
         // "Wiegung abbrechen" while the lost save may still be stored: the
         // dose stays in the note, and both the give-up and the order list say
         // that it is not known whether it was stored.
         T.m_seen.clear();
         ASSERT_TRUE(T.View().WiegungAbbrechenAction()->isEnabled());
         const qsizetype sent = T.Sim().Requests(QStringLiteral("DormakSavePpsPosDetail")).size();
         T.View().WiegungAbbrechenAction()->trigger();
         // The message names the quantity, the uncertainty and the order, because the operator has
         // to decide from it whether to book by hand. The full comparison also shows that no
         // second message follows.
         EXPECT_EQ(Text(T.m_seen),
                   "Wiegung abgebrochen: 600,250 KG aus BigBag 1 (LZR-ID 1000050).\r\n" +
                       kBigBagUngewissText.toStdString() +
                       "\r\nEs muss eventuell manuell gebucht werden bei PA-ID: 5005");
         EXPECT_EQ(T.Sim().Requests(QStringLiteral("DormakSavePpsPosDetail")).size(), sent);
         EXPECT_TRUE(Gewogen(T.Sim(), 50051).isEmpty());
         // Giving up frees the view but not the note: the dose stays on record until the order
         // list has said it.
         EXPECT_DOUBLE_EQ(T.NotizKg(), 600.25);
         EXPECT_NE(T.Log().find("Wiegung verworfen, manuell buchen (Speicherung ungewiss) Menge: "
                                "600,250"),
                   std::string::npos);
         const QJsonArray locks = T.Sim().Requests(QStringLiteral("DormakPaPosLockUnlock"));
         EXPECT_EQ(vykRequestParam(locks.last(), "Sperre"), "False") << "the position is free";
         ExpectViewFree(T);
         // One warning: the dose's own, not a second one of the module's give-up.
         EXPECT_EQ(OrderListWarning(T),
                   QStringLiteral("Es muss eventuell manuell gebucht werden bei PA-ID: 5005\r\n"
                                  "Menge: 600,250 KG aus BigBag 1 (LZR-ID 1000050)\r\n") +
                       kBigBagUngewissText);
     }},
    {"SaveAnswerLostAfterTheServerStoredIt",
     [](WaageBigBagLineFaultTest& T) { T.ServerFault("DormakSavePpsPosDetail", "cut"); },
     false,
     nullptr,
     false,
     {"600.25"},
     "",
     0.0,
     "",
     [](WaageBigBagLineFaultTest& T) {
         // The server stored this save and only its answer was cut. The check finds the 600.25 kg
         // among the weighings and treats the save as done, so the one request stays the only one.
         EXPECT_EQ(T.Sim().Requests(QStringLiteral("DormakSavePpsPosDetail")).size(), 1)
             << "recognised among the weighings, not sent again";
         ExpectViewFree(T);
     }},
    {"RunDroppedAfter250Kg",
     [](WaageBigBagLineFaultTest& T) {
         T.RunFault("run-fault", QStringLiteral("dropAfterKg"), 250);
     },
     false,
     nullptr,
     false,
     {},
     "Es wurden 250,000 KG dosiert (zuletzt gelesenes Gewicht) und nicht gebucht.",
     250.0,
     "Dosierung verloren, nicht gebucht Menge: 250,000",
     [](WaageBigBagLineFaultTest& T) {
         ExpectViewFree(T);
         // The BigBag still hangs on the place after the dropped run, so a new start is allowed
         // once the line has reported itself ready.
         EXPECT_TRUE(QTest::qWaitFor([&] { return T.View().Platz(0).actMethode1->isEnabled(); }));
         // The order list asks for the booking by hand, with the dose.
         EXPECT_EQ(OrderListWarning(T), kDropped250);
     }},
    {"RunDroppedThenTheNextStart",
     [](WaageBigBagLineFaultTest& T) {
         T.RunFault("run-fault", QStringLiteral("dropAfterKg"), 250);
     },
     false,
     nullptr,
     false,
     {},
     "Es wurden 250,000 KG dosiert (zuletzt gelesenes Gewicht) und nicht gebucht.",
     250.0,
     "Dosierung verloren, nicht gebucht Menge: 250,000",
     [](WaageBigBagLineFaultTest& T) {
         ASSERT_TRUE(
             QTest::qWaitFor([&] { return T.View().Platz(0).actMethode1->isEnabled(); }, 20000));
         // The next start in the same order says the dose on record before it
         // notes its own, and that run's save leaves nothing of it.
         T.m_seen.clear();
         // Here the order list is skipped, so the start is the next chance to report the lost 250
         // kg. It has to do so before writing its own note, which replaces the old one and would
         // otherwise erase the dose unseen.
         T.View().Platz(0).actMethode1->trigger();
         ASSERT_FALSE(T.m_seen.isEmpty());
         EXPECT_EQ(T.m_seen.first(), kDropped250);
         ASSERT_EQ(T.View().Run().Phase(), TBigBagRunPhase::AwaitingFinish) << Text(T.m_seen);
         EXPECT_DOUBLE_EQ(T.NotizKg(), 0.0) << "now the new run's note";
         ASSERT_TRUE(QTest::qWaitFor([&] { return T.View().Run().Idle(); }, 30000));
         EXPECT_FALSE(T.NoteOpen());
     }},
    {"LineRestarted",
     nullptr,
     true,
     [](WaageBigBagLineFaultTest& T) {
         // Stopping the PLC drops the held run, and the new one on the same port knows nothing of
         // it. The 123.4 kg therefore have to come from what the component read before the stop.
         const int port = T.Plc().Port();
         T.Plc().Stop();
         ASSERT_TRUE(T.Plc().Start(port)) << T.Plc().Error().toStdString();
     },
     false,
     {},
     "Es wurden 123,400 KG dosiert",
     123.4,
     "Dosierung verloren, nicht gebucht Menge: 123,400",
     ExpectViewFree},
    {"EndOfRunRefused",
     [](WaageBigBagLineFaultTest& T) {
         T.RunFault("run-fault", QStringLiteral("refuseEnd"), true);
     },
     false,
     nullptr,
     false,
     {"600.25"},
     "Die Anlage hat das Ende der Dosierung nicht angenommen; es wird erneut gesendet.",
     0.0,
     "Ende der Dosierung nicht angenommen",
     [](WaageBigBagLineFaultTest& T) {
         // The dose is booked already; what remains open is the line's end of the run. The
         // component repeats it until the line accepts, and until then the hint stands and the
         // automatic run is blocked, since the line would not take another dose.
         EXPECT_TRUE(T.Waage().EndeOffen());
         EXPECT_NE(T.View().HinweisLabel()->text().indexOf(QStringLiteral("hält die Dosierung")),
                   -1);
         EXPECT_FALSE(T.View().AutomatischWiegenAction()->isEnabled());
         // Lets the line accept again. Hint and open end must then vanish without any action by
         // the operator, and the line's status must fall to 0.
         T.RunFault("run-fault", QStringLiteral("refuseEnd"), false);
         EXPECT_TRUE(
             QTest::qWaitFor([&] { return T.View().HinweisLabel()->text().isEmpty(); }, 10000));
         EXPECT_FALSE(T.Waage().EndeOffen());
         EXPECT_TRUE(
             QTest::qWaitFor([&] { return T.Waage().SSDB_PLS_SND().Status() == 0; }, 10000));
         EXPECT_TRUE(T.View().PrevAction()->isEnabled());
     }},
    {"StatusWindowStep3",
     nullptr,
     true,
     [](WaageBigBagLineFaultTest& T) { T.Waage().DoDosierung_Step3(); },
     false,
     {},
     "\"Dosierung Step 3\"",
     123.4,
     "Dosierung verloren, nicht gebucht Menge: 123,400",
     [](WaageBigBagLineFaultTest& T) {
         ExpectViewFree(T);
         // A finished status that comes later books nothing.
         T.Plc().Set(WaageBigBagLineFaultTest::SndNode("Status"), 11);
         QTest::qWait(2500);
         EXPECT_TRUE(Gewogen(T.Sim(), 50051).isEmpty());
     }},
    {"PlaceClearedBeforeTheFinishedNotice",
     nullptr,
     true,
     [](WaageBigBagLineFaultTest& T) {
         // Running empty: the line reports the place empty before the run's end.
         T.Plc().Set(QStringLiteral("ns=3;s=\"SSDB_PLS_SND\".\"Lagerorte\"[0].\"Status\""), 3);
         // Waits until the component has emptied its record of the place, and only then lets the
         // run finish. The batch can then no longer be read from the place, so it must have been
         // kept since the start.
         ASSERT_TRUE(QTest::qWaitFor(
             [&] { return T.Waage().SSDB_PLS_RCV().Lagerort(0).LzrIdNr == 0; }, 10000));
         T.RunFault("run-fault", QStringLiteral("hold"), false);
     },
     true,
     {},
     "",
     0.0,
     "DoLagerortClear 0",
     [](WaageBigBagLineFaultTest& T) {
         const QJsonArray abgaenge = T.Sim().Requests(QStringLiteral("ArtikelManuellerAbgang"));
         ASSERT_EQ(abgaenge.size(), 1);
         EXPECT_EQ(vykRequestParam(abgaenge.at(0), "LzrIdnr"), "1000050")
             << "booked against the batch of the run's start";
         const QJsonArray korrektur = T.Sim().Requests(QStringLiteral("LagerbestandKorrigieren"));
         // Running empty doses more than the stock holds, so the stock is corrected as well as
         // withdrawn. Both requests must carry the batch from the start; read from the cleared
         // place it would be 0.
         ASSERT_EQ(korrektur.size(), 1);
         EXPECT_EQ(vykRequestParam(korrektur.at(0), "LzrIdnr"), "1000050");
         EXPECT_EQ(T.m_form->Step(), 0);
     }},
};

INSTANTIATE_TEST_SUITE_P(Faults, WaageBigBagLineFaultTest, testing::ValuesIn(kLineFaults),
                         [](const testing::TestParamInfo<TLineFault>& AInfo) {
                             return std::string(AInfo.param.name);
                         });

}  // namespace

namespace {

// Places 0 (R1006) and 2 (R1007) of the stand-in PLC hold the articles of order
// 5005's two open positions; places 1 and 3 are empty.
class WaageBigBagAutomatikTest : public WaageBigBagDosingPlcTest {
protected:
    // Assigns both BigBags, waits for both confirmations and starts the automatic run. The button
    // of place 2 is awaited before the run, because a place not yet ready would be left out and
    // the tests count on it as the second dose.
    void StartAutomatik() {
        Start({{"BigBag", "TestOhneAnlage", "0"}, {"BigBag", "OpcUaEndpoint", m_plc.Url()}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return Waage().Online(); }, 20000));
        OpenBelegung();
        Assign(0, {PlatzCode(15), ReferenzCode(1000050)});
        Assign(2, {PlatzCode(17), ReferenzCode(1000060)});
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return Snd(0).Status() == 2 && Snd(2).Status() == 2; }, 20000));
        View().PrevAction()->trigger();
        OpenOrder();
        ASSERT_TRUE(QTest::qWaitFor([&] { return View().Platz(2).actMethode1->isEnabled(); }));
        ASSERT_TRUE(View().Platz(0).actMethode1->isEnabled());
        ASSERT_FALSE(View().Platz(1).actMethode1->isEnabled());
        View().AutomatischWiegenAction()->trigger();
        EXPECT_FALSE(View().PrevAction()->isEnabled());
    }
    // The automatic run started place APlatz (from its timer).
    bool Dosing(int APlatz) {
        // Checks phase and place together: awaiting a finish alone could still be the dose of the
        // place before.
        return QTest::qWaitFor(
            [&] { return View().Run().AwaitsFinish() && View().Run().Daten().Lagerort == APlatz; },
            20000);
    }
    void RunFault(const QString& AKey, const QJsonValue& AValue) {
        ASSERT_TRUE(m_plc.Command({{"cmd", "run-fault"}, {AKey, AValue}})["ok"].toBool());
    }
};

TEST_F(WaageBigBagAutomatikTest, StopsAboveTheBandAtTheBreakAndAtARefusedStart) {
    // The line doses 100 kg past the 600 kg set-point: far above the band.
    ASSERT_NO_FATAL_FAILURE(RunFault(QStringLiteral("afterRunKg"), 100));
    ASSERT_NO_FATAL_FAILURE(StartAutomatik());
    ASSERT_TRUE(Dosing(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View().AutomatikModus(); }, 30000))
        << "above the band";
    EXPECT_EQ(Gewogen(m_sim, 50051), QStringList{"700"});
    EXPECT_TRUE(View().PrevAction()->isEnabled());
    // Nothing can be awaited when the expected result is that nothing happens, so the test gives
    // the automatic run's timer 2.5 seconds in which it could have started place 2.
    QTest::qWait(2500);
    EXPECT_TRUE(View().Run().Idle()) << "place 2 is not started";

    // The break while place 2 doses ends the run once that place is confirmed;
    // the dose is cancelled on the line at 10 kg.
    ASSERT_NO_FATAL_FAILURE(RunFault(QStringLiteral("hold"), true));
    // The first position is done with 700 kg, so the new automatic run goes straight to place 2.
    // The hold set above keeps its dose running while the break and the cancel are tried.
    View().AutomatischWiegenAction()->trigger();
    ASSERT_TRUE(Dosing(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Waage().FbDosierung2(); }, 20000));
    m_plc.Set(QStringLiteral("ns=3;s=\"SSDB_PLS_SND\".\"Istgewicht_Dosierung\""), 10);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Waage().SSDB_PLS_SND().Istgewicht_Dosierung() == 10.0; }, 10000));
    // The break does not end the dose in progress: it only prevents the next start, and the
    // automatic mode stays on until the running place is settled. The cancel that follows then
    // ends the dose on the line.
    View().AutomatischWiegenBreakAction()->trigger();
    EXPECT_TRUE(View().AutomatikModus()) << "the running place is still awaited";
    EXPECT_FALSE(View().PrevAction()->isEnabled());
    View().WiegungAbbrechenAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View().AutomatikModus(); }, 20000));
    // A cancelled dose is booked with the weight reached, here 10 kg, because that material has
    // left the BigBag.
    EXPECT_EQ(Gewogen(m_sim, 50052), QStringList{"10"});
    EXPECT_TRUE(View().PrevAction()->isEnabled());
    ASSERT_NO_FATAL_FAILURE(RunFault(QStringLiteral("hold"), false));

    // A refused start ends the run with the refusal shown.
    m_seen.clear();
    m_sim.AddFault(QJsonObject{{"command", "DormakPaPosLockUnlock"},
                               {"kind", "error"},
                               {"code", "L01"},
                               {"text", "Position ist gesperrt"}});
    // The position still needs material after the 10 kg, so the automatic run has something to
    // start and meets the refused lock. The wait is needed because the button returns once the
    // line has finished with the cancelled dose.
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().AutomatischWiegenAction()->isEnabled(); }));
    View().AutomatischWiegenAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View().AutomatikModus(); }, 20000));
    EXPECT_NE(Text(m_seen).find("Die Position konnte nicht gesperrt werden."), std::string::npos)
        << Text(m_seen);
    EXPECT_TRUE(View().Run().Idle());
    EXPECT_FALSE(Waage().DosingActive());
    EXPECT_TRUE(View().PrevAction()->isEnabled());
    EXPECT_EQ(Gewogen(m_sim, 50052), QStringList{"10"}) << "nothing more was dosed";
}

TEST_F(WaageBigBagAutomatikTest, ALineRestartedDuringTheRunLeavesTheDoseToBeSaidAtTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(RunFault(QStringLiteral("hold"), true));
    ASSERT_NO_FATAL_FAILURE(StartAutomatik());
    ASSERT_TRUE(Dosing(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Waage().FbDosierung2(); }, 20000));
    m_plc.Set(QStringLiteral("ns=3;s=\"SSDB_PLS_SND\".\"Istgewicht_Dosierung\""), 50);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Waage().SSDB_PLS_SND().Istgewicht_Dosierung() == 50.0; }, 10000));
    Bild(QStringLiteral("automatik-1-dosiert"));

    // The line stops and starts again: the run is gone on the line.
    const int port = m_plc.Port();
    m_plc.Stop();
    // Leaves the line away for 1.5 seconds so that the component meets a real interruption rather
    // than a restart it could miss between two cycles.
    QTest::qWait(1500);
    Bild(QStringLiteral("automatik-2-gestoppt"));
    ASSERT_TRUE(m_plc.Start(port)) << m_plc.Error().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View().AutomatikModus(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View().MessageWaiting(); }, 10000));
    EXPECT_NE(Text(m_seen).find("Es wurden 50,000 KG dosiert"), std::string::npos) << Text(m_seen);
    EXPECT_TRUE(View().Run().Idle());
    EXPECT_TRUE(View().PrevAction()->isEnabled());
    // The last weight read before the stop is 50 kg and has to be in the note, while the server
    // has no weighing. The next part depends on this record.
    EXPECT_DOUBLE_EQ(m_modul->MerkInfos().ReadBigBagDosis().Gewicht, 50.0);
    EXPECT_TRUE(Gewogen(m_sim, 50051).isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Waage().Online(); }, 20000));
    Bild(QStringLiteral("automatik-3-wieder-online"));

    // The restarted line holds no BigBag: none can be started.
    EXPECT_FALSE(View().Platz(0).actMethode1->isEnabled());
    EXPECT_FALSE(View().Platz(2).actMethode1->isEnabled());

    // Once the BigBag is assigned again, the next automatic run first says the
    // dose on record, then doses.
    View().PrevAction()->trigger();
    OpenBelegung();
    Assign(0, {PlatzCode(15), ReferenzCode(1000050)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Snd(0).Status() == 2; }, 20000));
    View().PrevAction()->trigger();
    OpenOrder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().Platz(0).actMethode1->isEnabled(); }));
    // The way back led through the order list twice, but its refresh was not run there, so the
    // note is still waiting for someone to say it.
    EXPECT_TRUE(NoteOpen()) << "the order list has not said it yet";
    m_seen.clear();
    View().AutomatischWiegenAction()->trigger();
    ASSERT_TRUE(Dosing(0)) << Text(m_seen);
    ASSERT_FALSE(m_seen.isEmpty());
    EXPECT_EQ(m_seen.first(),
              QStringLiteral("Es muss eventuell manuell gebucht werden bei PA-ID: 5005\r\n"
                             "Menge: 50,000 KG aus BigBag 1 (LZR-ID 1000050)"));
    Bild(QStringLiteral("automatik-4-neu"));
    // The break comes while place 0 doses, so that dose is finished and booked and the run ends
    // before place 2. The server then holds the 600.25 kg of this run alone; the 50 kg lost
    // earlier were reported, not booked.
    View().AutomatischWiegenBreakAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View().AutomatikModus(); }, 30000));
    EXPECT_EQ(Gewogen(m_sim, 50051), QStringList{"600.25"});
    EXPECT_FALSE(NoteOpen());
    Bild(QStringLiteral("automatik-5-ende"));
}

}  // namespace

namespace {

// Filling by hand and running empty start from the order list's special
// functions on place 0 (R1006, reference 1000050, stock line 50 on BB1); the
// stand-in PLC doses each set-point and 0.25 kg of after-run.
class WaageBigBagVonHandTest : public WaageBigBagDosingPlcTest {
protected:
    // Configures a target place for each of the two filling choices, 21 for B and 31 for C, and
    // ends on the order list, where the special functions start. It returns the list, so its
    // checks are EXPECT.
    TProduktionenView& StartAtOrderList() {
        Start({{"BigBag", "TestOhneAnlage", "0"},
               {"BigBag", "OpcUaEndpoint", m_plc.Url()},
               {"BigBag", "ManuellZielLagerplatzB", "21"},
               {"BigBag", "ManuellZielLagerplatzC", "31"}});
        EXPECT_TRUE(QTest::qWaitFor([&] { return Waage().Online(); }, 20000));
        OpenBelegung();
        Assign(0, {PlatzCode(15), ReferenzCode(1000050)});
        EXPECT_TRUE(QTest::qWaitFor([&] { return Snd(0).Status() == 2; }, 20000));
        View().PrevAction()->trigger();
        return *static_cast<TProduktionenView*>(m_form->View(TStepView::Produktionen));
    }
    // Starts place 0 and waits until its dose is booked and the view is left.
    void DoseAndBook() {
        // The action starts the run, answering the dialogs the test has armed before the call.
        // Idle means that the booking is over too, whether it succeeded or not; the last wait lets
        // a closing message be tapped and noted.
        ASSERT_TRUE(QTest::qWaitFor([&] { return View().Platz(0).actMethode1->isEnabled(); }));
        View().Platz(0).actMethode1->trigger();
        ASSERT_EQ(View().Run().Phase(), TBigBagRunPhase::AwaitingFinish) << Text(m_seen);
        ASSERT_TRUE(QTest::qWaitFor([&] { return View().Run().Idle(); }, 30000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !View().MessageWaiting(); }, 10000));
    }
    QStringList RequestsOf(const char* ACommand, qsizetype AFrom = 0) const {
        QStringList result;
        const QJsonArray all = m_sim.Requests(QString::fromLatin1(ACommand));
        // Turns each request into one text of the form names=values, so a comparison covers
        // parameters, values and their order. AFrom skips the requests already sent, counted by
        // the caller.
        for (qsizetype i = AFrom; i < all.size(); ++i) {
            result << vykRequestParamNames(all.at(i)).join(',') + QLatin1Char('=') +
                          vykRequestParamValues(all.at(i)).join(',');
        }
        return result;
    }
};

TEST_F(WaageBigBagVonHandTest, FillingByHandAndRunningEmptyBookWhatTheLineDosed) {
    TProduktionenView& orders = StartAtOrderList();

    // Filling 20 kg by hand to the B place.
    orders.actSonderfunctions1->trigger();
    ASSERT_EQ(m_modul->BigBagModus(), TvykBigBagModus::bbmManuelAbfuellen);
    // Two dialogs follow each other, the choice of the place and then the quantity. Both answers
    // are armed before the start, as the test gets no turn between them; the second keeps polling
    // until its dialog is up.
    WhenModalShows<TLagerplatzAuswahlForm>([](TLagerplatzAuswahlForm& F) { F.btnBPlatz->click(); });
    WhenInputFormShows([](TInputForm& AForm) {
        AForm.edtGewicht->SetValue(20);
        AForm.Confirm();
    });
    const qsizetype umbuchungen = RequestsOf("ArtikelUmbuchung").size();
    ASSERT_NO_FATAL_FAILURE(DoseAndBook());
    EXPECT_DOUBLE_EQ(Waage().SSDB_PLS_RCV().Sollwert, 0.0) << "the run is reset";
    // The set-point of 20 kg plus 0.25 kg of after-run gives the 20.25 that are moved from storage
    // place 15 to 21. What counts is the weight the line reports, not the quantity typed in.
    EXPECT_EQ(RequestsOf("ArtikelUmbuchung", umbuchungen),
              QStringList{"LzrIdnr,LbsIdnr,Menge,LoIdNrUmbuchen,LpIdNrUmbuchen,LoIdNr,LpIdNr,"
                          "Bestandsgenau,Mode=1000050,50,20.25,0,21,1,15,True,Update"});
    EXPECT_EQ(Text(m_seen), "");
    EXPECT_FALSE(NoteOpen());
    EXPECT_EQ(m_form->Step(), 0) << "back to the order list";

    // To the C place: R1006 has no place in the C storage location, so the
    // configured one.
    orders.actSonderfunctions1->trigger();
    WhenModalShows<TLagerplatzAuswahlForm>([](TLagerplatzAuswahlForm& F) { F.btnCPlatz->click(); });
    WhenInputFormShows([](TInputForm& AForm) {
        AForm.edtGewicht->SetValue(10);
        AForm.Confirm();
    });
    ASSERT_NO_FATAL_FAILURE(DoseAndBook());
    // Skips the requests sent before the test and the one of the B place, so exactly the new one
    // remains.
    const QStringList c = RequestsOf("ArtikelUmbuchung", umbuchungen + 1);
    ASSERT_EQ(c.size(), 1);
    EXPECT_TRUE(c.first().endsWith(QStringLiteral("=1000050,50,10.25,0,31,1,15,True,Update")))
        << c.first().toStdString();
    EXPECT_EQ(Text(m_seen), "");

    // Running empty: set-point 9999, more than the 969.5 kg left, so the
    // overdose is corrected first. The withdrawal fails: the note keeps the
    // dose, the run ends on the line and the operator learns what failed.
    m_seen.clear();
    // The two fillings have taken 20.25 and 10.25 kg from 1000, which leaves 969.5. The line doses
    // 9999 plus 0.25 kg, so the stock falls short by 9999.25 - 969.5 = 9029.75, the correction
    // compared below.
    orders.actSonderfunctions2->trigger();
    ASSERT_EQ(m_modul->BigBagModus(), TvykBigBagModus::bbmLeerfahren);
    m_sim.AddFault(QJsonObject{{"command", "ArtikelManuellerAbgang"},
                               {"kind", "error"},
                               {"code", "S04"},
                               {"text", "Abgang abgelehnt"}});
    const QStringList before = Commands();
    ASSERT_NO_FATAL_FAILURE(DoseAndBook());
    const QStringList sent = Commands().mid(before.size());
    // The correction has to reach the server before the withdrawal, because the stock must hold
    // the quantity that is then taken off. The positions in the list of sent commands prove this
    // order.
    const qsizetype korrektur = sent.indexOf(QStringLiteral("LagerbestandKorrigieren"));
    ASSERT_GE(korrektur, 0) << sent.join(',').toStdString();
    EXPECT_GT(sent.indexOf(QStringLiteral("ArtikelManuellerAbgang")), korrektur);
    EXPECT_EQ(
        vykRequestParam(m_sim.Requests(QStringLiteral("LagerbestandKorrigieren")).last(), "Menge"),
        "9029.75");
    // The refused withdrawal is sent once and not repeated by itself. The note keeps the full
    // 9999.25 kg for the order list, while the line's run is ended all the same, as the material
    // has already left the BigBag.
    EXPECT_EQ(RequestsOf("ArtikelManuellerAbgang").size(), 1);
    EXPECT_TRUE(NoteOpen()) << "the order list reports the unbooked run";
    EXPECT_DOUBLE_EQ(m_modul->MerkInfos().ReadBigBagDosis().Gewicht, 9999.25);
    EXPECT_FALSE(Waage().DosingActive()) << "the material is dosed: step 3 went out";
    EXPECT_NE(Text(m_seen).find("Die Abbuchung ist fehlgeschlagen (9.999,250 KG)"),
              std::string::npos)
        << Text(m_seen);
    EXPECT_EQ(m_form->Step(), 0);
}

}  // namespace
