#include "TerminalTestSupport.h"

#include "appserver/QdsAppl.h"
#include "appserver/QdsAsyncCore.h"
#include "appserver/ReportItemsModel.h"
#include "controls/ActionList.h"
#include "controls/Button.h"
#include "controls/CurrencyEdit.h"
#include "controls/ErpButtonEdit.h"
#include "controls/SmallControls.h"
#include "controls/TextEdit.h"
#include "core/Config.h"
#include "core/DeviceMettlerV1.h"
#include "core/PtyScale.h"
#include "platform/report/LabelOutput.h"
#include "platform/touchkeyboard/TouchKeyboard.h"
#include "support/WaitFor.h"
#include "terminal/ConfigForm.h"
#include "terminal/PesoraMainForm.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

// The label designer as a test sees it: reports a change or none.
class DesignerStandIn : public IvykLabelOutput {
public:
    TvykReportResult Print(const TvykLabelJob&) override { return TvykReportResult::Ok(); }
    TvykReportResult Preview(const TvykLabelJob&) override { return TvykReportResult::Ok(); }
    // Hands back the job's own template even when it reports a save, so Changes alone decides
    // whether the window sees an edited layout.
    TvykLabelDesignResult Design(const TvykLabelJob& AJob) override {
        ++Opened;
        TvykLabelDesignResult result;
        result.Result = TvykReportResult::Ok();
        result.Saved = Changes;
        result.Template = AJob.Template;
        return result;
    }

    bool Changes = false;
    int Opened = 0;
};

class ConfigFormTest : public TerminalTest {
protected:
    // Runs inside MakeModul, when m_appl is still empty. UseApplication keeps a reference to the
    // pointer, not its value, so the module finds the application object once Start has made it.
    void PrepareEnvironment(TKalvioModulEnvironment& environment) override {
        TerminalTest::PrepareEnvironment(environment);
        UseApplication(environment, m_appl, m_hub);
    }

    // The order matters: the window was built on the module, and the module was given m_appl,
    // m_hub and m_designer by reference or address. Left to the destructors, these members would
    // go before the base class's m_modul. The global handler would outlast the test, so it is
    // cleared before the application object goes.
    void TearDown() override {
        m_form.reset();
        TerminalTest::TearDown();
        gAppServerCmdsDefaultParamsHandler = nullptr;
        m_appl.reset();
    }

    // The module after log-in and CreateData (work-flow table, label templates).
    TKalvioModul& Start(std::vector<Setting> settings = {}) {
        settings.emplace_back("Main", "Server", m_sim.HttpUrl());
        TKalvioModul& modul = MakeModul(settings);
        // Has to follow MakeModul, which writes the ini file whose name is passed here.
        m_appl = std::make_unique<TvykQdsAppl>(&m_hub, ConfigFile());
        modul.SetLabelOutput(&m_designer);
        EXPECT_TRUE(modul.IsUserOk("meister", "waage123"));
        modul.CreateData();
        return modul;
    }

    // A second call destroys the window of the first, so references to the earlier window or its
    // fields must not be used afterwards. The operator's answer is m_answer at the time of the
    // question, which is no unless the test changes it.
    TfrmConfig& OpenForm() {
        m_form = std::make_unique<TfrmConfig>(*m_modul);
        m_form->OnAskOperator = [this](const QString& AQuestion) {
            m_questions << AQuestion;
            return m_answer;
        };
        m_form->show();
        return *m_form;
    }

    // Compares raw bytes rather than settings, so even a rewrite that keeps the values but changes
    // the layout of the file is noticed.
    QByteArray FileBytes() const {
        QFile file(ConfigFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Reads the file anew on each call, so it shows what was saved and not what the module holds
    // in memory. The marker tells a missing key from one stored empty.
    QString Stored(const QString& ASection, const QString& AKey) const {
        return MemIniFile(ConfigFile()).ReadString(ASection, AKey, QStringLiteral("<fehlt>"));
    }

    // Types into a field as the operator does, then leaves it.
    static void Type(QLineEdit& AEdit, const QString& AText) {
        // With everything selected, the first key replaces the old text. Key events pass through
        // the field's input limits, which setText could bypass.
        AEdit.selectAll();
        QTest::keyClicks(&AEdit, AText);
        // Sent directly, so the field's handling on leaving runs without a real change of focus,
        // which would need an active window.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&AEdit, &out);
    }

    TvykQdsAsyncCore m_hub;
    std::unique_ptr<TvykQdsAppl> m_appl;
    DesignerStandIn m_designer;
    std::unique_ptr<TfrmConfig> m_form;
    QStringList m_questions;
    bool m_answer = false;
};

// Covers the conversion from the German display form to the stored form, field by field, and then
// the choice of the mode.
TEST_F(ConfigFormTest, EnteredValuesAreStoredAsTheSettingKeepsThem) {
    Start();
    struct Case {
        std::function<QLineEdit*(TfrmConfig&)> field;
        const char* typed;
        const char* section;
        const char* key;
        const char* stored;
    };
    // Whole-number fields drop the fraction (119,99 gives 119 and 5,8 gives 5), but the message
    // timeout rounds halves to the even number: 2,5 gives 2 and 3,5 gives 4. The tare keeps its
    // fraction, with a point in the file. The station name stops at three characters, and client
    // and area turn to capitals.
    const Case cases[] = {
        {[](TfrmConfig& F) { return F.edtAktualisierungsIntervall; }, "119,99", "Main",
         "AktualisierungsIntervall", "119"},
        {[](TfrmConfig& F) { return F.edtMessageHideTimeout; }, "2,5", "Messages",
         "HideAfterSeconds", "2"},
        {[](TfrmConfig& F) { return F.edtMessageHideTimeout; }, "3,5", "Messages",
         "HideAfterSeconds", "4"},
        {[](TfrmConfig& F) { return F.edtLoIdNrAbgang; }, "12,9", "Lagerbuchen", "LagerortAbgang",
         "12"},
        {[](TfrmConfig& F) { return F.edtDeviceDezimalstellen[1]; }, "5,8", "Device2",
         "Dezimalstellen", "5"},
        {[](TfrmConfig& F) { return F.edtMinimumTara; }, "0,125", "Main", "MinimumTara", "0.125"},
        {[](TfrmConfig& F) { return F.edtBigBagManuellZielLpC; }, "6001", "BigBag",
         "ManuellZielLagerplatzC", "6001"},
        {[](TfrmConfig& F) { return F.edtWaagenName; }, "ABCD", "Main", "WaagenName", "ABC"},
        {[](TfrmConfig& F) { return F.edtMandant; }, "m01", "Main", "Mandant", "M01"},
        {[](TfrmConfig& F) { return F.edtBereich; }, "c2", "Main", "Bereich", "C2"},
    };
    for (const Case& c : cases) {
        // An accepted window is finished, so each case gets a new one. The file carries over from
        // case to case.
        TfrmConfig& form = OpenForm();
        Type(*c.field(form), QString::fromUtf8(c.typed));
        form.btnOKClick();
        EXPECT_EQ(form.result(), QDialog::Accepted)
            << c.key << ": " << form.lblFehler->text().toStdString();
        EXPECT_EQ(Stored(c.section, c.key), QString::fromUtf8(c.stored)) << c.typed;
    }

    TfrmConfig& form = OpenForm();
    // The position of the choice is the stored number. The second check shows that saving also
    // updates the running configuration, not just the file.
    form.rgKonfigModus->Item(3)->click();
    form.btnOKClick();
    EXPECT_EQ(Stored("Main", "Mode"), "3");
    EXPECT_EQ(m_modul->Config().ViewModus(), TViewModus::vmBigBagWiegung);
}

// Two kinds of edit behave differently here: form fields stay in the window until a save, while a
// grid edit reaches the module's work-flow table at once. Neither may touch the file before OK.
TEST_F(ConfigFormTest, AWorkFlowStepIsWrittenOnlyBySaveAndCancelLeavesTheFileAsItWas) {
    TKalvioModul& modul = Start();
    const QByteArray before = FileBytes();
    TfrmConfig& form = OpenForm();
    Type(*form.edtMandant, "X99");
    form.cbDeviceSimulation->setChecked(true);
    // The step of "C-Wiegung" edited in the grid's cell editor.
    QTableView& grid = *form.grdWorkFlow;
    grid.setCurrentIndex(grid.model()->index(1, 1));  // opens the cell editor
    // The editor is a child of the grid's viewport and exists only while a cell is being edited,
    // so it is looked up after the cell was made current.
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "WF-C");
    QTest::keyClick(editor, Qt::Key_Return);  // the grid takes the value from the queue
    // The value arrives through the event queue, so checking right after the Return key would be
    // too early.
    EXPECT_TRUE(vykWaitFor([&modul] {
        return modul.Config().ViewWorkflowIDLst.value(TViewModus::vmCWiegung) == "WF-C";
    }));

    form.btnCancel->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(FileBytes(), before);

    // The edit lives on in the running work-flow table until a save writes it.
    TfrmConfig& again = OpenForm();
    again.btnOKClick();
    EXPECT_EQ(Stored("Main", "Mode1_ID"), "WF-C");
    // The client typed into the cancelled window is gone: the second window started from the
    // module's value and saved that.
    EXPECT_EQ(Stored("Main", "Mandant"), modul.Config().Mandant);
}

// The file has to be written before the running configuration changes; otherwise a failed save
// would leave the module working with values that are lost at the next start.
TEST_F(ConfigFormTest, AFailedSaveShowsWhyKeepsTheWindowAndChangesNothing) {
    TKalvioModul& modul = Start();
    TfrmConfig& form = OpenForm();
    Type(*form.edtMandant, "X99");
    // The ini file cannot be written: a folder stands in its place.
    ASSERT_TRUE(QFile::remove(ConfigFile()));
    // A folder of the same name makes writing fail whatever rights the test's user has, which
    // removing write permission would not do for root.
    ASSERT_TRUE(QDir().mkdir(ConfigFile()));
    form.btnOKClick();
    EXPECT_TRUE(form.lblFehler->text().startsWith(
        QStringLiteral("Konfiguration konnte nicht gespeichert werden: ")))
        << form.lblFehler->text().toStdString();
    // The fixed text is 47 characters long including its last blank, so more than 48 means that at
    // least two characters of reason follow.
    EXPECT_GT(form.lblFehler->text().size(), 48);  // with the reason
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_NE(modul.Config().Mandant, "X99");
    EXPECT_EQ(form.edtMandant->text(), "X99");

    // Once the file can be written, the same input is saved.
    ASSERT_TRUE(QDir().rmdir(ConfigFile()));
    // The same window is used again, so a failed attempt must leave it able to save. The old file
    // was removed above, so this save also has to create it.
    form.btnOKClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(Stored("Main", "Mandant"), "X99");
    EXPECT_EQ(modul.Config().Mandant, "X99");
}

// Refusal happens on OK, not while typing: the field accepts the text, and the message names the
// field by its label.
TEST_F(ConfigFormTest, RefusedNumbersAndAddressesKeepTheWindowOpenAndTheFileUnchanged) {
    Start();
    struct Case {
        std::function<QLineEdit*(TfrmConfig&)> field;
        const char* typed;
        const char* message;
    };
    // The cases cover the sign, the upper limits and the form of an address. -0,6 is refused
    // although it is a fraction close to zero, 99999999999 exceeds the largest 32-bit integer, and
    // index 2 of the storage places is labelled 3 on the screen.
    const Case cases[] = {
        {[](TfrmConfig& F) { return F.edtLoIdNrAbgang; }, "-5",
         "Lagerort Abgang: Negative Werte sind nicht erlaubt."},
        {[](TfrmConfig& F) { return F.edtAktualisierungsIntervall; }, "-1",
         "Akutalisierungsintervall: Negative Werte sind nicht erlaubt."},
        {[](TfrmConfig& F) { return F.edtMessageHideTimeout; }, "-0,6",
         "Meldungsfenster schließen nach [sec]: Negative Werte sind nicht erlaubt."},
        {[](TfrmConfig& F) { return F.edtBigBagLpIdNr[2]; }, "99999999999",
         "Lagerplatz 3 - IdNr: Der Wert darf höchstens 2.147.483.647 sein."},
        {[](TfrmConfig& F) { return F.edtDeviceDezimalstellen[0]; }, "7",
         "Dezimalstellen: Der Wert darf höchstens 6 sein."},
        {[](TfrmConfig& F) { return F.edtBigBagOpcUaEndpoint; }, "http://plc:4840",
         "OPC UA Endpunkt: erwartet wird eine Adresse wie opc.tcp://Rechner:4840."},
    };
    // Taken once for all cases, since none of them may write; a change by an earlier case would
    // show up in the later ones too.
    const QByteArray before = FileBytes();
    for (const Case& c : cases) {
        TfrmConfig& form = OpenForm();
        QLineEdit& field = *c.field(form);
        Type(field, QString::fromUtf8(c.typed));
        form.btnOKClick();
        EXPECT_EQ(form.lblFehler->text(), QString::fromUtf8(c.message));
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(field.text(), QString::fromUtf8(c.typed));  // kept for correcting
        EXPECT_EQ(FileBytes(), before) << c.typed;
    }
}

// The question concerns the password, which plain HTTP would carry unencrypted to another machine.
// A no has to leave both the file and the open window as they were.
TEST_F(ConfigFormTest, PlainHttpToAnotherHostIsSavedOnlyAfterTheOperatorAgreed) {
    Start();
    const QByteArray before = FileBytes();
    TfrmConfig& form = OpenForm();
    Type(*form.edtXmlServer, "http://server.example:8001");
    m_answer = false;
    form.btnOKClick();
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_questions.first().contains(QStringLiteral("Passwort")));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(FileBytes(), before);

    // The address is still in the field, so the second OK asks about the same input and this time
    // goes through.
    m_answer = true;
    form.btnOKClick();
    EXPECT_EQ(Stored("Main", "Server"), "http://server.example:8001");

    // Loopback addresses and HTTPS need no consent. The answer is still yes here, so the save
    // would succeed either way, and the empty list is what proves that nothing was asked.
    for (const char* quiet :
         {"http://127.0.0.1:8001", "http://localhost:8001", "https://server.example:8002"}) {
        m_questions.clear();
        TfrmConfig& next = OpenForm();
        Type(*next.edtXmlServer, QString::fromLatin1(quiet));
        next.btnOKClick();
        EXPECT_TRUE(m_questions.isEmpty()) << quiet;
        EXPECT_EQ(Stored("Main", "Server"), QString::fromLatin1(quiet));
    }
}

// The first device is a simulated scale on a pseudo-terminal, the second a port that does not
// exist, so success and failure are seen side by side in one window.
TEST_F(ConfigFormTest, TestScaleConnectsToATypedPortAndAMissingPortShowsItsError) {
    Start({{"Device2", "Port", "/dev/vyk-abgesteckt"}});
    TPtyScale scale;
    // The second S marks a stable weight, which the window shows as "Stabil"; the value 1.234
    // appears with a decimal comma.
    scale.SetPollReply("S S      1.234 kg\r\n");
    TfrmConfig& form = OpenForm();
    // A stored port that the system does not list stays choosable.
    EXPECT_NE(form.cbDevicePort[1]->findText("/dev/vyk-abgesteckt"), -1);
    EXPECT_EQ(form.cbDevicePort[1]->currentText(), "/dev/vyk-abgesteckt");
    form.cbDevicePort[0]->setCurrentText(scale.PortName());
    // Position 7 of the speed list stands for 9600 baud, and this position, not the speed, is what
    // the file stores.
    form.cbDeviceBaud[0]->setCurrentIndex(7);
    EXPECT_EQ(form.Device1()->BaudRate(), 9600);  // the lists apply at once
    form.btnDeviceConnect[0]->click();
    // The reading travels through the serial line and the event loop, so it is awaited, with the
    // text shown last printed on a timeout.
    ASSERT_TRUE(vykWaitFor([&] { return form.lblDeviceValue[0]->text() == "1,234kg"; }))
        << form.lblDeviceValue[0]->text().toStdString();
    EXPECT_TRUE(scale.Commands().contains("SI"));
    EXPECT_EQ(form.lblDeviceState[0]->text(), "Stabiles Ergebnis senden: Stabil");
    EXPECT_EQ(form.lblDeviceTara[0]->text(), "0,0000 kg");

    const QString missing = QDir::temp().filePath(QStringLiteral("vyk-keine-waage"));
    form.cbDevicePort[1]->setCurrentText(missing);
    // Opening a missing port fails at once, so the message can be checked straight after the
    // click, without waiting for events.
    form.btnDeviceConnect[1]->click();
    const QString notThere = QStringLiteral("Fehler an %1: Die Schnittstelle ist nicht vorhanden");
    EXPECT_EQ(form.lblDeviceState[1]->text(), notThere.arg(missing));
    EXPECT_TRUE(form.lblDeviceValue[1]->text().isEmpty());
    // Choosing another port does not move the error to it: it stays with the port tried.
    form.cbDevicePort[1]->setCurrentText(QStringLiteral("/dev/vyk-andere"));
    // Called by hand instead of waiting for the timer: the refresh must not rebuild the message
    // with the port now chosen.
    form.TimerDeviceStateTimer();
    EXPECT_EQ(form.lblDeviceState[1]->text(), notThere.arg(missing));
    // Put back so that the save below stores the port that was tried.
    form.cbDevicePort[1]->setCurrentText(missing);

    // The port and speed tried are the ones stored; a typed port is kept as typed.
    form.btnOKClick();
    EXPECT_EQ(Stored("Device1", "Port"), scale.PortName());
    EXPECT_EQ(Stored("Device1", "BaudRate"), "7");
    EXPECT_EQ(Stored("Device2", "Port"), missing);
}

// The errors of the test scale speak German and name the port they happened on.
TEST_F(ConfigFormTest, TestScaleErrorsAreGermanAndBelongToThePortTried) {
    Start();
    TPtyScale scale;
    TfrmConfig& form = OpenForm();
    // One thing is wrong in each case: an existing port with an unusable speed, then a good speed
    // with a missing port. The reason shown can therefore come from just that fault.
    const struct {
        QString Port;
        int BaudIndex;
        QString Reason;
    } cases[] = {
        {scale.PortName(), 0, QStringLiteral("Keine gültige Baudrate gewählt")},
        {QStringLiteral("/dev/vyk-keine-waage"), 7,
         QStringLiteral("Die Schnittstelle ist nicht vorhanden")},
    };
    for (const auto& test : cases) {
        form.cbDevicePort[0]->setCurrentText(test.Port);
        form.cbDeviceBaud[0]->setCurrentIndex(test.BaudIndex);
        form.btnDeviceConnect[0]->click();
        form.TimerDeviceStateTimer();
        EXPECT_EQ(form.lblDeviceState[0]->text(),
                  QStringLiteral("Fehler an %1: %2").arg(test.Port, test.Reason));
    }
    // A port that opens clears the error.
    form.cbDevicePort[0]->setCurrentText(scale.PortName());
    // The window still shows the error of the last case, so this attempt proves that success
    // removes it.
    form.cbDeviceBaud[0]->setCurrentIndex(7);
    form.btnDeviceConnect[0]->click();
    form.TimerDeviceStateTimer();
    EXPECT_FALSE(form.lblDeviceState[0]->text().startsWith(QStringLiteral("Fehler")))
        << form.lblDeviceState[0]->text().toStdString();
}

// The three characters are a limit for typing; a longer stored name survives
// opening and saving the window.
TEST_F(ConfigFormTest, ALongerStoredStationNameIsShownAndSavedWhole) {
    Start({{"Main", "WaagenName", "WAAGE1"}});
    TfrmConfig& form = OpenForm();
    QLineEdit& name = *form.edtWaagenName;
    EXPECT_EQ(name.text(), "WAAGE1");
    name.setFocus();
    // Moves the cursor to the end without selecting; a selection would let the next key replace
    // text, which the limit permits.
    name.end(false);
    QTest::keyClicks(&name, QStringLiteral("X"));
    EXPECT_EQ(name.text(), "WAAGE1") << "typing cannot make it longer";
    form.btnOKClick();
    EXPECT_EQ(Stored("Main", "WaagenName"), "WAAGE1");

    // Opened again to show that the long name also survived the save. The reference name belongs
    // to the old window and is dead from here on.
    OpenForm();
    QLineEdit& again = *m_form->edtWaagenName;
    again.setFocus();
    again.end(false);
    QTest::keyClick(&again, Qt::Key_Backspace);
    EXPECT_EQ(again.text(), "WAAGE") << "it can be shortened";
    // The five old characters are selected and replaced, so the limit of three applies again: of
    // ABCDE, ABC remains.
    Type(again, QStringLiteral("ABCDE"));
    EXPECT_EQ(again.text(), "ABC");
    m_form->btnOKClick();
    EXPECT_EQ(Stored("Main", "WaagenName"), "ABC");
}

// The test follows the focus from field to field and expects the touch keyboard to appear and
// vanish with it.
TEST_F(ConfigFormTest, KeyboardShowsWhileATypingFieldOrTheGridHasTheFocus) {
    Start();
    TfrmConfig& form = OpenForm();
    form.activateWindow();
    // A widget gets the keyboard focus only in an active window, so without this wait the focus
    // checks below could fail by chance.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const auto focus = [&](QWidget* AWidget) {
        AWidget->setFocus();
        return vykWaitFor([AWidget] { return AWidget->hasFocus(); });
    };
    EXPECT_TRUE(form.tkMain->isVisible());  // the server field has the focus at the start
    struct Case {
        QWidget* widget;
        bool keyboard;
    };
    // The expected state flips at every step, starting from a visible keyboard, so a keyboard that
    // merely stays as it was fails at the next case.
    const Case cases[] = {
        {form.edtMandant, false},         {form.edtMessageHideTimeout, true},
        {form.cbPrintPreview, false},     {form.edtPersKz, true},
        {form.edtLoIdNrAbgang, false},    {form.edtXmlServer, true},
        {form.edtWaagenName, false},      {form.grdWorkFlow, true},
        {form.edtBigBagLpIdNr[0], false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(focus(c.widget)) << c.widget->metaObject()->className();
        EXPECT_EQ(form.tkMain->isVisible(), c.keyboard) << c.widget->metaObject()->className();
    }
    // The grid's cell editor counts as the grid.
    form.grdWorkFlow->setCurrentIndex(form.grdWorkFlow->model()->index(0, 1));
    // The focus sits in a child of the viewport, not in the grid itself. The last case left the
    // keyboard hidden, so it must have come back for the editor.
    ASSERT_TRUE(vykWaitFor([&] {
        QWidget* now = QApplication::focusWidget();
        return now != nullptr && form.grdWorkFlow->viewport()->isAncestorOf(now);
    }));
    EXPECT_TRUE(form.tkMain->isVisible());
    // A key of the keyboard types into the focused field and keeps the keyboard up.
    ASSERT_TRUE(focus(form.edtPersKz));
    form.edtPersKz->clear();
    // The on-screen key must not take the focus when clicked; otherwise its letter would miss the
    // field and the keyboard could hide itself.
    form.tkMain->KeyButton(QStringLiteral("q"))->click();
    EXPECT_EQ(form.edtPersKz->text(), "q");
    EXPECT_TRUE(form.tkMain->isVisible());
}

TEST_F(ConfigFormTest, DesignerSendsALayoutOnlyWhenItWasChangedAndReportsAFailedSave) {
    Start();
    TfrmConfig& form = OpenForm();
    m_designer.Changes = false;
    form.btnDesignReportWiegeEtikett->click();
    EXPECT_EQ(m_designer.Opened, 1);
    EXPECT_EQ(RequestCount("ReportFilePost"), 0);
    EXPECT_TRUE(form.lblFehler->text().isEmpty());

    m_designer.Changes = true;
    form.btnDesignReportKontrollEtikett->click();
    EXPECT_EQ(m_designer.Opened, 2);
    EXPECT_EQ(RequestCount("ReportFilePost"), 1);

    // The server now answers the upload with an error; its code and text must both reach the
    // operator, joined as "P05 - abgelehnt".
    m_sim.AddFault(
        {{"command", "ReportFilePost"}, {"kind", "error"}, {"code", "P05"}, {"text", "abgelehnt"}});
    form.btnDesignReportWiegeEtikett->click();
    EXPECT_TRUE(form.lblFehler->text().contains(QStringLiteral("P05 - abgelehnt")))
        << form.lblFehler->text().toStdString();
    EXPECT_TRUE(form.isVisible());
}

// Cancelling is enough to end the program: the main form closes after the window whatever its
// result.
TEST_F(ConfigFormTest, KonfigurationOpensTheWindowWithViewsPausedAndTheProgramEndsAfterIt) {
    TKalvioModul& modul = Start();
    TPesoraMainForm mainForm(modul);
    mainForm.show();
    ASSERT_TRUE(mainForm.ShowStep(0));
    bool closed = false;
    QObject::connect(&mainForm, &TPesoraMainForm::FormClosed, [&closed] { closed = true; });
    bool seen = false;
    bool viewsPaused = false;
    // Triggering the action blocks until the modal window closes, so the timer has to be running
    // beforehand to look at the window and close it from inside the nested event loop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* form = qobject_cast<TfrmConfig*>(QApplication::activeModalWidget())) {
            // Stopped first, so that no further tick can find the same window while the click is
            // being handled.
            poll.stop();
            seen = true;
            // Noted while the window is still open, because the pause has ended again by the time
            // the trigger returns.
            viewsPaused = TCustomView::AnyViewBusy();
            form->btnCancel->click();
        }
    });
    poll.start(20);
    mainForm.ConfigAction()->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(viewsPaused);
    EXPECT_FALSE(TCustomView::AnyViewBusy());
    // The close may come through the event queue after the trigger has returned, so it is awaited.
    EXPECT_TRUE(vykWaitFor([&] { return closed; }));
}

}  // namespace
