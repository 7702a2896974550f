/*
 * Plays the controller's work in production control against a simulated server, from picking an
 * order to posting its stock. Start must run first, then PickOrder opens the control view; Scan
 * and Confirm act there and return the messages they caused. Results are read from the view and
 * from the requests and records the simulator holds, so a save that merely looks right on screen
 * is noticed. Faults queued in the simulator refuse, cut or drop a command, and the module's
 * clocks stand still until Advance moves them.
 */
#include "TerminalTestSupport.h"

#include "appserver/QdsAppl.h"
#include "appserver/QdsAsyncCore.h"
#include "controls/ActionList.h"
#include "controls/CurrencyEdit.h"
#include "controls/TextEdit.h"
#include "core/PaKopfListe.h"
#include "core/PaPosDetailListe.h"
#include "core/PaPosListe.h"
#include "platform/memtable/MemTable.h"
#include "terminal/KontrollGrid.h"
#include "terminal/KontrollView.h"
#include "terminal/PesoraMainForm.h"

#include <QFile>
#include <QLabel>
#include <QTableView>
#include <QTest>

namespace {

// Order 7001 is weighed (state 3): two weighings, and two positions of whole
// containers (two of T3001, one of T3002). Order 7002 still waits for a
// weighing (state 1). Lots of T3001: 3000001 (oldest), 3000002 (newer),
// 3000005 (less than one container); of T3002: 3000003 (expired yesterday),
// 3000004 (expires today), 3000006 (without a date).
QJsonObject KontrollDaten() {
    // ABests is the content of one container in kg, here 10 for T3001 and 5 for T3002. The grid
    // and the control requests take their amounts from it.
    const auto article = [](const char* AArtNr, const char* ABez, double ABests) {
        return QJsonObject{{"artnr", AArtNr},    {"artbez", ABez},  {"art_einh", "kg"},
                           {"al_bests", ABests}, {"ch_wieget1", 1}, {"ch_wieget2", 2}};
    };
    // AKey names the field that holds the amount, because the two kinds differ: kind B carries a
    // weight in menge_wiegung, kind A a number of containers in anz_ge.
    const auto position = [](int APap, int APos, const char* AKind, const char* AArtNr,
                             const char* AKey, double AValue) {
        return QJsonObject{{"pap_idnr", APap},
                           {"pap_pos", APos},
                           {"kind", AKind},
                           {"pap_artnr", AArtNr},
                           {AKey, AValue}};
    };
    // A weighing belongs to a position by APap, not to the order directly. An order whose B
    // position has none, such as 70022, is therefore incomplete.
    const auto weighing = [](int APap, int ALbs, double AMenge) {
        return QJsonObject{
            {"pap_idnr", APap}, {"lbsidnr", ALbs}, {"menge", AMenge}, {"tara", 0.4}, {"kind", 1}};
    };
    const auto order = [](int APak, QJsonArray APositions, QJsonArray AWeighings) {
        return QJsonObject{{"pak_idnr", APak},        {"pak_nr", QStringLiteral("PA-%1").arg(APak)},
                           {"bereich", "1"},          {"pak_artnr", "P2004"},
                           {"pak_menge", 300},        {"pr__wt_ok", false},
                           {"res_abf", false},        {"res_misch", true},
                           {"positions", APositions}, {"weighings", AWeighings}};
    };
    // Expiry dates are given relative to today, so the lots stay valid or expired whenever the
    // tests run. The last stock row is written out by hand because its date is null.
    return QJsonObject{
        {"articles",
         QJsonArray{article("T3001", "Kartoffelstärke", 10), article("T3002", "Trockenhefe", 5)}},
        {"stock", QJsonArray{StockRow(301, 3000001, "T3001", 12, "today+30", 100),
                             StockRow(302, 3000002, "T3001", 12, "today+60", 100),
                             StockRow(303, 3000003, "T3002", 13, "today-1", 50),
                             StockRow(304, 3000004, "T3002", 13, "today", 50),
                             StockRow(305, 3000005, "T3001", 12, "today+90", 8),
                             QJsonObject{{"lbsidnr", 306},
                                         {"lbs_lzr_idnr", 3000006},
                                         {"artnr", "T3002"},
                                         {"lp_idnr", 13},
                                         {"lew_datum", QJsonValue::Null},
                                         {"menge_lbs_fv", 50}}}},
        {"orders",
         QJsonArray{order(7001,
                          QJsonArray{position(70011, 10, "B", "R1004", "menge_wiegung", 2.0),
                                     position(70012, 20, "B", "R1008", "menge_wiegung", 1.0),
                                     position(70013, 30, "A", "T3001", "anz_ge", 2),
                                     position(70014, 40, "A", "T3002", "anz_ge", 1)},
                          QJsonArray{weighing(70011, 30, 2.0), weighing(70012, 70, 1.0)}),
                    order(7002,
                          QJsonArray{position(70021, 10, "B", "R1004", "menge_wiegung", 2.0),
                                     position(70022, 20, "B", "R1005", "menge_wiegung", 0.5)},
                          QJsonArray{weighing(70021, 30, 2.0)})}},
    };
}

// The terminal in production control, on its order list, with the orders above.
class KontrollViewTest : public TerminalTest {
protected:
    void PrepareEnvironment(TKalvioModulEnvironment& environment) override {
        TerminalTest::PrepareEnvironment(environment);
        UseApplication(environment, m_appl, m_hub);
        // Both clocks read the fixture's members at the moment of the call, so a later Advance
        // changes the time the module sees.
        environment.Clock = [this] { return m_now; };
        environment.SteadyClockMs = [this] { return m_steadyMs; };
    }

    void TearDown() override {
        // The order matters: the tapper reaches into the form, and the form works on the module,
        // so they go in that sequence before the base class tears down. The shared input form
        // exists only if a test opened it, hence the check.
        m_tapper.Stop();
        m_form.reset();
        if (TInputForm::InstanceExists()) {
            TInputForm::FreeInstance();
        }
        TerminalTest::TearDown();
        m_appl.reset();
    }

    void Start() {
        // The server needs its data before the module logs in and the form loads the order list. A
        // failed ASSERT leaves just this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop the test as well.
        ASSERT_TRUE(m_sim.Seed(KontrollDaten()));
        TKalvioModul& modul = MakeModul({{"Main", "Mode", "2"}});
        m_appl = std::make_unique<TvykQdsAppl>(&m_hub, ConfigFile());
        modul.SetLabelOutput(&m_printer);
        ASSERT_TRUE(modul.IsUserOk(QStringLiteral("kontrolle"), QStringLiteral("pruefen")));
        m_form = std::make_unique<TPesoraMainForm>(modul);
        // Needs the form, since the hook sits on its control view. With no answers given, an
        // unexpected question gets "Nein" at once instead of holding up the test.
        AnswerQuestions({});
        m_tapper.Start();
        m_form->show();
        // The first view appears some time after show, so it is awaited before the step is read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_form->CurrentView() != nullptr; }));
        ASSERT_EQ(m_form->Step(), 0);
    }

    // Picks the order on the order list and goes on, as the controller does.
    void PickOrder(int APakIdNr) {
        TvykMemTable& pak = *m_modul->PaKopfListe()->dsPak();
        // Locate makes the order the current row, and the list's next action goes on with that
        // row.
        ASSERT_TRUE(pak.Locate(QStringLiteral("pak_idnr"), {APakIdNr}));
        m_form->View(TStepView::Produktionen)->NextAction()->trigger();
        ASSERT_EQ(m_form->Step(), 1);
        ASSERT_EQ(m_form->CurrentView(), Kontrolle());
    }

    TKontrollView* Kontrolle() const {
        return static_cast<TKontrollView*>(m_form->View(TStepView::Kontrolle));
    }

    // Types the code into the barcode field as a scanner does, ending with Enter.
    // Returns the messages shown meanwhile (each is tapped away).
    QStringList Scan(const QString& ACode) {
        // The tapper's list grows over the whole test. Remembering its length first and cutting
        // there returns just the new messages: with 3 noted before and 1 during the scan, mid(3)
        // gives that one. This works because the key press returns after its messages have been
        // tapped away.
        const qsizetype before = m_tapper.Messages().size();
        TvykcxTextEdit& field = *Kontrolle()->BarcodeEdit();
        field.setFocus();
        QTest::keyClicks(&field, ACode);
        QTest::keyClick(&field, Qt::Key_Return);
        return m_tapper.Messages().mid(before);
    }

    // The controller's answers to the next questions, in turn ("Nein" once they
    // run out); ABetween runs before each answer. The questions go to m_questions.
    void AnswerQuestions(QList<bool> AAnswers, std::function<void()> ABetween = {}) {
        // Questions of earlier calls are dropped, so the counts in a test start at its latest
        // AnswerQuestions.
        m_questions.clear();
        // The lambda is mutable because it uses up its own copy of the answers: with {true}, the
        // first question gets "Ja" and the second "Nein".
        Kontrolle()->OnAskOperator = [this, AAnswers, ABetween](const QString& AQuestion) mutable {
            m_questions << AQuestion;
            if (ABetween) {
                ABetween();
            }
            return AAnswers.isEmpty() ? false : AAnswers.takeFirst();
        };
    }

    // The stock postings the server made for an order.
    int Postings(int APakIdNr) const {
        int count = 0;
        for (const QJsonValue& row : m_sim.State(QStringLiteral("postings"))) {
            // A comparison adds 0 or 1. One posting request covers Abgang and Zugang, and just the
            // Zugang rows are counted, so an order posted twice would show as 2 here.
            count += row[QStringLiteral("pak_idnr")].toInt() == APakIdNr &&
                     row[QStringLiteral("kind")].toString() == QStringLiteral("Zugang");
        }
        return count;
    }

    // The whole-container controls the server holds for an order.
    int ContainerControls(int APakIdNr) const {
        int count = 0;
        for (const QJsonValue& row : m_sim.State(QStringLiteral("weighings"))) {
            // Type 99 sets the container controls apart from real weighings, which the server
            // keeps in the same table.
            count += row[QStringLiteral("papd_pak_idnr")].toInt() == APakIdNr &&
                     row[QStringLiteral("papd_wiegetyp")].toInt() == 99;
        }
        return count;
    }

    QStringList Confirm() {
        const qsizetype before = m_tapper.Messages().size();
        // The action runs to its end here, including posting, label and questions, so the messages
        // and the step can be checked directly afterwards.
        Kontrolle()->NextAction()->trigger();
        return m_tapper.Messages().mid(before);
    }

    // The weighing ids of an order as the server holds them, oldest first.
    QList<int> WeighingIds(int APakIdNr) const {
        // The server gives out these ids when it is seeded, so the tests look them up instead of
        // writing them down.
        QList<int> ids;
        for (const QJsonValue& row : m_sim.State(QStringLiteral("weighings"))) {
            if (row[QStringLiteral("papd_pak_idnr")].toInt() == APakIdNr) {
                ids << row[QStringLiteral("papd_idnr")].toInt();
            }
        }
        return ids;
    }

    // The values of one column of a grid, top to bottom.
    static QStringList Column(const QTableView& AGrid, int AColumn) {
        QStringList values;
        for (int row = 0; row < AGrid.model()->rowCount(); ++row) {
            // The default display role is read, so the values are the texts the controller sees,
            // such as "10,000 kg".
            values << AGrid.model()->index(row, AColumn).data().toString();
        }
        return values;
    }

    static QString WeighingCode(int APapdIdNr) {
        // Pads the id to ten digits with zeros: 42 gives 990000000042, the same code the input
        // form builds for a typed weighing number.
        return QStringLiteral("99%1").arg(APapdIdNr, 10, 10, QLatin1Char('0'));
    }

    // Declared before m_appl, which is given its address, and therefore destroyed after it.
    TvykQdsAsyncCore m_hub;
    std::unique_ptr<TvykQdsAppl> m_appl;
    PdfLabelPrinter m_printer{m_dir.path()};
    QStringList m_questions;
    // The module's clock (the waits for a late answer).
    QDateTime m_now = QDateTime::currentDateTime();
    // Counts from zero and is independent of the date, unlike m_now, which begins at the real
    // time.
    std::int64_t m_steadyMs = 0;
    // Moves both clocks on.
    void Advance(int ASeconds) {
        // The clocks move together so that the time named in a message and the wait that is
        // measured stay in step.
        m_now = m_now.addSecs(ASeconds);
        m_steadyMs += ASeconds * 1000LL;
    }
    // Null until Start has run. The tapper declared below asks for the pointer each time instead
    // of keeping it, so it can be built before the form.
    std::unique_ptr<TPesoraMainForm> m_form;
    // The controller: notes every message and taps it away.
    MessageTapper m_tapper{
        20, {TStepView::Produktionen, TStepView::Kontrolle}, [this] { return m_form.get(); }};
};

// Walks the whole good path: two weighings, three containers, then the confirm that posts and
// prints. Each stage is checked on screen and in what reached the server.
TEST_F(KontrollViewTest, ControlsAWeighedOrderAndPostsItsStock) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(7001));
    const QList<int> weighings = WeighingIds(7001);
    ASSERT_EQ(weighings.size(), 2);
    TKontrollView& view = *Kontrolle();
    QTableView& links = *view.WiegungenGrid();
    QTableView& rechts = *view.GebindeGrid();

    EXPECT_EQ(view.AnzeigeModus(), TvykKontrollAnzeigeModus::kamOffen);
    EXPECT_EQ(view.FilterAction()->text(), QStringLiteral("Positionen\r\nnicht kontrolliert"));
    EXPECT_EQ(view.HeaderLabel()->text(), QStringLiteral("Produktionskontrolle"));
    // The order has two weighings, and its container positions ask for 2 + 1 = 3 containers.
    EXPECT_EQ(view.InfoLabel()->text(), QStringLiteral("Wiegungen: 0 / 2  Gebinde: 0 / 3"));
    EXPECT_EQ(Column(links, 0),
              QStringList({QString::number(weighings.at(0)), QString::number(weighings.at(1))}));
    EXPECT_EQ(links.model()->index(0, 0).data(TKontrollGridModel::PreviewRole).toString(),
              QStringLiteral("Gewürzmischung Wiener"));
    // Only the positions of whole containers, with their article text under each.
    EXPECT_EQ(Column(rechts, 0), QStringList({"T3001", "T3002"}));
    // Column 2 shows the content of one container and column 3 the amount for the position: 2 x 10
    // kg gives 20 kg, 1 x 5 kg gives 5 kg.
    EXPECT_EQ(Column(rechts, 2), QStringList({"10,000 kg", "5,000 kg"}));
    EXPECT_EQ(Column(rechts, 3), QStringList({"20,000 kg", "5,000 kg"}));
    EXPECT_EQ(rechts.model()->index(0, 0).data(TKontrollGridModel::PreviewRole).toString(),
              QStringLiteral("Kartoffelstärke"));
    // Weighed completely: the control can be confirmed.
    EXPECT_TRUE(view.NextAction()->isEnabled());
    EXPECT_EQ(view.NextAction()->text(), QStringLiteral("Bestätigung mit \r\nKontrolletikett"));

    // The first weighing scanned, the second typed in by hand.
    EXPECT_TRUE(Scan(WeighingCode(weighings.at(0))).isEmpty());
    // Registered before the click, because lblBarCodeClick waits inside the dialog until this
    // handler confirms it.
    WhenInputFormShows([&](TInputForm& AForm) {
        AForm.edtWiegeNr->SetValue(weighings.at(1));
        AForm.Confirm();
    });
    view.lblBarCodeClick();
    const QJsonArray weighingControls = m_sim.Requests(QStringLiteral("DormakSavePpsPosKontrolle"));
    ASSERT_EQ(weighingControls.size(), 2);
    // A weighing is named by its id alone; lot, place and amount are sent just for containers, as
    // the requests further down show.
    EXPECT_EQ(vykRequestParamNames(weighingControls.at(1)),
              QStringList({"PakIdNr", "PapdIdNr", "Bereich"}));
    EXPECT_EQ(vykRequestParam(weighingControls.at(1), QStringLiteral("PapdIdNr")),
              QString::number(weighings.at(1)));
    EXPECT_EQ(links.model()->rowCount(), 0) << "controlled weighings leave the open filter";
    EXPECT_EQ(view.InfoLabel()->text(), QStringLiteral("Wiegungen: 2 / 2  Gebinde: 0 / 3"));

    // Two containers of T3001, one of T3002 (a lot that expires today).
    for (const char* code : {"100003000001910001", "100003000001910002", "100003000004910001"}) {
        // The last four digits number the container within its lot. In 100003000001910002 they
        // follow the lot 3000001 and 91, so the first two codes are different containers of one
        // lot.
        EXPECT_TRUE(Scan(QString::fromLatin1(code)).isEmpty()) << code;
    }
    const QJsonArray controls = m_sim.Requests(QStringLiteral("DormakSavePpsPosKontrolle"));
    // Two weighings plus three containers. Index 2 is thus the first container and index 4 the
    // last.
    ASSERT_EQ(controls.size(), 5);
    EXPECT_EQ(vykRequestParam(controls.at(2), QStringLiteral("PapIdNr")), QStringLiteral("70013"));
    EXPECT_EQ(vykRequestParam(controls.at(2), QStringLiteral("LzrIdnr")),
              QStringLiteral("3000001"));
    // Place 12 comes from the stock row of the lot and the amount of 10 from the article; the
    // barcode itself holds neither.
    EXPECT_EQ(vykRequestParam(controls.at(2), QStringLiteral("Lagerplatz")), QStringLiteral("12"));
    EXPECT_EQ(vykRequestParam(controls.at(2), QStringLiteral("Menge")), QStringLiteral("10"));
    EXPECT_EQ(vykRequestParam(controls.at(2), QStringLiteral("Barcode")),
              QStringLiteral("100003000001910001"));
    EXPECT_EQ(vykRequestParam(controls.at(4), QStringLiteral("PapIdNr")), QStringLiteral("70014"));
    EXPECT_EQ(rechts.model()->rowCount(), 0);
    // A container control is kept as a weighing record as well, so both sides of the first counter
    // grew by three: 2 + 3 = 5.
    EXPECT_EQ(view.InfoLabel()->text(), QStringLiteral("Wiegungen: 5 / 5  Gebinde: 3 / 3"));
    // Counted from the server's records, since the view's counters alone would not prove that the
    // controls were stored.
    int serverControls = 0;
    for (const QJsonValue& row : m_sim.State(QStringLiteral("weighings"))) {
        serverControls += row[QStringLiteral("papd_pak_idnr")].toInt() == 7001 &&
                          row[QStringLiteral("papd_kontrolliert")].toInt() == 1;
    }
    EXPECT_EQ(serverControls, 5);

    // The confirm posts the stock and prints the control label.
    EXPECT_TRUE(Confirm().isEmpty());
    const QJsonArray postings = m_sim.Requests(QStringLiteral("DormakDoLagerbuchen"));
    // One request carries both flags, so the stock leaving and the stock entering are posted
    // together and not in two steps that could end apart.
    ASSERT_EQ(postings.size(), 1);
    EXPECT_EQ(vykRequestParam(postings.at(0), QStringLiteral("PakIdNr")), QStringLiteral("7001"));
    EXPECT_EQ(vykRequestParam(postings.at(0), QStringLiteral("Abgang")), QStringLiteral("True"));
    EXPECT_EQ(vykRequestParam(postings.at(0), QStringLiteral("Zugang")), QStringLiteral("True"));
    ASSERT_EQ(m_printer.Jobs.size(), 1);
    QVariant printedOrder;
    // The label data must belong to the order just posted, although the view has already gone back
    // to the list by now.
    ASSERT_TRUE(m_printer.Jobs.at(0).Data.Find(QStringLiteral("Kopf"), QStringLiteral("pak_idnr"),
                                               printedOrder));
    EXPECT_EQ(printedOrder.toInt(), 7001);
    QFile pdf(m_printer.Files.at(0));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    EXPECT_EQ(m_form->Step(), 0) << "back to the order list";
    EXPECT_FALSE(m_modul->PaKopfListe()->dsPak()->Locate(QStringLiteral("pak_idnr"), {7001}))
        << "a posted order leaves the list";
}

// Sends a series of scans through one visit of the view, then looks at what the accepted and
// refused ones left behind under each filter. The cases build on each other and cannot be
// reordered freely.
TEST_F(KontrollViewTest, RefusedScansShowTheirMessagesAndFiltersShowTheirRows) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(7001));
    const QList<int> weighings = WeighingIds(7001);
    const QList<int> otherOrder = WeighingIds(7002);
    ASSERT_EQ(weighings.size(), 2);
    ASSERT_EQ(otherOrder.size(), 1);
    // The expiry message shows the date in German form, so the expected text is built in the same
    // way from today's date.
    const QString yesterday =
        QLocale(QLocale::German).toString(QDate::currentDate().addDays(-1), "dd.MM.yyyy");
    const QString first = WeighingCode(weighings.at(0));
    const QString second = WeighingCode(weighings.at(1));

    struct Case {
        QString code;
        QString message;  // empty: accepted
        int saves;        // control saves the server records for the scan
        QJsonObject fault = {};
    };
    const auto step = [&](const Case& c) {
        if (!c.fault.isEmpty()) {
            // A fault is used up by the first matching command, so it has to be queued right
            // before the scan it is meant for. Later cases then meet a normal server again.
            m_sim.AddFault(c.fault);
        }
        const qsizetype before = m_sim.Requests(QStringLiteral("DormakSavePpsPosKontrolle")).size();
        const QStringList messages = Scan(c.code);
        EXPECT_EQ(messages.join(" | ").toStdString(), c.message.toStdString())
            << c.code.toStdString();
        // Tells a refusal by the terminal (0) from one by the server (1): a save that the server
        // rejects has still been sent and recorded.
        EXPECT_EQ(m_sim.Requests(QStringLiteral("DormakSavePpsPosKontrolle")).size() - before,
                  c.saves)
            << c.code.toStdString();
        // No refusal may throw the controller out of the order; the next code can be scanned
        // straight away.
        EXPECT_EQ(m_form->Step(), 1) << c.code.toStdString();
    };
    const QJsonObject refuseControl{{"command", "DormakSavePpsPosKontrolle"},
                                    {"kind", "error"},
                                    {"code", "K99"},
                                    {"text", "Auftrag gesperrt"}};
    const QJsonObject stockFails{{"command", "GetLagerbestandDetail"},
                                 {"kind", "error"},
                                 {"code", "S99"},
                                 {"text", "Lager nicht erreichbar"}};
    // An HTTP failure has no code and text of the application, so the message shows status and
    // reason instead: 503 - Service Unavailable.
    const QJsonObject stockHttpError{
        {"command", "GetLagerbestandDetail"}, {"kind", "http"}, {"status", 503}};
    // Letters after 99 read as number 0. Lot 3000002 expires in 60 days and is refused while
    // 3000001, with 30 days, is in stock. T3001 needs two containers: numbers 0001 and 0002
    // complete the position, it drops out of the open filter, and 0003 then finds no such article.
    // The unknown code 4711 is passed over without a message.
    const Case open[] = {
        {"990000000000", "Wiegereferenz (0) nicht gefunden!", 0},
        {"99ABC", "Wiegereferenz (0) nicht gefunden!", 0},
        {"999999999999", "Wiegereferenz (9999999999) nicht gefunden!", 0},
        {WeighingCode(otherOrder.at(0)),
         QStringLiteral("Wiegereferenz (%1) nicht in Rezeptur vorhanden!").arg(otherOrder.at(0)),
         0},
        {first, "", 1},
        {first,
         QStringLiteral("Wiegereferenz (%1) nicht in Rezeptur vorhanden!").arg(weighings.at(0)), 0},
        {second, "Die Kontrolle konnte nicht gespeichert werden!\r\nK99 - Auftrag gesperrt", 1,
         refuseControl},
        {"100009999999910001", "Lagerzugangsreferenz nicht gefunden / lagernd!", 0},
        {"100003000005910001", "Kein Bestand für diese Lagerzugangsreferenz!", 0},
        {"100003000001910001",
         "Der Lagerbestand der LZR-ID 3000001 konnte nicht geladen werden!\r\n"
         "S99 - Lager nicht erreichbar",
         0, stockFails},
        {"100003000001910001",
         "Der Lagerbestand der LZR-ID 3000001 konnte nicht geladen werden!\r\n503 - Service "
         "Unavailable",
         0, stockHttpError},
        {"100003000006910001", "LZR-ID ist abgelaufen!\r\n(kein Datum)", 0},
        {"100001000001910001", "Artikel R1001 ist in Rezeptur nicht vorhanden!", 0},
        {"100003000003910001", "LZR-ID ist abgelaufen!\r\n" + yesterday, 0},
        {"100003000002910001", "Es gibt Referenzen (LZR-ID: 3000001) mit einem geringeren Datum!",
         0},
        {"100003000001910001", "", 1},
        {"100003000001910001", "Referenz und Stk-Id wurden schon erfasst!", 0},
        {"100003000001910002", "", 1},
        {"100003000001910003", "Artikel T3001 ist in Rezeptur nicht vorhanden!", 0},
        {"4711", "", 0},
    };
    for (const Case& c : open) {
        step(c);
    }

    // The refused control left its weighing open: the filters show each part.
    TKontrollView& view = *Kontrolle();
    struct Filter {
        TvykKontrollAnzeigeModus modus;
        QString caption;
        QStringList weighings;
        QStringList positions;
    };
    // Listed in the order the filter button steps through them, starting with the open filter a
    // visit begins with. The first weighing and both T3001 containers were accepted, so they count
    // as done; the second weighing and T3002 are still open.
    const Filter filters[] = {
        {TvykKontrollAnzeigeModus::kamOffen,
         "Positionen\r\nnicht kontrolliert",
         {QString::number(weighings.at(1))},
         {"T3002"}},
        {TvykKontrollAnzeigeModus::kamErledit,
         "Positionen\r\nkontrolliert",
         {QString::number(weighings.at(0))},
         {"T3001"}},
        {TvykKontrollAnzeigeModus::kamAlle,
         "alle\r\nPosition",
         {QString::number(weighings.at(0)), QString::number(weighings.at(1))},
         {"T3001", "T3002"}},
    };
    for (const Filter& f : filters) {
        EXPECT_EQ(view.AnzeigeModus(), f.modus);
        EXPECT_EQ(view.FilterAction()->text(), f.caption);
        EXPECT_EQ(Column(*view.WiegungenGrid(), 0), f.weighings) << f.caption.toStdString();
        EXPECT_EQ(Column(*view.GebindeGrid(), 0), f.positions) << f.caption.toStdString();
        // Pressed after the checks, so that the next round finds the next filter.
        view.FilterAction()->trigger();
    }
    // Back on Alle: what the open filter hid is refused for what it is.
    view.SetAnzeigeModus(TvykKontrollAnzeigeModus::kamAlle);
    // The same codes got other messages above. Under this filter the finished position and the
    // controlled weighing are found again, so the reason given is that they are complete and no
    // longer that they are absent.
    const Case all[] = {
        {"100003000001910003", "Es wurden schon genug Gebinde erfasst!", 0},
        {first, "Die Wiegung wurde bereits registriert!", 0},
    };
    for (const Case& c : all) {
        step(c);
    }
    // Controlled are one weighing and two containers, which makes 3. The total is the order's two
    // weighings plus those two container records, which makes 4.
    EXPECT_EQ(view.InfoLabel()->text(), QStringLiteral("Wiegungen: 3 / 4  Gebinde: 2 / 3"));

    // Every visit starts with the open filter.
    view.PrevAction()->trigger();
    ASSERT_EQ(m_form->Step(), 0);
    ASSERT_NO_FATAL_FAILURE(PickOrder(7001));
    // The filter stood on Alle when the view was left, so this value shows that entering the view
    // resets it.
    EXPECT_EQ(view.AnzeigeModus(), TvykKontrollAnzeigeModus::kamOffen);
}

// Order 7002 has two positions to weigh but a weighing for just one of them. Controlling that
// weighing is what brings the gap to light.
TEST_F(KontrollViewTest, ControlOfAnOrderStillAtTheScalesGoesBack) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(7002));
    EXPECT_FALSE(Kontrolle()->NextAction()->isEnabled()) << "state 1: nothing to confirm yet";
    const QList<int> weighings = WeighingIds(7002);
    ASSERT_EQ(weighings.size(), 1);
    EXPECT_EQ(Scan(WeighingCode(weighings.at(0))).join(" | ").toStdString(),
              "Es fehlen Wiegungen! Produktion befindet sich wieder bei den Waagen!");
    EXPECT_EQ(m_form->Step(), 0);
    // The control was sent and saved before the view went back, so the message follows from the
    // server's side and not from a check ahead of the save.
    EXPECT_EQ(m_sim.Requests(QStringLiteral("DormakSavePpsPosKontrolle")).size(), 1);
}

TEST_F(KontrollViewTest, RefusedPostingKeepsTheViewForASecondConfirm) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(7001));
    // An answer with an error is a clear refusal: nothing was posted, so the view can offer the
    // same confirm again without asking about the outcome.
    m_sim.AddFault(QJsonObject{{"command", "DormakDoLagerbuchen"},
                               {"kind", "error"},
                               {"code", "B99"},
                               {"text", "Buchungsperiode gesperrt"}});
    EXPECT_EQ(Confirm().join(" | ").toStdString(),
              "Der Lagerbestand konnte nicht gebucht werden!\r\nB99 - Buchungsperiode gesperrt");
    EXPECT_EQ(m_form->Step(), 1) << "the controller may try again";
    EXPECT_TRUE(Kontrolle()->NextAction()->isEnabled());
    EXPECT_TRUE(m_printer.Jobs.isEmpty()) << "no label without a posting";

    // The second confirm posts. A label that fails is reported with the stock
    // posted, and printed again when the controller chooses it.
    m_printer.Fail = true;
    // The printer is repaired between the question and the answer, so the "Ja" leads to a second
    // print that works.
    AnswerQuestions({true}, [&] { m_printer.Fail = false; });
    EXPECT_TRUE(Confirm().isEmpty());
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_EQ(m_questions.at(0).toStdString(),
              "Der Lagerbestand ist gebucht, aber das Kontrolletikett konnte nicht gedruckt "
              "werden!\r\nDrucker nicht bereit\r\n\r\nDas Kontrolletikett erneut drucken?");
    // A failed print leaves no job, so the one job here is the repeated label.
    EXPECT_EQ(m_printer.Jobs.size(), 1) << "printed on the second try";
    // The refused request and the accepted one. Printing the label again does not send a third,
    // which would post the stock twice.
    EXPECT_EQ(m_sim.Requests(QStringLiteral("DormakDoLagerbuchen")).size(), 2);
    EXPECT_EQ(Postings(7001), 1);
    EXPECT_EQ(m_form->Step(), 0);
}

// The answer to the posting is lost after the server posted: the order's state
// shows it, and the control goes on to its label, with one posting.
TEST_F(KontrollViewTest, APostingWhoseAnswerWasLostGoesOnToTheLabel) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(7001));
    // A cut lets the server do the work and loses the answer; a drop, used further down, loses the
    // request before anything is posted.
    m_sim.AddFault(QJsonObject{{"command", "DormakDoLagerbuchen"}, {"kind", "cut"}});
    EXPECT_TRUE(Confirm().isEmpty());
    // The order's state settles the matter, so the controller is neither asked nor told about the
    // lost answer.
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_EQ(m_sim.Requests(QStringLiteral("DormakDoLagerbuchen")).size(), 1);
    EXPECT_EQ(Postings(7001), 1);
    EXPECT_EQ(m_printer.Jobs.size(), 1);
    EXPECT_EQ(m_form->Step(), 0);
}

// Where the state cannot tell, the outcome is said as unknown; the posting is
// sent again only when the controller chooses it, and the next confirm reads the
// state first.
TEST_F(KontrollViewTest, AnUnknownPostingIsSaidAndCheckedBeforeItIsRepeated) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(7001));
    const QString unbekannt =
        QStringLiteral("Es ist unbekannt, ob der Lagerbestand für Auftrag 7001 gebucht wurde");
    // Posted, but the answer is cut and the state cannot be read: "Nein".
    m_sim.AddFault(QJsonObject{{"command", "DormakDoLagerbuchen"}, {"kind", "cut"}});
    // The state is read with this command, so its failure takes away the one means of finding out
    // whether the posting went through.
    m_sim.AddFault(
        QJsonObject{{"command", "DormakSetPpsKopfStatus"}, {"kind", "http"}, {"status", 500}});
    AnswerQuestions({false});
    QStringList messages = Confirm();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).startsWith(unbekannt)) << messages.at(0).toStdString();
    ASSERT_EQ(m_questions.size(), 1);
    // The controller decides about a repeat, so the question has to name its risk, a double
    // posting.
    EXPECT_TRUE(m_questions.at(0).contains(QStringLiteral("doppelt gebucht")));
    EXPECT_EQ(m_form->Step(), 1);
    EXPECT_TRUE(Kontrolle()->NextAction()->isEnabled());
    EXPECT_TRUE(m_printer.Jobs.isEmpty());
    // The next confirm reads the state first: posted, so only the label follows.
    EXPECT_TRUE(Confirm().isEmpty());
    // Still the question of the first confirm: both faults are used up, the state can be read, and
    // no decision is needed.
    EXPECT_EQ(m_questions.size(), 1);
    // The count stays at the first request, which shows that the second confirm checked and did
    // not post again.
    EXPECT_EQ(m_sim.Requests(QStringLiteral("DormakDoLagerbuchen")).size(), 1);
    EXPECT_EQ(Postings(7001), 1);
    EXPECT_EQ(m_printer.Jobs.size(), 1);
    EXPECT_EQ(m_form->Step(), 0);
}

// Not posted (the request was dropped) and the state still 3: the controller's
// "Ja" sends it again.
TEST_F(KontrollViewTest, AnUnknownPostingIsRepeatedWhenTheControllerChoosesIt) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(7001));
    // Here the state can be read, but an order still in state 3 does not prove that the request
    // will not arrive, so the outcome is reported as unknown all the same.
    m_sim.AddFault(QJsonObject{{"command", "DormakDoLagerbuchen"}, {"kind", "drop"}});
    AnswerQuestions({true});
    const QStringList messages = Confirm();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).startsWith(
        QStringLiteral("Es ist unbekannt, ob der Lagerbestand für Auftrag 7001 gebucht wurde")))
        << messages.at(0).toStdString();
    EXPECT_EQ(m_questions.size(), 1);
    // The dropped request is recorded too, which makes two sent and, as the next check shows, one
    // posted.
    EXPECT_EQ(m_sim.Requests(QStringLiteral("DormakDoLagerbuchen")).size(), 2);
    EXPECT_EQ(Postings(7001), 1);
    EXPECT_EQ(m_printer.Jobs.size(), 1);
    EXPECT_EQ(m_form->Step(), 0);
}

// A control whose answer was lost is looked up among the server's records before
// it is sent again: the container is booked once.
TEST_F(KontrollViewTest, AControlWhoseAnswerWasLostIsBookedOnce) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(7001));
    const QJsonObject cut{{"command", "DormakSavePpsPosKontrolle"}, {"kind", "cut"}};
    const QString container = QStringLiteral("100003000001910001");

    // Cut, and found at once among the records: counted, no message.
    m_sim.AddFault(cut);
    EXPECT_TRUE(Scan(container).isEmpty());
    // One control out of two weighings and one container record: 1 / 3. The lost answer makes no
    // difference to the counters.
    EXPECT_EQ(Kontrolle()->InfoLabel()->text(), QStringLiteral("Wiegungen: 1 / 3  Gebinde: 1 / 3"));
    EXPECT_EQ(Scan(container).join(" | ").toStdString(),
              "Referenz und Stk-Id wurden schon erfasst!");
    // The repeated scan was refused as a duplicate, so the server still holds a single record.
    EXPECT_EQ(ContainerControls(7001), 1);

    // Cut, and the records cannot be loaded: unknown. The same scan checks first
    // and sends nothing.
    const QString second = QStringLiteral("100003000001910002");
    m_sim.AddFault(cut);
    // Looking up the server's records uses this command; with it failing as well, the terminal
    // cannot know whether the cut save was stored.
    m_sim.AddFault(
        QJsonObject{{"command", "GetPaPosListeDetail_Dormak"}, {"kind", "http"}, {"status", 500}});
    const QStringList messages = Scan(second);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).startsWith(QStringLiteral(
        "Es ist unbekannt, ob die Kontrolle (Referenz 100003000001910002) gespeichert wurde")))
        << messages.at(0).toStdString();
    // The lookup works this time and finds the container, so it is counted without a message and
    // without another save.
    EXPECT_TRUE(Scan(second).isEmpty());
    EXPECT_EQ(Kontrolle()->InfoLabel()->text(), QStringLiteral("Wiegungen: 2 / 4  Gebinde: 2 / 3"));
    // One save for each container, although both were scanned twice.
    EXPECT_EQ(m_sim.Requests(QStringLiteral("DormakSavePpsPosKontrolle")).size(), 2);
    EXPECT_EQ(ContainerControls(7001), 2);
    double commissioned = 0.0;
    for (const QJsonValue& row : m_sim.State(QStringLiteral("stock"))) {
        // Row 301 is the stock of lot 3000001, from which both containers were taken. A control
        // booked twice would show up here as 30 or 40 kg.
        if (row[QStringLiteral("lbsidnr")].toInt() == 301) {
            commissioned = row[QStringLiteral("menge_kom")].toDouble();
        }
    }
    EXPECT_DOUBLE_EQ(commissioned, 20.0) << "two containers of 10 kg, each once";

    // A weighing's control cut: found marked, the weighing leaves the open filter.
    const QList<int> weighings = WeighingIds(7001);
    // The third use of the same fault, now on a weighing. There is no new record to look for here;
    // the mark on the existing one tells that the control was stored.
    m_sim.AddFault(cut);
    EXPECT_TRUE(Scan(WeighingCode(weighings.at(0))).isEmpty());
    EXPECT_EQ(Column(*Kontrolle()->WiegungenGrid(), 0),
              QStringList({QString::number(weighings.at(1))}));
}

// The request to control a container goes out and no answer comes back; the
// server does not hold the container yet, but it may still arrive late. Nothing
// is sent again until twice the request time-out (2 x 30 s) has passed since.
TEST_F(KontrollViewTest, AContainerNotOnTheServerIsSentAgainOnlyWhenALateOneCannotCome) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(7001));
    const QString container = QStringLiteral("100003000004910001");
    m_sim.AddFault(QJsonObject{{"command", "DormakSavePpsPosKontrolle"}, {"kind", "drop"}});
    // The full text can be fixed before the scan because the module's clock does not move by
    // itself: the time named is exactly 60 seconds after the first attempt.
    const QString wait =
        QStringLiteral(
            "Der Server hat noch nicht geantwortet: die Kontrolle (Referenz 100003000004910001) "
            "ist "
            "dort noch nicht eingetragen, kann aber noch ankommen. Kontrolliert werden kann wieder "
            "ab %1 Uhr; bis dahin wird nichts gesendet.")
            .arg(m_now.addSecs(60).time().toString(QStringLiteral("HH:mm:ss")));
    EXPECT_EQ(Scan(container).join(" | "), wait);
    Advance(59);
    // One second short of the 60. The time in the message has not moved either, so scanning again
    // does not start the wait afresh.
    EXPECT_EQ(Scan(container).join(" | "), wait);
    // Another container, of another lot and article, is held back too: the wait applies to the
    // view and not just to the code in doubt.
    EXPECT_EQ(Scan(QStringLiteral("100003000001910001")).join(" | "), wait)
        << "nothing else is sent meanwhile";
    EXPECT_EQ(m_sim.Requests(QStringLiteral("DormakSavePpsPosKontrolle")).size(), 1);

    // Brings the total to 61 seconds, just past the limit, so the late request can no longer
    // arrive beside a new one.
    Advance(2);
    EXPECT_TRUE(Scan(container).isEmpty());
    // The dropped save and the one sent after the wait; the scans in between added none.
    EXPECT_EQ(m_sim.Requests(QStringLiteral("DormakSavePpsPosKontrolle")).size(), 2);
    // Sending the container again left a single record, so it was not booked twice.
    EXPECT_EQ(ContainerControls(7001), 1);
    EXPECT_EQ(Kontrolle()->InfoLabel()->text(), QStringLiteral("Wiegungen: 1 / 3  Gebinde: 1 / 3"));
}

}  // namespace
