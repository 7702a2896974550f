/*
 * Drives the terminal's order, position and scale steps (0, 1 and 2) through their real windows,
 * against a server simulation that records requests and can be told to fail. A test starts the
 * terminal with Start, picks an order, puts the container on the scale and scans a lot; the scan
 * checks and locks the position and takes the tare. It then adds weight, waits for the net reading
 * and confirms, which saves, prints and returns to the positions. The order matters because the
 * scan uses the weight present at that moment, and readings arrive only while the event loop runs.
 * Results are read from the recorded requests, the noted messages, the label jobs and the server's
 * stored weighings.
 */
#include "TerminalTestSupport.h"

#include "appserver/QdsAppl.h"

#include "controls/ActionList.h"
#include "controls/CurrencyEdit.h"
#include "controls/TextEdit.h"
#include "core/Config.h"
#include "core/LbsListe.h"
#include "core/PaKopfListe.h"
#include "core/PaPosDetailListe.h"
#include "core/PaPosListe.h"
#include "core/PtyScale.h"
#include "core/windows/DeviceSimulator.h"
#include "platform/memtable/MemTable.h"
#include "terminal/PesoraMainForm.h"
#include "terminal/PositionenView.h"
#include "terminal/WaageView.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

using Setting = TerminalTest::Setting;

// The terminal in B-weighing with scale 1 simulated, on its order list.
class WeighingViewsTest : public TerminalTest {
protected:
    // Extends the base environment, so the base class has to fill it first. Added are the
    // application object with its hub and a clock that the test moves by hand.
    void PrepareEnvironment(TKalvioModulEnvironment& environment) override {
        TerminalTest::PrepareEnvironment(environment);
        UseApplication(environment, m_appl, m_hub);
        // The lambda reads the member at each call. Adding to m_steadyMs therefore lets a waiting
        // period pass at once, while a test that leaves it alone keeps this clock standing still.
        environment.SteadyClockMs = [this] { return m_steadyMs; };
    }

    // Takes things apart from the user down to what it uses. The tapper goes first because it asks
    // for m_form through its callback, and the form goes before the base class cleans up because
    // it was built on the module. The simulator is a single shared instance, so it is freed here
    // to keep one test's weight out of the next.
    void TearDown() override {
        m_tapper.Stop();
        m_form.reset();
        TfrmDeviceSimulator::FreeInstance();
        TerminalTest::TearDown();
        m_appl.reset();
    }

    // Builds the module from the settings, logs in, and only then creates and shows the main form.
    // A failed ASSERT leaves just this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE;
    // otherwise they would go on with a null m_form.
    void Start(std::vector<Setting> extra = {}, const QString& AUser = QStringLiteral("demo"),
               const QString& APassword = QStringLiteral("demo")) {
        std::vector<Setting> settings = {
            {"Device1", "Active", "1"},
            {"Device1", "Description", "Waage 1"},
            {"Device", "Simulation", "1"},
            {"Main", "MinimumTara", "0.2"},
        };
        // The extra settings go behind the defaults, and the later entry for the same section and
        // key counts. With MinimumTara 0.2 above and 0.6 in extra, the terminal works with 0.6.
        settings.insert(settings.end(), extra.begin(), extra.end());
        TKalvioModul& modul = MakeModul(settings);
        // The application object fetches the label templates; labels go to PDF files.
        m_appl = std::make_unique<TvykQdsAppl>(&m_hub, ConfigFile());
        modul.SetLabelOutput(&m_printer);
        ASSERT_TRUE(modul.IsUserOk(AUser, APassword)) << modul.LoginFehler().toStdString();
        m_form = std::make_unique<TPesoraMainForm>(modul);
        // Runs before the window is shown, so a message that comes up together with the first view
        // is noted and tapped as well.
        m_tapper.Start();
        m_form->show();
        // The window shows step 0 by itself once it is shown.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_form->CurrentView() != nullptr; }));
    }

    // Picks the order as the order list does and shows its positions.
    void PickOrder(int APakIdNr) {
        // Needs a started form. The positions are loaded for the current view mode before step 1
        // is shown, so the view comes up with the rows of this order.
        TvykPaKopfListe& kopf = *m_modul->PaKopfListe();
        // Starts from the last record, so for an order further up the list Locate really has to
        // move the cursor, and PakIdNr has to follow it.
        kopf.dsPak()->Last();
        ASSERT_TRUE(kopf.dsPak()->Locate(QStringLiteral("pak_idnr"), {APakIdNr}));
        ASSERT_EQ(kopf.PakIdNr(), APakIdNr);
        ASSERT_TRUE(m_modul->PaPosListe()->Load(APakIdNr, m_modul->Config().ViewModus()));
        ASSERT_TRUE(m_form->ShowStep(1));
        ASSERT_EQ(m_form->CurrentView(), Positionen());
    }

    // The casts here and in Waage are unchecked and rely on each step having its own view class.
    // The form owns the views, so the pointers are good only between Start and the reset of
    // m_form.
    TPositionenView* Positionen() const {
        return static_cast<TPositionenView*>(m_form->View(TStepView::Positionen));
    }
    // Can be used while another step is shown: one test sets OnAskOperator on this view before its
    // first scan.
    TWaageView* Waage() const { return static_cast<TWaageView*>(m_form->View(TStepView::Waage)); }

    // The simulated scale weighs this (kg), as typed into the simulator window.
    void PutOnScale(double AKg) {
        TfrmDeviceSimulator* simulator = TfrmDeviceSimulator::Instance();
        ASSERT_NE(simulator, nullptr);
        // This is the gross weight, container included. The text has a decimal comma and four
        // places, so 13.2 becomes "13,2000"; from 1000 on the German locale would add a group dot.
        // The view learns of it only with the simulator's next reading, so follow up with
        // WaitForNet before checking a net weight.
        simulator->edtMenge1()->setText(QLocale(QLocale::German).toString(AKg, 'f', 4));
    }

    // Types the code into the barcode field as a scanner does, ending with Enter.
    // Returns the messages shown meanwhile (each is tapped away).
    QStringList Scan(TvykcxTextEdit& AField, const QString& ACode) {
        // The tapper's list grows over the whole test, so the old length marks where this scan's
        // messages begin. With two older messages and one new one, mid(2) returns just the new
        // one.
        const qsizetype before = m_tapper.Messages().size();
        AField.setFocus();
        QTest::keyClicks(&AField, ACode);
        // The whole scan runs inside this key event, including its waits for the scale and for a
        // tap on a message. That is why callers can check step, requests and messages as soon as
        // Scan returns.
        QTest::keyClick(&AField, Qt::Key_Return);
        return m_tapper.Messages().mid(before);
    }
    // Confirms the weighing; returns the messages shown meanwhile.
    QStringList Confirm() {
        // Cuts out the new messages as Scan does. The trigger returns after saving, printing and
        // changing the step, but it does not wait for a reading; call WaitForNet first if the
        // weight was just changed.
        const qsizetype before = m_tapper.Messages().size();
        Waage()->PrintAction()->trigger();
        return m_tapper.Messages().mid(before);
    }

    // Short form for the position view's own barcode field, to be used while step 1 is shown.
    QStringList Scan(const QString& ACode) { return Scan(*Positionen()->BarcodeEdit(), ACode); }

    // Order 5001 on the scale: lot 1000001 scanned on 0.5 kg of tare, 12.5 kg net.
    void WeighTwelveAndAHalfOn5001() {
        // Gross 13.0 less 0.5 of tare gives 12.5, the full demand of position 50011. The terminal
        // is left on the scale view with a bookable weight, so a test can set up a server fault
        // before it confirms.
        ASSERT_NO_FATAL_FAILURE(PickOrder(5001));
        PutOnScale(0.5);
        // The scan takes what is on the scale as tare, so the empty container has to be there
        // before it and the goods only after it.
        ASSERT_TRUE(Scan(QStringLiteral("100001000001")).isEmpty());
        PutOnScale(13.0);
        ASSERT_TRUE(WaitForNet(12.5));
    }

    // What the server holds for the position.
    double ServerTotal(int APapIdNr) const {
        // Adds up the server's stored weighings instead of the terminal's own tables. For a
        // weighing of 12.5 a lost save shows as 0 and a double one as 25.
        double total = 0.0;
        for (const QJsonValue& row : m_sim.State(QStringLiteral("weighings"))) {
            if (row[QStringLiteral("papd_pap_idnr")].toInt() == APapIdNr) {
                total += row[QStringLiteral("papd_menge")].toDouble();
            }
        }
        return total;
    }

    // Weighs the first position of order 5002 (no control) and puts the second
    // one's weight on the scale: its confirm completes the order.
    void WeighOrder5002UpToItsLastConfirm() {
        // Expects order 5002 to be picked and its positions to be shown. It stops before the last
        // confirm because that one also completes the order, and tests put their faults in front
        // of it.
        PutOnScale(0.5);
        Scan(QStringLiteral("100001000001"));
        ASSERT_EQ(m_form->Step(), 2);
        PutOnScale(2.5);
        ASSERT_TRUE(WaitForNet(2.0));
        // The messages are dropped here; the return to step 1 is what shows that the weighing went
        // through.
        Confirm();
        ASSERT_EQ(m_form->Step(), 1);

        // Back to the bare container: with the 2.5 kg of the first weighing still there, the
        // second scan would take those as tare. Then 1.75 less 0.5 gives the 1.25 kg waited for.
        PutOnScale(0.5);
        Scan(QStringLiteral("100001000030"));
        ASSERT_EQ(m_form->Step(), 2);
        PutOnScale(1.75);
        ASSERT_TRUE(WaitForNet(1.25));
    }

    // Waits for the simulated scale's next reading of the given weight.
    bool WaitForNet(double ANet) {
        // Compares the net value, with a small margin because gross less tare is calculated in
        // doubles. The wait runs the event loop, which the simulator needs to deliver, and allows
        // one interval plus two seconds. If the view already shows this net weight it returns at
        // once, so it proves a new reading only when the value changes.
        return QTest::qWaitFor([&] { return std::abs(Waage()->AktuellerWert() - ANet) < 1e-6; },
                               TvykDeviceMettlerV1::kSimulatorIntervalMs + 2000);
    }

    // The clock that times how long a save without an answer is waited for.
    std::int64_t m_steadyMs = 1000000;
    // Declared before m_appl, which gets its address, so the hub is destroyed after the
    // application object.
    TvykQdsAsyncCore m_hub;
    std::unique_ptr<TvykQdsAppl> m_appl;
    // Writes its PDF files into the base class's m_dir, which exists before this member is built.
    // It also keeps the data of each job, so tests can check a label's content without parsing the
    // PDF.
    PdfLabelPrinter m_printer{m_dir.path()};
    // Null before Start and again once a test or TearDown has reset it; the tapper's callback then
    // hands out null.
    std::unique_ptr<TPesoraMainForm> m_form;
    // The operator: notes every message and taps it away (at once unless a
    // test sets a hold time).
    MessageTapper m_tapper{30,
                           {TStepView::Produktionen, TStepView::Positionen, TStepView::Waage},
                           [this] { return m_form.get(); }};
};

// A scale answer line: command echo, stability, weight and unit.
QByteArray ScaleLine(const char* AStability, double AValue, const char* AUnit) {
    // The number gets three decimals and is padded to 11 characters: stability "S", 500 and "g"
    // give "S S    500.000 g" plus CR and LF. "S" marks a stable reading and "D" a moving one.
    // QByteArray::number writes a decimal point whatever the locale.
    return QByteArray("S ") + AStability + QByteArray::number(AValue, 'f', 3).rightJustified(11) +
           ' ' + AUnit + "\r\n";
}

// Takes one weighing along the undisturbed path and checks the traces it leaves: lock, tare,
// tolerance, save, label, unlock, reloaded details and reprint.
TEST_F(WeighingViewsTest, ScanWeighAndConfirmSavesTheWeighing) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(5001));
    PutOnScale(0.5);  // the empty container

    // The reference is what follows the first two digits of the code: "10" and then 0001000001,
    // which is lot 1000001. The save further down has to carry this number next to the full code.
    const QStringList messages = Scan(QStringLiteral("100001000001"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    ASSERT_EQ(m_form->Step(), 2);
    ASSERT_EQ(m_form->CurrentView(), Waage());
    EXPECT_EQ(Positionen()->BarcodeEdit()->text(), QString()) << "the field is emptied";
    EXPECT_TRUE(Waage()->TaraGenommen());
    EXPECT_DOUBLE_EQ(Waage()->AktuelleTara(), 0.5);
    // Start switches the simulation on, so the view has to run its focus timer with the interval
    // meant for that case.
    EXPECT_EQ(Positionen()->FocusTimer().interval(),
              TCustomBarcodeView::kFocusIntervalSimulationMs);
    // The position is locked once, by the scan. The unlocking request uses the same command with
    // "False", so the tests tell the two apart by Sperre.
    ASSERT_EQ(m_sim.Requests(QStringLiteral("DormakPaPosLockUnlock")).size(), 1);
    EXPECT_EQ(vykRequestParam(m_sim.Requests(QStringLiteral("DormakPaPosLockUnlock")).at(0),
                              QStringLiteral("Sperre")),
              QStringLiteral("True"));

    // Demand 12.5 kg with 1 %: a net weight of 12.7 is outside, 12.5 inside.
    PutOnScale(13.2);
    // One percent of 12.5 is 0.125, so the upper limit is 12.625. At 12.7 the reading is there,
    // but the action has to stay disabled.
    ASSERT_TRUE(WaitForNet(12.7));
    EXPECT_FALSE(Waage()->PrintAction()->isEnabled());
    PutOnScale(13.0);
    ASSERT_TRUE(WaitForNet(12.5));
    ASSERT_TRUE(Waage()->PrintAction()->isEnabled());
    EXPECT_EQ(Waage()->NettoLabel()->text(), QStringLiteral("12,500 kg"));

    const QStringList confirmMessages = Confirm();
    EXPECT_TRUE(confirmMessages.isEmpty()) << confirmMessages.join(" | ").toStdString();
    const QJsonArray saves = m_sim.Requests(QStringLiteral("DormakSavePpsPosDetail"));
    ASSERT_EQ(saves.size(), 1);
    // Requests carry a decimal point and no padding, "12.5", while the label on the view shows the
    // same weight as "12,500 kg".
    EXPECT_EQ(vykRequestParam(saves.at(0), QStringLiteral("Menge")), QStringLiteral("12.5"));
    EXPECT_EQ(vykRequestParam(saves.at(0), QStringLiteral("Tara")), QStringLiteral("0.5"));
    EXPECT_EQ(vykRequestParam(saves.at(0), QStringLiteral("LzrIdnr")), QStringLiteral("1000001"));
    // Place 11 is the position's fixed storage place, from which the stock is taken.
    EXPECT_EQ(vykRequestParam(saves.at(0), QStringLiteral("Lagerplatz")), QStringLiteral("11"));
    EXPECT_EQ(vykRequestParam(saves.at(0), QStringLiteral("Barcode")),
              QStringLiteral("100001000001"));
    EXPECT_EQ(m_sim.Requests(QStringLiteral("DormakSetPpsKopfStatus")).size(), 1);
    // The order needs control: the weighing label went to the printer.
    ASSERT_EQ(m_printer.Files.size(), 1);
    // A PDF starts with "%PDF", so this shows that a real document was written and not just an
    // empty file. The printed amount is checked in the job's data below.
    QFile pdf(m_printer.Files.at(0));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    QVariant printedMenge;
    ASSERT_TRUE(m_printer.Jobs.at(0).Data.Find(QStringLiteral("PosDetail"),
                                               QStringLiteral("papd_menge"), printedMenge));
    EXPECT_DOUBLE_EQ(printedMenge.toDouble(), 12.5);
    EXPECT_EQ(m_form->Step(), 1) << "back to the positions";
    const QJsonArray locks = m_sim.Requests(QStringLiteral("DormakPaPosLockUnlock"));
    // Only the last request counts for the result, so further unlocks in between are allowed; what
    // matters is that the position ends up free.
    ASSERT_GE(locks.size(), 2);
    EXPECT_EQ(vykRequestParam(locks.last().toObject(), QStringLiteral("Sperre")),
              QStringLiteral("False"))
        << "leaving the scale view unlocks the position";
    // The server holds the weighing: the reloaded details show it.
    bool found = false;
    m_modul->PaPosDetailListe()->dsPapdBC()->ForEachRecord([&](const TvykRecordRef& row) {
        found =
            found || (row.Value(QStringLiteral("papd_pap_idnr")).toInt() == 50011 &&
                      std::abs(row.Value(QStringLiteral("papd_menge")).toDouble() - 12.5) < 1e-9);
    });
    EXPECT_TRUE(found);

    // "Letzte Wiegung drucken" prints the same weighing again.
    Positionen()->actPrintLastWiegungExecute();
    ASSERT_EQ(m_printer.Jobs.size(), 2);
    QVariant reprinted;
    // Compares the record id and not just the amount: the reprint has to come from the very
    // weighing that was saved, since another one could have the same weight.
    ASSERT_TRUE(m_printer.Jobs.at(1).Data.Find(QStringLiteral("PosDetail"),
                                               QStringLiteral("papd_idnr"), reprinted));
    QVariant printed;
    ASSERT_TRUE(m_printer.Jobs.at(0).Data.Find(QStringLiteral("PosDetail"),
                                               QStringLiteral("papd_idnr"), printed));
    EXPECT_EQ(reprinted.toInt(), printed.toInt());
}

// The "Verbleibend" text of the grid row of the position, empty when not shown.
QString Verbleibend(const QTableView& AGrid, const QString& AArtikelNr) {
    // Finds the row by article number in column 1 and reads column 6. The first match wins, so it
    // suits only orders in which the article stands once. The numbers depend on the grid's column
    // order.
    const QAbstractItemModel& model = *AGrid.model();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, 1).data().toString() == AArtikelNr) {
            return model.index(row, 6).data().toString();
        }
    }
    return {};
}

TEST_F(WeighingViewsTest, VerbleibendAfterASaveIsWhatIsStillOpen) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(5001));
    // Ties the column number used by Verbleibend to its heading; if the columns are moved, the
    // test stops here and does not compare a wrong cell.
    ASSERT_EQ(Positionen()->Grid()->model()->headerData(6, Qt::Horizontal).toString(),
              QStringLiteral("Verbleibend"));
    // The grid is searched by article number, so the number of position 50011 is first read from
    // the loaded data. It stays empty if the position is not there.
    const QString artikel =
        m_modul->PaPosListe()->dsPap()->Locate(QStringLiteral("pap_idnr"), {50011})
            ? m_modul->PaPosListe()
                  ->dsPap()
                  ->CurrentRecord()
                  .Value(QStringLiteral("pap_artnr"))
                  .toString()
            : QString();
    ASSERT_EQ(Verbleibend(*Positionen()->Grid(), artikel), QStringLiteral("12,500 kg"));
    PutOnScale(0.5);
    ASSERT_TRUE(Scan(QStringLiteral("100001000001")).isEmpty());
    ASSERT_EQ(m_form->Step(), 2);
    PutOnScale(5.5);  // 5 kg of 12.5: the position stays open
    ASSERT_TRUE(WaitForNet(5.0));
    // A weight below the demand is accepted as a part weighing; only too much blocks the confirm.
    // Of 12.5 kg, 5 are booked, so 7.5 have to be left in the list.
    ASSERT_TRUE(Confirm().isEmpty());
    ASSERT_EQ(m_form->Step(), 1);
    EXPECT_EQ(Verbleibend(*Positionen()->Grid(), artikel), QStringLiteral("7,500 kg"));
}

TEST_F(WeighingViewsTest, RefusedScansShowTheirMessages) {
    // StockRow takes row id, lot, article, place, date and amount. Inserting the key again
    // replaces the date with null, which gives a lot without any date; the terminal has to treat
    // it as expired.
    QJsonObject undatiert = StockRow(96, 1000096, "R1001", 11, "today", 5);
    undatiert.insert(QStringLiteral("lew_datum"), QJsonValue::Null);
    ASSERT_TRUE(m_sim.Seed(QJsonObject{{"stock", QJsonArray{undatiert}}}));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(5001));
    PutOnScale(0.5);
    // The expected text is worked out from today's date, as the stock's dates are relative to the
    // day of the run: lot 1000011 expired three days ago.
    const QString expired =
        QStringLiteral("LZR-ID ist abgelaufen!\r\n") +
        QLocale(QLocale::German).toString(QDate::currentDate().addDays(-3), "dd.MM.yyyy");
    struct Case {
        const char* code;
        QString message;
    };
    // The codes stop at different checks: expired, no date, an older lot to be used first, an
    // article outside the recipe, an unknown reference with and without a hint at other stock, and
    // a short number that is neither article nor reference.
    const Case cases[] = {
        {"100001000011", expired},
        {"100001000096", QStringLiteral("LZR-ID ist abgelaufen!\r\n(kein Datum)")},
        {"100001000002",
         QStringLiteral("Es gibt Referenzen (LZR-ID: 1000001) mit einem geringeren Datum!")},
        {"100001000050", QStringLiteral("Der Artikel \"R1006\" ist nicht in der Rezeptur!")},
        {"100001000031", QStringLiteral("Referenznummer \"100001000031\" nicht gefunden!\r\n\r\n"
                                        "LZR-ID 1000031 vorhanden\r\nLagerbestand B: 10,000")},
        {"100009999999", QStringLiteral("Referenznummer \"100009999999\" nicht gefunden!")},
        {"4711", QStringLiteral("Kein Artikel- oder Referenznummer \"4711\" gefunden!")},
    };
    // All cases run in one session. Step 1 and an empty field after each refusal are what the next
    // scan needs, or its code would be added to the old one.
    for (const Case& c : cases) {
        const QStringList messages = Scan(QString::fromLatin1(c.code));
        EXPECT_EQ(messages.join(" | ").toStdString(), c.message.toStdString()) << c.code;
        EXPECT_EQ(m_form->Step(), 1) << c.code;
        EXPECT_TRUE(Positionen()->BarcodeEdit()->text().isEmpty()) << c.code;
    }
    // These refusals come before the lock. A position that is already finished is refused only
    // after it, which is why that case has to unlock again.
    EXPECT_TRUE(m_sim.Requests(QStringLiteral("DormakPaPosLockUnlock")).isEmpty())
        << "no refused scan locks a position";
}

// Start sets the minimum to 0.2 kg, so 0.1 is too little. The message names the minimum, not the
// weight found, with three decimals and a comma.
TEST_F(WeighingViewsTest, TareBelowTheMinimumKeepsTheOperatorOut) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(5001));
    PutOnScale(0.1);
    EXPECT_EQ(Scan(QStringLiteral("100001000001")).join(" | ").toStdString(),
              "Taragewicht von 0,200 unterschritten");
    EXPECT_EQ(m_form->Step(), 1);
}

// B-weighing needs scale 1, and an active scale 2 does not stand in for it. The scan is refused
// although nothing was put on a scale, and the operator stays on the positions.
TEST_F(WeighingViewsTest, WithoutScaleOneAScanSaysSo) {
    ASSERT_NO_FATAL_FAILURE(Start({{"Device1", "Active", "0"}, {"Device2", "Active", "1"}}));
    ASSERT_NO_FATAL_FAILURE(PickOrder(5001));
    const QStringList messages = Scan(QStringLiteral("100001000001"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).startsWith(QStringLiteral("Waage 1 ist nicht aktiv!")));
    EXPECT_EQ(m_form->Step(), 1);
}

// The server answers the save with an error, so it is certain that nothing was stored. Unlike
// after a lost answer, the next confirm may simply send again.
TEST_F(WeighingViewsTest, FailedSaveKeepsTheOperatorOnTheScale) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(5001));
    PutOnScale(0.5);
    ASSERT_TRUE(Scan(QStringLiteral("100001000001")).isEmpty());
    ASSERT_EQ(m_form->Step(), 2);
    PutOnScale(13.0);
    ASSERT_TRUE(WaitForNet(12.5));
    ASSERT_TRUE(Waage()->PrintAction()->isEnabled());

    // Added after the scan and without a count, so it hits just one save; the second confirm then
    // meets a working server.
    m_sim.AddFault(QJsonObject{{"command", "DormakSavePpsPosDetail"},
                               {"kind", "error"},
                               {"code", "W01"},
                               {"text", "Position gesperrt"}});
    const QStringList messages = Confirm();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(
        messages.at(0).startsWith(QStringLiteral("Die Wiegung konnte nicht gespeichert werden.")))
        << messages.at(0).toStdString();
    EXPECT_EQ(m_form->Step(), 2) << "the operator stays on the scale";
    // Barcode, weight and action have to survive the failure, so the operator can confirm again
    // without a new scan or a new tare.
    EXPECT_EQ(m_modul->PaPosListe()->Barcode(), QStringLiteral("100001000001"));
    EXPECT_DOUBLE_EQ(Waage()->AktuellerWert(), 12.5);
    EXPECT_TRUE(Waage()->PrintAction()->isEnabled());

    // The next try goes through.
    Confirm();
    // Two requests are right here: the first was refused by the server, the second one booked.
    EXPECT_EQ(m_sim.Requests(QStringLiteral("DormakSavePpsPosDetail")).size(), 2);
    EXPECT_EQ(m_form->Step(), 1);
}

// The save reaches the server but its answer is lost, and the first check fails
// too: the operator is told and stays; the retry finds the stored weighing and
// books nothing twice.
TEST_F(WeighingViewsTest, ACutSaveAndTheOperatorsRetryLeaveOneWeighing) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(WeighTwelveAndAHalfOn5001());
    // With "cut" the server carries out the request and the connection breaks before the answer.
    // The terminal cannot tell this from a save that was not stored.
    m_sim.AddFault(QJsonObject{{"command", "DormakSavePpsPosDetail"}, {"kind", "cut"}});
    // The skip lets one detail request pass and makes the following one fail with HTTP 500. So the
    // terminal's look at the stored weighings brings no answer either.
    m_sim.AddFault(QJsonObject{
        {"command", "GetPaPosListeDetail_Dormak"}, {"kind", "http"}, {"status", 500}, {"skip", 1}});
    const QStringList messages = Confirm();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).startsWith(
        QStringLiteral("Es ist unbekannt, ob die Wiegung gespeichert wurde")))
        << messages.at(0).toStdString();
    EXPECT_EQ(m_form->Step(), 2);

    // Both faults are used up now. The retry first looks at the server's details, finds the
    // weighing there and goes on as after a normal save.
    const QStringList retry = Confirm();
    EXPECT_TRUE(retry.isEmpty()) << retry.join(" | ").toStdString();
    EXPECT_EQ(m_form->Step(), 1);
    // Still one request, so the retry sent nothing, and the total is 12.5 and not 25.
    EXPECT_EQ(m_sim.Requests(QStringLiteral("DormakSavePpsPosDetail")).size(), 1);
    EXPECT_DOUBLE_EQ(ServerTotal(50011), 12.5);
}

// The save's answer is lost and no check can be made. Once its answer window
// is over the operator is asked: "Nein" to sending and to giving up keeps the
// weighing refused and sends nothing; "Ja" sends it once.
TEST_F(WeighingViewsTest, AnUncheckableSaveIsLeftToTheOperatorsChoice) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(WeighTwelveAndAHalfOn5001());
    // With "drop" the save is lost and the server stores nothing. That is why sending it a second
    // time at the end gives 12.5 and not 25.
    m_sim.AddFault(QJsonObject{{"command", "DormakSavePpsPosDetail"}, {"kind", "drop"}});
    // One detail request passes and the next three fail, so the checks that follow the lost save
    // bring no answer and the decision is left to the operator.
    m_sim.AddFault(QJsonObject{{"command", "GetPaPosListeDetail_Dormak"},
                               {"kind", "http"},
                               {"status", 500},
                               {"skip", 1},
                               {"count", 3}});
    QStringList questions;
    QList<bool> answers;
    // Stands in for the question window. It notes the question and gives the prepared answers in
    // turn; with none left it says no, and the check for an empty list has to come before
    // takeFirst, which needs an entry. It refers to the two locals, so it is valid only during
    // this test.
    Waage()->OnAskOperator = [&](const QString& AQuestion) {
        questions << AQuestion;
        return !answers.isEmpty() && answers.takeFirst();
    };
    // The first confirm brings a message but no question: while the answer window is open, the
    // save may still arrive and sending again could book twice.
    ASSERT_EQ(Confirm().size(), 1);
    EXPECT_TRUE(questions.isEmpty()) << "the server may still store it";
    // Moves the test clock on by two request timeouts, which ends the answer window without real
    // waiting. The 2LL makes the product 64 bits wide.
    m_steadyMs += 2LL * TvykAppServerFunctions::Settings().RequestTimeoutMs;

    // The first no is for sending again, the second for giving the weighing up. With both refused,
    // the save has to stay uncertain.
    answers = {false, false};
    Confirm();
    ASSERT_EQ(questions.size(), 2);
    EXPECT_TRUE(questions.at(0).contains(QStringLiteral("Trotzdem erneut senden?")))
        << questions.at(0).toStdString();
    EXPECT_TRUE(questions.at(1).contains(QStringLiteral("aufgeben?")))
        << questions.at(1).toStdString();
    EXPECT_EQ(m_form->Step(), 2);
    EXPECT_TRUE(m_modul->SpeicherungUngewiss());
    EXPECT_EQ(RequestCount(QStringLiteral("DormakSavePpsPosDetail")), 1);

    // One yes is enough: the question about giving up comes only after sending was refused.
    answers = {true};
    Confirm();
    EXPECT_EQ(m_form->Step(), 1);
    EXPECT_FALSE(m_modul->SpeicherungUngewiss());
    EXPECT_EQ(RequestCount(QStringLiteral("DormakSavePpsPosDetail")), 2);
    EXPECT_DOUBLE_EQ(ServerTotal(50011), 12.5);
}

// The server stores the save after the terminal has given up waiting: the
// operator is asked to wait and stays on the scale with the reading; the confirm
// after the late store finds it, and the weighing is on the server once.
TEST_F(WeighingViewsTest, ALateSaveAsksTheOperatorToWaitAndIsBookedOnce) {
    TvykTransportSettings quick;
    // The terminal waits 1 second and the server stores after 2.5, so the terminal gives up before
    // the save is there. The setting has to be in place before the save is sent.
    quick.RequestTimeoutMs = 1000;
    TvykAppServerFunctions::SetSettings(quick);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(WeighTwelveAndAHalfOn5001());
    m_sim.AddFault(
        QJsonObject{{"command", "DormakSavePpsPosDetail"}, {"kind", "late"}, {"seconds", 2.5}});
    // Both confirms come while the answer is still open. The test clock is not moved, so the
    // window does not end and the operator is asked to wait each time; the second confirm must not
    // send another save.
    for (int confirm = 0; confirm < 2; ++confirm) {
        const QStringList messages = Confirm();
        ASSERT_EQ(messages.size(), 1) << messages.join(" | ").toStdString();
        EXPECT_TRUE(messages.at(0).startsWith(
            QStringLiteral("Der Server hat noch nicht geantwortet, ob die Wiegung gespeichert "
                           "wurde. Bitte etwa ")))
            << messages.at(0).toStdString();
        EXPECT_EQ(m_form->Step(), 2);
        EXPECT_DOUBLE_EQ(Waage()->AktuellerWert(), 12.5);
        EXPECT_TRUE(Waage()->PrintAction()->isEnabled());
    }
    // The late save is counted once the server has dealt with it, so this waits for the moment of
    // storing. The 20 seconds are an upper limit, not a pause.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return RequestCount(QStringLiteral("DormakSavePpsPosDetail")) == 1; }, 20000));

    const QStringList later = Confirm();
    EXPECT_TRUE(later.isEmpty()) << later.join(" | ").toStdString();
    EXPECT_EQ(m_form->Step(), 1);
    // Three confirms and one save request: the last one found the stored weighing and did not send
    // it again.
    EXPECT_EQ(RequestCount(QStringLiteral("DormakSavePpsPosDetail")), 1);
    EXPECT_DOUBLE_EQ(ServerTotal(50011), 12.5);
    // The label belongs to a weighing known to be stored, so the two confirms without an answer
    // must not have printed one.
    EXPECT_EQ(m_printer.Files.size(), 1) << "one label";
}

// The scanned lot holds 2 kg, a newer lot of the article 10 kg: the scale view's
// stock limit is the scanned lot's, against which the weighing would be booked.
TEST_F(WeighingViewsTest, TheStockLimitIsTheScannedLots) {
    // The near date of lot 1000097 matters: a lot is refused when another one of the article has
    // an earlier date, as the refused scans show for 1000002.
    ASSERT_TRUE(m_sim.Seed(
        QJsonObject{{"stock", QJsonArray{StockRow(97, 1000097, "R1001", 11, "today+1", 2),
                                         StockRow(98, 1000098, "R1001", 11, "today+2", 10)}}}));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(5001));
    PutOnScale(0.5);
    const QStringList messages = Scan(QStringLiteral("100001000097"));
    // Too little stock is a warning here and not a refusal: after the tap the scan goes on to the
    // scale, where a part of the demand can still be weighed.
    ASSERT_EQ(messages.size(), 1) << messages.join(" | ").toStdString();
    EXPECT_TRUE(messages.at(0).contains(QStringLiteral("(HL-01-01) : 2\r\n")))
        << messages.at(0).toStdString();
    ASSERT_EQ(m_form->Step(), 2);
    // Net 11 kg is below the demand of 12.5 and within the 12 kg of both lots together, but far
    // above the 2 kg of the scanned one. So only that lot's own limit can block it.
    PutOnScale(11.5);
    ASSERT_TRUE(WaitForNet(11.0));
    EXPECT_FALSE(Waage()->PrintAction()->isEnabled());
    EXPECT_EQ(Waage()->Lagerbestandwarnung()->text(),
              QStringLiteral("Lagerbestand    2,000 reicht nicht!"));
    // Confirms in spite of the disabled action: even then no save may leave the terminal.
    Confirm();
    EXPECT_TRUE(m_sim.Requests(QStringLiteral("DormakSavePpsPosDetail")).isEmpty());
}

// An order without control whose state cannot be read after its last weighing:
// the operator is told and offered the posting again, which then posts once.
TEST_F(WeighingViewsTest, AnOutstandingPostingIsOfferedAgainAndPostedOnce) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(5002));
    ASSERT_NO_FATAL_FAILURE(WeighOrder5002UpToItsLastConfirm());
    // The fault makes the answer to the status request unreadable, once. The weighing itself is
    // saved; only the way to the stock posting is interrupted.
    m_sim.AddFault(QJsonObject{{"command", "DormakSetPpsKopfStatus"}, {"kind", "bad_utf8"}});
    const QStringList messages = Confirm();
    // The first message reports the unreadable state, the second asks for a tap to try again, and
    // the third says that no posting is open any more. So the posting was made up for between
    // them.
    ASSERT_EQ(messages.size(), 3) << messages.join(" | ").toStdString();
    EXPECT_TRUE(messages.at(0).contains(QStringLiteral("Auftragsstatus konnte nicht gelesen")))
        << messages.at(0).toStdString();
    EXPECT_TRUE(messages.at(1).startsWith(QStringLiteral("Antippen")));
    EXPECT_EQ(messages.at(2), QStringLiteral("Es ist keine Buchung des Lagerbestands mehr offen."));
    EXPECT_FALSE(m_modul->HatOffeneBuchung());
    // Counts over the whole test: the interrupted attempt and the repeated one together sent a
    // single posting.
    EXPECT_EQ(m_sim.Requests(QStringLiteral("DormakDoLagerbuchen")).size(), 1);
}

// The posting's answer is cut after the server posted and the order state cannot
// be read: the operator is told that it is unknown whether the stock was posted
// and asked; "Nein" sends nothing more.
TEST_F(WeighingViewsTest, AnUnknownPostingIsSaidAndNotRepeatedWithoutTheOperator) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(5002));
    QStringList questions;
    // Set before the weighing starts, so the question of the last confirm reaches it. It notes the
    // question and answers no.
    Waage()->OnAskOperator = [&questions](const QString& AQuestion) {
        questions << AQuestion;
        return false;
    };
    ASSERT_NO_FATAL_FAILURE(WeighOrder5002UpToItsLastConfirm());
    // The count of -1 keeps the fault in place for the rest of the test, so a repeated posting
    // would be cut as well.
    m_sim.AddFault(QJsonObject{{"command", "DormakDoLagerbuchen"}, {"kind", "cut"}, {"count", -1}});
    // The first status request passes, so the terminal learns that the order is complete and
    // starts the posting. From then on the state cannot be read, which leaves no way to find out
    // whether the posting worked.
    m_sim.AddFault(QJsonObject{{"command", "DormakSetPpsKopfStatus"},
                               {"kind", "http"},
                               {"status", 500},
                               {"skip", 1},
                               {"count", -1}});
    const QStringList messages = Confirm();
    ASSERT_EQ(messages.size(), 2) << messages.join(" | ").toStdString();
    EXPECT_TRUE(messages.at(0).startsWith(
        QStringLiteral("Die Wiegung ist gespeichert. Es ist unbekannt, ob der Lagerbestand für "
                       "Auftrag 5002 gebucht wurde")))
        << messages.at(0).toStdString();
    // The question has to name the risk of posting twice, since the server may well have posted
    // already.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.at(0).contains(QStringLiteral("doppelt gebucht")));
    EXPECT_TRUE(
        messages.at(1).startsWith(QStringLiteral("Ob der Lagerbestand gebucht wurde, "
                                                 "bleibt offen")))
        << messages.at(1).toStdString();
    // The uncertainty has to outlast the refusal: the terminal still knows that this posting is
    // open and must not take it as done.
    EXPECT_TRUE(m_modul->OffeneBuchungUngewiss());
    EXPECT_EQ(m_sim.Requests(QStringLiteral("DormakDoLagerbuchen")).size(), 1);
}

// Manual entry is for users with a negative id, who must therefore be able to log in.
TEST_F(WeighingViewsTest, AUserWithANegativeIdGetsTheManualEntry) {
    // Seeded before Start, because Start logs in with this user.
    ASSERT_TRUE(m_sim.Seed(HandEntryUser()));
    ASSERT_NO_FATAL_FAILURE(Start({}, QStringLiteral("hand"), QStringLiteral("hand")));
    ASSERT_EQ(m_modul->UserId(), -2);
    ASSERT_NO_FATAL_FAILURE(PickOrder(5001));
    PutOnScale(0.5);
    ASSERT_TRUE(Scan(QStringLiteral("100001000001")).isEmpty());
    ASSERT_EQ(m_form->Step(), 2);
    // Same scan as elsewhere; only the negative user id opens the manual entry.
    EXPECT_TRUE(Waage()->ManuelAction()->isEnabled());
}

TEST_F(WeighingViewsTest, FinishedPositionIsUnlockedAgain) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(5001));
    PutOnScale(0.5);
    // The row says the position is weighed already (as a refresh would show).
    TvykMemTable& pap = *m_modul->PaPosListe()->dsPap();
    // Without the filter, Locate can reach the row even if the current filter hides it.
    pap.SetFiltered(false);
    ASSERT_TRUE(pap.Locate(QStringLiteral("pap_idnr"), {50011}));
    // Edit, set and Post change the terminal's own table only; the server is not told.
    pap.Edit();
    pap.FieldByName(QStringLiteral("pap__ws_status")).SetValue(2);
    pap.Post();

    const QStringList messages = Scan(QStringLiteral("100001000001"));
    EXPECT_EQ(messages.join(" | ").toStdString(),
              "Der Artikel \"Speisesalz jodiert\" wurde bereits fertig gewogen!");
    EXPECT_EQ(m_form->Step(), 1);
    const QJsonArray locks = m_sim.Requests(QStringLiteral("DormakPaPosLockUnlock"));
    // The finished state is found only after the position was locked. So there are two requests,
    // and the refusal has to take the lock back, or the position would stay locked on the server.
    ASSERT_EQ(locks.size(), 2);
    EXPECT_EQ(vykRequestParam(locks.at(1).toObject(), QStringLiteral("Sperre")),
              QStringLiteral("False"));
}

// Closing the window skips the normal way back through the positions, so the lock has to be
// released by the form's own end.
TEST_F(WeighingViewsTest, ClosingDuringTheWeighingUnlocks) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(5001));
    PutOnScale(0.5);
    ASSERT_TRUE(Scan(QStringLiteral("100001000001")).isEmpty());
    ASSERT_EQ(m_form->Step(), 2);
    m_form->close();
    // Destroys the form as well before the requests are read. From here on Positionen and Waage
    // must not be called, since both go through m_form.
    m_form.reset();
    const QJsonArray locks = m_sim.Requests(QStringLiteral("DormakPaPosLockUnlock"));
    ASSERT_GE(locks.size(), 2);
    EXPECT_EQ(vykRequestParam(locks.last().toObject(), QStringLiteral("Sperre")),
              QStringLiteral("False"));
}

TEST_F(WeighingViewsTest, SerialScaleTareInKilogramsAndStableReadings) {
    TPtyScale scale;
    // The answer is ready before the terminal opens the port, so the first poll already gets a
    // reading.
    scale.SetPollReply(ScaleLine("S", 500, "g"));
    // Switches the simulation off and takes the readings from the serial port instead. PutOnScale
    // does not apply here; the weight is changed through the poll reply.
    ASSERT_NO_FATAL_FAILURE(Start({{"Device", "Simulation", "0"},
                                   {"Device1", "Port", scale.PortName()},
                                   {"Device1", "BaudRate", "7"},
                                   {"Main", "MinimumTara", "0.6"}}));
    ASSERT_NO_FATAL_FAILURE(PickOrder(5001));

    // 500 g is 0.5 kg: below a minimum tare of 0.6 kg.
    EXPECT_EQ(Scan(QStringLiteral("100001000001")).join(" | ").toStdString(),
              "Taragewicht von 0,600 unterschritten");
    EXPECT_EQ(m_form->Step(), 1);

    // Enough for the minimum of 0.6 kg. The refused scan left the terminal on the positions, so
    // the same lot can be scanned again.
    scale.SetPollReply(ScaleLine("S", 0.7, "kg"));
    ASSERT_TRUE(Scan(QStringLiteral("100001000001")).isEmpty());
    ASSERT_EQ(m_form->Step(), 2);
    EXPECT_TRUE(Waage()->TaraGenommen());
    EXPECT_NEAR(Waage()->AktuelleTara(), 0.7, 1e-9);

    scale.SetPollReply(ScaleLine("D", 13.2, "kg"));
    // Waits until the moving reading has arrived: 13.2 less 0.7 is 12.5, exactly the demand. The
    // weight is thus in order, and only the missing stability can keep the action disabled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(Waage()->AktuellerWert() - 12.5) < 1e-6; }));
    EXPECT_FALSE(Waage()->PrintAction()->isEnabled()) << "a moving reading is not saved";
    scale.SetPollReply(ScaleLine("S", 13.2, "kg"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Waage()->PrintAction()->isEnabled(); }));
    Confirm();
    const QJsonArray saves = m_sim.Requests(QStringLiteral("DormakSavePpsPosDetail"));
    ASSERT_EQ(saves.size(), 1);
    // The tare goes to the server in kilograms, as the amount does.
    EXPECT_EQ(vykRequestParam(saves.at(0), QStringLiteral("Tara")), QStringLiteral("0.7"));
    EXPECT_EQ(vykRequestParam(saves.at(0), QStringLiteral("Menge")), QStringLiteral("12.5"));
}

TEST_F(WeighingViewsTest, ScaleViewWithoutUsableReadingShowsItAndBooksNothing) {
    // The port's name stays while the line behind it is pulled and plugged in.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString port = dir.filePath(QStringLiteral("ttyScale"));
    // Held by pointer because the scale is replaced by a new one later in the test.
    auto scale = std::make_unique<TPtyScale>();
    ASSERT_TRUE(QFile::link(scale->PortName(), port));
    scale->SetPollReply(ScaleLine("D", 0.7, "kg"));  // moving: no tare yet
    ASSERT_NO_FATAL_FAILURE(Start({{"Device", "Simulation", "0"},
                                   {"Device1", "Port", port},
                                   {"Device1", "BaudRate", "7"},
                                   {"Main", "MinimumTara", "0.6"}}));
    ASSERT_NO_FATAL_FAILURE(PickOrder(5001));
    // A moving reading gives no tare, but it does not refuse the scan either. The tare is then
    // taken on the scale view with the first stable reading.
    ASSERT_TRUE(Scan(QStringLiteral("100001000001")).isEmpty());
    ASSERT_EQ(m_form->Step(), 2);

    // Before the first stable reading: neutral, and "Differenz" is the open demand.
    EXPECT_FALSE(Waage()->TaraGenommen());
    EXPECT_EQ(Waage()->WiegungPanel()->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(Waage()->DiffLabel()->text(), QStringLiteral("12,500 kg"));
    EXPECT_EQ(Waage()->AktuellerWertLabel()->text(), QStringLiteral("Warte auf Waage"));
    EXPECT_FALSE(Waage()->PrintAction()->isEnabled());

    // Tare taken, nothing added yet: still what is open, not a false "reached".
    scale->SetPollReply(ScaleLine("S", 0.7, "kg"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Waage()->TaraGenommen(); }));
    // The stable 0.7 kg is the tare itself, so the net weight is 0.7 less 0.7.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Waage()->AktuellerWertLabel()->text() == QStringLiteral("0,000 kg"); }));
    EXPECT_EQ(Waage()->DiffLabel()->text(), QStringLiteral("12,500 kg"));

    scale->SetPollReply(ScaleLine("S", 13.2, "kg"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Waage()->PrintAction()->isEnabled(); }));

    // Overload: the bookable weight is gone with the first such answer.
    scale->SetPollReply("S +\r\n");
    // The overload answer carries no number, so there is nothing to calculate with.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Waage()->PrintAction()->isEnabled(); }));
    EXPECT_EQ(Waage()->AktuellerWertLabel()->text(), QStringLiteral("Überlast"));
    // The value has to fall to zero; the 12.5 kg shown before must not stay behind as something
    // bookable.
    EXPECT_DOUBLE_EQ(Waage()->AktuellerWert(), 0.0);
    scale->SetPollReply(ScaleLine("S", 13.2, "kg"));
    // The same 13.2 kg gives a bookable 12.5 kg again, so the tare outlasted the overload and need
    // not be taken anew.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Waage()->PrintAction()->isEnabled(); }));

    // Silence: the view says so, and the operator is told.
    m_tapper.SetHoldMs(300);
    const qsizetype before = m_tapper.Messages().size();
    // An empty reply leaves the line open but without answers, which differs from the unplugging
    // further down.
    scale->SetPollReply({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_tapper.Messages().size() > before; }));
    EXPECT_EQ(m_tapper.Messages().last(),
              QStringLiteral("Keine Verbindung zur Waage!\r\nBitte Waage und Kabel prüfen."));
    // The view has to keep showing the lost connection by itself, beside the message that the
    // operator taps away.
    EXPECT_EQ(Waage()->AktuellerWertLabel()->text(), QStringLiteral("Keine Verbindung zur Waage"));
    EXPECT_FALSE(Waage()->PrintAction()->isEnabled());
    scale->SetPollReply(ScaleLine("S", 13.2, "kg"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Waage()->PrintAction()->isEnabled(); }));

    // Unplugged: the same, and the port is opened again once the scale is back.
    const qsizetype beforeUnplug = m_tapper.Messages().size();
    // Now the port itself goes, so new readings need a reopened port and not just an answer on the
    // old one.
    scale->Unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_tapper.Messages().size() > beforeUnplug; }));
    EXPECT_EQ(Waage()->AktuellerWertLabel()->text(), QStringLiteral("Keine Verbindung zur Waage"));
    EXPECT_FALSE(Waage()->PrintAction()->isEnabled());
    scale = std::make_unique<TPtyScale>();
    scale->SetPollReply(ScaleLine("S", 13.2, "kg"));
    // Removes only the link. QFile::link does not replace an existing name, so the old link has to
    // go before the new scale can appear under the configured port.
    ASSERT_TRUE(QFile::remove(port));
    ASSERT_TRUE(QFile::link(scale->PortName(), port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Waage()->PrintAction()->isEnabled(); }));
    // 12.5 kg without another scan or tare: the 0.7 kg taken before were kept over the loss of the
    // port.
    EXPECT_EQ(Waage()->AktuellerWertLabel()->text(), QStringLiteral("12,500 kg"));
    Confirm();
    const QJsonArray saves = m_sim.Requests(QStringLiteral("DormakSavePpsPosDetail"));
    // A single save for the whole test, the one just confirmed. The phases without a usable
    // reading booked nothing.
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(vykRequestParam(saves.at(0), QStringLiteral("Menge")), QStringLiteral("12.5"));
}

TEST_F(WeighingViewsTest, SecondScanDuringAScanIsRefused) {
    TPtyScale scale;  // silent at first: the scan waits for the scale's first reading
    ASSERT_NO_FATAL_FAILURE(Start({{"Device", "Simulation", "0"},
                                   {"Device1", "Port", scale.PortName()},
                                   {"Device1", "BaudRate", "7"}}));
    ASSERT_NO_FATAL_FAILURE(PickOrder(5001));
    TvykcxTextEdit& field = *Positionen()->BarcodeEdit();
    // Runs while the Scan below is still waiting, since that wait keeps the event loop going. It
    // types a second code into the same field and only then lets the scale answer, which allows
    // the first scan to finish.
    QTimer::singleShot(300, [&] {
        QTest::keyClicks(&field, QStringLiteral("100001000002"));
        QTest::keyClick(&field, Qt::Key_Return);
        scale.SetPollReply(ScaleLine("S", 0.7, "kg"));
    });
    EXPECT_TRUE(Scan(QStringLiteral("100001000001")).isEmpty());
    EXPECT_EQ(m_form->Step(), 2);
    const QJsonArray loads = m_sim.Requests(QStringLiteral("GetLagerbestandDetail"));
    // One stock lookup, for the first lot: the second code did not get as far as the server.
    ASSERT_EQ(loads.size(), 1);
    EXPECT_EQ(vykRequestParam(loads.at(0), QStringLiteral("LzrIdnr")), QStringLiteral("1000001"));
    EXPECT_EQ(m_modul->PaPosListe()->Barcode(), QStringLiteral("100001000001"))
        << "nothing was appended to the scan";
    EXPECT_TRUE(field.text().isEmpty());
}

TEST_F(WeighingViewsTest, NoRefreshWhileAScanWaitsForItsAnswer) {
    // The short refresh interval would fall due while the message stays open for 2.5 seconds, so a
    // refresh that does not hold back would show in the count.
    ASSERT_NO_FATAL_FAILURE(Start({{"Main", "AktualisierungsIntervall", "1"}}));
    ASSERT_NO_FATAL_FAILURE(PickOrder(5001));
    PutOnScale(0.5);
    const int before = RequestCount(QStringLiteral("GetPaPosListe_Dormak"));
    m_tapper.SetHoldMs(2500);  // the operator reads the message for a while
    // An expired lot serves to bring up a message. Scan returns only after the tap, so the whole
    // hold time lies between the two counts.
    EXPECT_EQ(Scan(QStringLiteral("100001000011")).size(), 1);
    EXPECT_EQ(RequestCount(QStringLiteral("GetPaPosListe_Dormak")), before);
    // Messages are tapped at once again. The refresh must not stay switched off after the scan has
    // ended.
    m_tapper.SetHoldMs(0);
    // Afterwards the refresh runs again.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return RequestCount(QStringLiteral("GetPaPosListe_Dormak")) > before; }, 3000));
}

TEST_F(WeighingViewsTest, StockFollowsTheFixedPlace) {
    // A lot of the salt at two places: 100 kg at a foreign place, 5 kg at the
    // position's fixed place 11 (HL-01-01).
    ASSERT_TRUE(m_sim.Seed(
        QJsonObject{{"stock", QJsonArray{StockRow(91, 1000099, "R1001", 12, "today+1", 100),
                                         StockRow(92, 1000099, "R1001", 11, "today+1", 5)}}}));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(5001));
    PutOnScale(0.5);
    const QStringList messages = Scan(QStringLiteral("100001000099"));
    // Only the 5 kg at the fixed place count. With the other place added there would be 105 kg and
    // no message at all.
    ASSERT_EQ(messages.size(), 1) << messages.join(" | ").toStdString();
    EXPECT_TRUE(messages.at(0).startsWith(
        QStringLiteral("Menge des Lagerbestandes reicht nicht aus!\r\nBestand Lagerplatz "
                       "(HL-01-01) : 5\r\n")))
        << messages.at(0).toStdString();
    ASSERT_EQ(m_form->Step(), 2);

    PutOnScale(6.5);  // net 6 kg: beyond 5 kg and its tolerance of 0.3 kg
    ASSERT_TRUE(WaitForNet(6.0));
    // 6 kg is well below the demand of 12.5 kg, so it is the stock limit of 5.3 kg that blocks
    // here.
    EXPECT_FALSE(Waage()->PrintAction()->isEnabled());
    EXPECT_TRUE(Waage()->Lagerbestandwarnung()->isVisibleTo(Waage()));
    EXPECT_EQ(Waage()->Lagerbestandwarnung()->text(),
              QStringLiteral("Lagerbestand    5,000 reicht nicht!"));
    PutOnScale(5.7);  // net 5.2 kg: within the tolerance, 0.2 kg as correction
    ASSERT_TRUE(WaitForNet(5.2));
    ASSERT_TRUE(Waage()->PrintAction()->isEnabled());
    Confirm();
    const QJsonArray saves = m_sim.Requests(QStringLiteral("DormakSavePpsPosDetail"));
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(vykRequestParam(saves.at(0), QStringLiteral("Lagerplatz")), QStringLiteral("11"));
    // Row 92 is the stock at place 11; row 91 holds the same lot at the other place and must not
    // be booked.
    EXPECT_EQ(vykRequestParam(saves.at(0), QStringLiteral("LbsIdnr")), QStringLiteral("92"));
    // Weighed 5.2 kg less the 5 kg on record gives the 0.2 kg by which the stock has to be
    // corrected.
    EXPECT_EQ(vykRequestParam(saves.at(0), QStringLiteral("MengeKorrketur")),
              QStringLiteral("0.2"));
}

// References are 32-bit integers on the wire and in both builds: the largest one
// goes from the scan through the stock lookup into the saved weighing as it is;
// the next one cannot be a reference and finds nothing, like any unknown one.
TEST_F(WeighingViewsTest, LargestReferenceIsKeptAndTheNextOneFindsNothing) {
    ASSERT_TRUE(m_sim.Seed(QJsonObject{
        {"stock", QJsonArray{StockRow(93, 2147483647, "R1001", 11, "today+120", 200)}}}));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(5001));
    PutOnScale(0.5);

    // 2147483648 is one more than a signed 32-bit integer holds. It must not wrap round to a
    // negative number.
    const QStringList refused = Scan(QStringLiteral("102147483648"));
    EXPECT_EQ(refused.join(" | "),
              QStringLiteral("Referenznummer \"102147483648\" nicht gefunden!"));
    EXPECT_EQ(m_form->Step(), 1);
    QJsonArray lookups = m_sim.Requests(QStringLiteral("GetLagerbestandDetail"));
    ASSERT_EQ(lookups.size(), 1);
    // The lookup goes out with 0 in place of the number that does not fit, so no lot can match it.
    EXPECT_EQ(vykRequestParam(lookups.at(0), QStringLiteral("LzrIdnr")), QStringLiteral("0"));
    EXPECT_TRUE(m_sim.Requests(QStringLiteral("DormakPaPosLockUnlock")).isEmpty());

    const QStringList messages = Scan(QStringLiteral("102147483647"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    ASSERT_EQ(m_form->Step(), 2);
    lookups = m_sim.Requests(QStringLiteral("GetLagerbestandDetail"));
    ASSERT_EQ(lookups.size(), 2);
    // The second lookup carries the largest value unchanged, without a sign change or rounding.
    EXPECT_EQ(vykRequestParam(lookups.at(1), QStringLiteral("LzrIdnr")),
              QStringLiteral("2147483647"));
    PutOnScale(13.0);
    ASSERT_TRUE(WaitForNet(12.5));
    const QStringList confirmMessages = Confirm();
    EXPECT_TRUE(confirmMessages.isEmpty()) << confirmMessages.join(" | ").toStdString();
    const QJsonArray saves = m_sim.Requests(QStringLiteral("DormakSavePpsPosDetail"));
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(vykRequestParam(saves.at(0), QStringLiteral("LzrIdnr")),
              QStringLiteral("2147483647"));
    EXPECT_EQ(vykRequestParam(saves.at(0), QStringLiteral("LbsIdnr")), QStringLiteral("93"));
    EXPECT_EQ(vykRequestParam(saves.at(0), QStringLiteral("Barcode")),
              QStringLiteral("102147483647"));
    bool stored = false;
    for (const QJsonValue& row : m_sim.State(QStringLiteral("weighings"))) {
        // JSON numbers are read as doubles here, which hold this integer exactly, so comparing
        // with == is in order.
        stored = stored ||
                 row.toObject().value(QStringLiteral("papd_lzr_idnr")).toDouble() == 2147483647.0;
    }
    EXPECT_TRUE(stored) << "the stand-in server holds the weighing with the reference";
}

TEST_F(WeighingViewsTest, SavedWithoutLabelSaysSoAndGoesOn) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(5001));
    PutOnScale(0.5);
    ASSERT_TRUE(Scan(QStringLiteral("100001000001")).isEmpty());
    PutOnScale(13.0);
    ASSERT_TRUE(WaitForNet(12.5));
    // Set after the scan, so only the label of this confirm fails. Saving comes before printing,
    // which is why the weighing is already on the server when the printer gives up.
    m_printer.Fail = true;
    const QStringList messages = Confirm();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).contains(QStringLiteral("Etikett"))) << messages.at(0).toStdString();
    EXPECT_TRUE(messages.at(0).endsWith(
        QStringLiteral("Bitte mit \"Letzte Wiegung drucken\" nachdrucken.")))
        << messages.at(0).toStdString();
    EXPECT_NE(Waage()->MessageLabel()->palette().color(QPalette::WindowText), QColor(Qt::red))
        << "an information, not an alarm";
    // The failed label must not lead to a second save; the operator prints it again from the
    // positions.
    EXPECT_EQ(m_sim.Requests(QStringLiteral("DormakSavePpsPosDetail")).size(), 1);
    EXPECT_EQ(m_form->Step(), 1) << "the weighing is saved: the operator goes on";
}

TEST_F(WeighingViewsTest, OrderQuantityChoosesTheScale) {
    struct Case {
        const char* underWeight;
        int scale;
        const char* label;
    };
    // Order 5001 has a quantity of 250.
    const Case cases[] = {{"250", 1, "Waage aktiv: Waage 1"}, {"250.5", 2, "Waage aktiv: Waage 2"}};
    // Scale 2 is chosen only if the quantity is under the limit: 250 is not under 250 and stays on
    // scale 1, while 250 is under 250.5 and goes to scale 2.
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Start({{"Device2", "Active", "1"},
                                       {"Device2", "Description", "Waage 2"},
                                       {"Main", "Device2AutoUnderWeight", c.underWeight}}));
        ASSERT_NO_FATAL_FAILURE(PickOrder(5001));
        EXPECT_EQ(m_modul->Config().DeviceNrActive, c.scale) << c.underWeight;
        EXPECT_EQ(Positionen()->ActiveWaageLabel()->text(), QString::fromUtf8(c.label));
        // With two active scales the operator can still change the choice by hand; with one, the
        // action is hidden.
        EXPECT_TRUE(Positionen()->ChangeWaageAction()->isVisible());
        // Each pass starts a terminal of its own, so the old one is taken down first, in the order
        // used by TearDown: the tapper asks for the form, and the form was built on the module.
        m_tapper.Stop();
        m_form.reset();
        m_modul.reset();
    }
}

// The allergen message informs but does not refuse: it has to be tapped before the scale view
// comes, and the scan needs no repeating.
TEST_F(WeighingViewsTest, AllergenWarningComesBeforeTheScale) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(5001));
    PutOnScale(0.5);
    EXPECT_EQ(Scan(QStringLiteral("100001000020")).join(" | ").toStdString(),
              "ACHTUNG! Allergene!");
    EXPECT_EQ(m_form->Step(), 2) << "the scan goes on after the tap";
}

TEST_F(WeighingViewsTest, ModeSwitchOnlyForOrdersWithTheOtherKind) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PickOrder(5002));  // B positions only
    // The text names the mode the action would switch to, not the current one. It is there even
    // while the action is disabled.
    EXPECT_EQ(Positionen()->ChangeModeAction()->text(), QStringLiteral("C-Wiegung"));
    EXPECT_FALSE(Positionen()->ChangeModeAction()->isEnabled());
    EXPECT_FALSE(Positionen()->ChangeWaageAction()->isVisible()) << "one scale: no switch";

    // Goes back to the order list first, as the operator has to before picking another order.
    ASSERT_TRUE(m_form->ShowStep(0));
    ASSERT_NO_FATAL_FAILURE(PickOrder(5001));  // B and C positions
    ASSERT_TRUE(Positionen()->ChangeModeAction()->isEnabled());
    // Counted after the order was loaded, so that only the load caused by the switch is added.
    const int loads = RequestCount(QStringLiteral("GetPaPosListe_Dormak"));
    Positionen()->ChangeModeAction()->trigger();
    EXPECT_EQ(m_modul->Config().ViewModus(), TViewModus::vmCWiegung);
    EXPECT_EQ(Positionen()->ChangeModeAction()->text(), QStringLiteral("B-Wiegung"));
    const QJsonArray requests = m_sim.Requests(QStringLiteral("GetPaPosListe_Dormak"));
    // The switch has to load the positions anew, and just once. Mode "1" in the request stands for
    // the C-weighing that is now set.
    ASSERT_EQ(requests.size(), loads + 1);
    EXPECT_EQ(vykRequestParam(requests.last(), QStringLiteral("Mode")), QStringLiteral("1"));
}

}  // namespace
