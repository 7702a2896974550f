/*
 * Drives the BigBag status window against a real component in test mode and compares what its
 * fields show with what the component logs. A test writes through the form's buttons or straight
 * through the component, then lets the event loop run so that the change reaches the read fields.
 * The component's log lines collect in one list shared by the fixture, which makes their order
 * part of the expectation. The window has to be shown before it follows changes, and it is freed
 * before the component it refers to.
 */
#include "bigbag/WaageBigBag.h"
#include "bigbag/windows/BigBagStatusForm.h"
#include "platform/inifile/MemIniFile.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The status window over a component in test mode whose log lines are kept.
class BigBagStatusFormTest : public testing::Test {
protected:
    // The component is in test mode, logging and active before the form is fetched, so the form
    // starts from a running component. The checkbox test relies on this order of test mode first
    // and form last.
    void SetUp() override {
        m_waage.SetTestModus(true);
        m_waage.OnLogfileInfo = [this](const QString& ALine) { m_log << ALine; };
        m_waage.SetActive(true);
        m_form = TBigBagStatusForm::GetInstance(m_waage);
    }
    // TearDown runs before the fixture's members are destroyed, so the form goes while m_waage
    // still exists.
    void TearDown() override { TBigBagStatusForm::FreeInstance(); }

    // A failed ASSERT in a helper leaves only the helper: the failure is recorded, but the calling
    // test carries on.
    void Open() {
        m_form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form));
    }
    // Runs the event loop once. A change in the component shows in the form's fields after this,
    // so it belongs between a write and the expectation on a read field.
    static void Deliver() { QTest::qWait(0); }
    // Joins the lines with a separator, so one comparison covers their text, number and order. No
    // lines give an empty string.
    std::string Log() const { return m_log.join(QStringLiteral(" | ")).toStdString(); }

    QTemporaryDir m_dir;
    MemIniFile m_notes{m_dir.filePath(QStringLiteral("Infos.ini"))};
    std::uint32_t m_tick = 1000;
    // Declared after m_notes and m_tick because it takes a reference to the one and a clock lambda
    // reading the other; members are built in declaration order and destroyed in reverse.
    TvykWaageBigBag m_waage{m_notes, {}, nullptr, {{}, [this] { return m_tick; }}};
    TBigBagStatusForm* m_form = nullptr;
    QStringList m_log;
};

TEST_F(BigBagStatusFormTest, ShowsTheLineLiveAndLogsWhatItWrites) {
    Open();
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("BigBag-Info"));
    EXPECT_TRUE(m_form->cbBigBagTestmodus->isChecked());
    EXPECT_EQ(m_form->edtIstwertWrite->text(), QStringLiteral("0"));

    const auto& platz2 = m_form->Platz(2);
    platz2.edtArtikelNr->setText(QStringLiteral("R1007"));
    platz2.edtChargenNr->setText(QStringLiteral("1000060"));
    platz2.btnSetLagerort->click();
    Deliver();
    EXPECT_EQ(platz2.edtMirrorArtikelNr->text(), QStringLiteral("R1007"));
    EXPECT_EQ(platz2.edtMirrorChargenNr->text(), QStringLiteral("1000060"));
    // The click already fills the mirror fields. The status 2 is expected after a read cycle,
    // which is run by hand here instead of waiting for a timer.
    m_waage.TimerReadTimer();
    Deliver();
    EXPECT_EQ(platz2.edtLagerortStatus->text(), QStringLiteral("2")) << "confirmed";

    // The read field shows four decimals, so 12,34567 comes back as 12,3457, while the log keeps
    // the text as it was typed.
    m_form->edtIstwertWrite->setText(QStringLiteral("12,34567"));
    m_form->btnWriteGewicht->click();
    m_form->edtBruttoWertWrite->setText(QStringLiteral("55,5"));
    m_form->btnWriteGewichtBrutto->click();
    m_form->edtStatusWrite->setText(QStringLiteral("12"));
    m_form->btnWriteStatus->click();
    m_form->Platz(1).btnStatus[1]->click();
    Deliver();
    EXPECT_EQ(m_form->edtIstWertRead->text(), QStringLiteral("12,3457"));
    EXPECT_EQ(m_form->edtBruttoWertRead->text(), QStringLiteral("55,5"));
    EXPECT_EQ(m_form->edtStatusRead->text(), QStringLiteral("12"));
    EXPECT_EQ(m_form->Platz(1).edtLagerortStatus->text(), QStringLiteral("1"));

    m_form->Platz(0).btnSetLagerort->click();  // no batch: refused by the component
    m_form->btnDosierungStep3->click();
    // The lines appear in the order of the clicks. For place 0 the empty batch edit is logged as
    // 0, and the component's refusal text stands where place 2 has OK.
    EXPECT_EQ(Log(),
              "BigBag-Info: Set Lagerort 2 Artikel-Nr: R1007 Chargen-Nr: 1000060 -> OK | "
              "BigBag-Info: Istgewicht: 12,34567 | BigBag-Info: Bruttogewicht: 55,5 | "
              "BigBag-Info: Status: 12 | BigBag-Info: Lagerort 1 Status: 1 | "
              "BigBag-Info: Set Lagerort 0 Artikel-Nr:  Chargen-Nr: 0 -> "
              "Artikel-Bezeichnung nicht gefüllt! | BigBag-Info: Dosierung Step 3");
}

TEST_F(BigBagStatusFormTest, TypedTextStaysWhileItsEditHasTheFocus) {
    Open();
    // A widget reports keyboard focus only inside the active window, so being exposed is not
    // enough here.
    m_form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form));
    QLineEdit& artikel = *m_form->Platz(0).edtArtikelNr;
    artikel.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return artikel.hasFocus(); }));
    QTest::keyClicks(&artikel, QStringLiteral("R1006"));
    // Two changes arrive while the article edit is focused. The weight field moving to 3,5 proves
    // that the form was refreshed, so the kept R1006 is not just a missed update.
    m_waage.DoTestDataChange();
    m_waage.WriteTestGewichtIst(3.5);
    Deliver();
    EXPECT_EQ(artikel.text(), QStringLiteral("R1006"));
    EXPECT_EQ(m_form->edtIstWertRead->text(), QStringLiteral("3,5")) << "the rest follows";

    m_form->Platz(1).edtArtikelNr->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !artikel.hasFocus(); }));
    // Losing the focus ends the protection, and the next data change refills the edit. Nothing was
    // set for place 0, so the typed R1006 gives way to an empty text.
    m_waage.DoTestDataChange();
    Deliver();
    EXPECT_EQ(artikel.text(), QString()) << "refilled from the image once left";
}

TEST_F(BigBagStatusFormTest, TestValuesAreWrittenInTestModeOnly) {
    // Undoes SetUp in reverse order: the component is inactive before it leaves test mode.
    m_waage.SetActive(false);
    m_waage.SetTestModus(false);
    Open();
    m_form->edtIstwertWrite->setText(QStringLiteral("7"));
    m_form->btnWriteGewicht->click();
    m_form->btnWriteStatus->click();
    Deliver();
    EXPECT_EQ(m_form->edtIstWertRead->text(), QStringLiteral("0"));
    EXPECT_EQ(Log(), "") << "the test values are written in test mode only";
}

TEST_F(BigBagStatusFormTest, ClosingAndReopeningKeepsOneRegistration) {
    Open();
    m_form->close();
    // Written while the window is closed, so the read field stays at 0 even after the event loop
    // has run. Reopening then has to fetch 1,25 by itself, without a further change.
    m_waage.WriteTestGewichtIst(1.25);
    Deliver();
    EXPECT_EQ(m_form->edtIstWertRead->text(), QStringLiteral("0")) << "closed: no handler";

    Open();
    EXPECT_EQ(m_form->edtIstWertRead->text(), QStringLiteral("1,25")) << "filled when shown";
    EXPECT_EQ(TBigBagStatusForm::GetInstance(m_waage), m_form) << "one window";
    m_waage.WriteTestGewichtIst(2.5);
    Deliver();
    EXPECT_EQ(m_form->edtIstWertRead->text(), QStringLiteral("2,5"));
}

}  // namespace

namespace {

TEST_F(BigBagStatusFormTest, ClearLagerortOfThePlaceThatDosesIsRefusedWithAMessage) {
    Open();
    const auto& platz1 = m_form->Platz(1);
    platz1.edtArtikelNr->setText(QStringLiteral("R1006"));
    platz1.edtChargenNr->setText(QStringLiteral("1000050"));
    platz1.btnSetLagerort->click();
    Deliver();
    // The dosing must really have started, otherwise the clear below would not be refused and the
    // rest would prove nothing.
    ASSERT_TRUE(m_waage.DoDosierung_Step1(1, 50.0, 40.0, 0.5, 80, 20).Success);
    // Drops the lines of the preparation so that the log holds the clear attempt alone.
    m_log.clear();

    platz1.btnClearLagerort->click();
    Deliver();
    const QString text = QStringLiteral(
        "Lagerort 1 wird gerade dosiert und kann erst nach dem Ende der Dosierung geleert "
        "werden.");
    // The box is looked up after the click has returned. A box run with exec() would hold the
    // click until somebody closed it, and the test would hang there.
    auto* box = m_form->findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal()) << "the line's cycle and the views go on";
    EXPECT_EQ(box->text(), text);
    // Saves a picture of the whole screen when the variable names a directory; the wait gives the
    // box time to be painted. A normal run skips this.
    if (const QString dir = qEnvironmentVariable("VYK_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QTest::qWait(200);
        QGuiApplication::primaryScreen()->grabWindow(0).save(dir +
                                                             QStringLiteral("/statusform.png"));
    }
    EXPECT_EQ(m_waage.SSDB_PLS_RCV().Lagerort(1).LzrIdNr, 1000050) << "the place is kept";
    EXPECT_EQ(Log(), "BigBag-Info: Clear Lagerort 1 -> " + text.toStdString());
    box->close();
}

}  // namespace
