/*
 * Exercises the input dialog both as a log-in form and through its class functions, which show one
 * shared form, wait for it and return a barcode or a weight. Tests of the log-in build their own
 * form and press keys in it. Tests of the class functions register a handler with
 * WhenInputFormShows first, because the Execute call blocks until that handler confirms or
 * cancels. The shared form outlives the call, so these tests end with FreeInstance.
 */
#include "TerminalTestSupport.h"

#include "controls/CurrencyEdit.h"
#include "controls/TextEdit.h"
#include "platform/touchkeyboard/TouchKeyboard.h"
#include "terminal/InputForm.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

::testing::AssertionResult ShowActive(QWidget& AWindow) {
    // Keyboard focus belongs to the active window, so the focus checks of the callers would mean
    // nothing before activation has succeeded.
    AWindow.show();
    AWindow.activateWindow();
    if (!QTest::qWaitForWindowActive(&AWindow)) {
        return ::testing::AssertionFailure() << "window did not become active";
    }
    return ::testing::AssertionSuccess();
}

class InputFormTest : public TerminalTest {};

TEST_F(InputFormTest, LogInMovesFromUserToPasswordAndStaysOpenWhenRefused) {
    TKalvioModul& modul = MakeModul();
    TInputForm form(&modul);
    form.edtPassword->setText(QStringLiteral("left over"));
    form.SetEingabeTyp(TvykEingabeTyp::etUser);
    ASSERT_TRUE(ShowActive(form));
    // Focus arrives with later events and not with show itself, hence the polling.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.edtUser->hasFocus(); }));
    EXPECT_TRUE(form.edtPassword->text().isEmpty()) << "log-in starts with an empty password";
    EXPECT_EQ(form.TouchKeyboard1->LayoutName(), QStringLiteral("Standard"));
    EXPECT_EQ(form.width(), 850);

    QTest::keyClicks(form.edtUser, QStringLiteral("demo"));
    EXPECT_EQ(form.edtUser->text(), QStringLiteral("DEMO"));
    QTest::keyClick(form.edtUser, Qt::Key_Return);
    // Gives a log-in sent by mistake the time to go out, so that the count of 0 below carries
    // weight.
    QTest::qWait(50);
    EXPECT_TRUE(form.edtPassword->hasFocus());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(RequestCount(QStringLiteral("LoginAppServer")), 0)
        << "Enter in the user field must not send a log-in";

    QTest::keyClicks(form.edtPassword, QStringLiteral("falsch"));
    QTest::keyClick(form.edtPassword, Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return RequestCount(QStringLiteral("LoginAppServer")) == 1; }));
    // The request has been counted, but the form may still have to handle the refusal; the pause
    // lets the error text appear.
    QTest::qWait(50);
    EXPECT_TRUE(form.isVisible()) << "a refused log-in keeps the dialog open";
    EXPECT_TRUE(form.lblFehler->text().startsWith(QStringLiteral("Benutzer oder Passwort falsch")))
        << form.lblFehler->text().toStdString();
    EXPECT_TRUE(form.edtUser->isEnabled());
    EXPECT_EQ(modul.UserId(), 0);

    // Emptied first so that the second try is exactly the new password, whatever the refused one
    // left in the field.
    form.edtPassword->clear();
    QTest::keyClicks(form.edtPassword, QStringLiteral("demo"));
    QTest::keyClick(form.edtPassword, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(modul.UserId(), 1);
    EXPECT_TRUE(form.edtPassword->text().isEmpty()) << "the password is gone after the log-in";
}

TEST_F(InputFormTest, CentredOnTheMainWindowWhicheverWindowIsActive) {
    QWidget mainWindow;
    // The centre lies near (700, 470), while that of the simulator window below is near (200, 40).
    // A dialog centred on the active window would therefore miss the tolerance by hundreds of
    // pixels.
    mainWindow.setGeometry(200, 120, 1000, 700);
    mainWindow.show();
    QWidget simulator;  // another window has the focus, as the scale simulator may
    simulator.setGeometry(0, 0, 400, 80);
    ASSERT_TRUE(ShowActive(simulator));
    TInputForm::SetMainWindow(&mainWindow);

    QRect dialog;
    QString shownReference;
    int referenceRoom = 0;
    bool abbrechenVisible = false;
    // Runs while ExecuteLagerreferenz is waiting. The measurements are copied to locals because
    // the form is freed before they are checked.
    WhenInputFormShows([&](TInputForm& AForm) {
        QTest::qWait(100);  // the dialog settles after it is shown
        dialog = AForm.frameGeometry();
        abbrechenVisible = AForm.btnAbbrechen->isVisible();
        // All ten digits of a reference fit the field.
        AForm.edtLagerzugangsreferenz->SetValue(9999999999.0);
        // The text is read with the focus in another field, where the number is shown with its
        // grouping dots; that is the longer form the width must hold.
        AForm.edtLfdNr->setFocus();
        shownReference = AForm.edtLagerzugangsreferenz->text();
        // Space left after the formatted number is drawn; zero or less would mean that digits are
        // cut off.
        referenceRoom =
            AForm.edtLagerzugangsreferenz->contentsRect().width() -
            AForm.edtLagerzugangsreferenz->fontMetrics().horizontalAdvance(shownReference);
        QTest::mouseClick(AForm.btnAbbrechen, Qt::LeftButton);
    });
    QString code;
    EXPECT_FALSE(TInputForm::ExecuteLagerreferenz(code));
    // The main window is a local of this test, so the static reference to it is cleared before it
    // goes out of scope.
    TInputForm::SetMainWindow(nullptr);
    TInputForm::FreeInstance();

    // Two pixels allow for halves lost when odd and even sizes are centred.
    EXPECT_LE((dialog.center() - mainWindow.frameGeometry().center()).manhattanLength(), 2)
        << "dialog " << dialog.x() << "," << dialog.y() << " " << dialog.width() << "x"
        << dialog.height();
    EXPECT_TRUE(abbrechenVisible);
    EXPECT_TRUE(code.isEmpty()) << "Abbrechen cancels";
    EXPECT_TRUE(shownReference.contains(QStringLiteral("9.999.999.999")))
        << shownReference.toStdString();
    EXPECT_GT(referenceRoom, 0) << shownReference.toStdString();
}

TEST_F(InputFormTest, EscCancelsAndNeverConfirms) {
    TInputForm form(nullptr);
    bool asked = false;
    // The check would accept any log-in, so a confirm caused by Esc would both set the flag and
    // close the form as accepted.
    form.LoginCheck = [&](const QString&, const QString&) { return asked = true; };
    form.SetEingabeTyp(TvykEingabeTyp::etUser);
    ASSERT_TRUE(ShowActive(form));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.edtUser->hasFocus(); }));
    QTest::keyClicks(form.edtUser, QStringLiteral("demo"));
    QTest::keyClick(form.edtUser, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }));
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(asked);
}

TEST(InputFormCodes, ClassFunctionsBuildTheScannerCodes) {
    QString code;
    WhenInputFormShows([](TInputForm& AForm) {
        EXPECT_EQ(AForm.TouchKeyboard1->LayoutName(), QStringLiteral("NumPad"));
        // The numeric pad's width, or what the ten digits of a reference need.
        EXPECT_GE(AForm.width(), 540);
        EXPECT_LE(AForm.width(), 700);
        EXPECT_FALSE(AForm.edtWiegeNr->isEnabled());
        AForm.edtLagerzugangsreferenz->SetValue(1234567);
        AForm.edtLfdNr->SetValue(12);
        AForm.Confirm();
    });
    ASSERT_TRUE(TInputForm::ExecuteLagerreferenz(code));
    // Built from 10, the reference in ten digits (0001234567), 91 and the running number in four
    // digits (0012).
    EXPECT_EQ(code, QStringLiteral("100001234567910012"));

    WhenInputFormShows([](TInputForm& AForm) {
        EXPECT_TRUE(AForm.edtWiegeNr->isEnabled());
        // The number is typed and confirmed with Enter here, not set and confirmed by call, so the
        // key path of the field is covered too.
        QTest::keyClicks(AForm.edtWiegeNr, QStringLiteral("42"));
        EXPECT_TRUE(AForm.edtLagerzugangsreferenz->text().isEmpty());
        QTest::keyClick(AForm.edtWiegeNr, Qt::Key_Return);
    });
    ASSERT_TRUE(TInputForm::ExecuteLzrNrWiegeNr(code));
    // Built from 99 and the weighing number in ten digits: 42 becomes 0000000042.
    EXPECT_EQ(code, QStringLiteral("990000000042"));

    WhenInputFormShows([](TInputForm& AForm) {
        EXPECT_FALSE(AForm.edtLfdNr->isEnabled());
        EXPECT_TRUE(AForm.edtLpIdNr->isEnabled());
        AForm.edtLpIdNr->SetValue(1045);
        AForm.Confirm();
    });
    ASSERT_TRUE(TInputForm::ExecuteLzrIdLpIdNr(code));
    // Built from 95 and the place number in eight digits: 1045 becomes 00001045.
    EXPECT_EQ(code, QStringLiteral("9500001045"));
    // The switch between the two fields holds for that one call; afterwards the shared form is
    // back to its usual fields.
    EXPECT_TRUE(TInputForm::GetInputForm().edtLfdNr->isEnabled());
    EXPECT_FALSE(TInputForm::GetInputForm().edtLpIdNr->isEnabled());

    WhenInputFormShows([](TInputForm& AForm) { AForm.Confirm(); });
    // The code still holds 9500001045 from the call before, so the empty string below shows that a
    // failed call clears it.
    EXPECT_FALSE(TInputForm::ExecuteLzrIdLpIdNr(code)) << "reference and place both 0";
    EXPECT_TRUE(code.isEmpty());

    double gewicht = 1.5;
    WhenInputFormShows([](TInputForm& AForm) {
        EXPECT_DOUBLE_EQ(AForm.edtGewicht->vykValue(), 1.5);
        EXPECT_EQ(AForm.width(), 540) << "the weight page keeps the numeric pad's width";
        // Closing the window counts as cancelling, and unlike the codes above the caller's weight
        // keeps its old value of 1.5.
        AForm.close();
    });
    EXPECT_FALSE(TInputForm::ExecuteGewicht(gewicht));
    EXPECT_DOUBLE_EQ(gewicht, 1.5);
    TInputForm::FreeInstance();
}

TEST(InputFormCodes, NumbersTooLongForTheirCodeAreRefused) {
    TInputForm form(nullptr);
    form.SetEingabeTyp(TvykEingabeTyp::etLzrNrWiegeNr);
    ASSERT_TRUE(ShowActive(form));
    struct Case {
        TvykcxCurrencyEdit* edit;
        double value;
        bool accepted;
    };
    // The cases sit at the digit limits of the codes: eleven digits where the reference has ten,
    // 10000 and -1 around the range 0 to 9999 of the running number, and eleven against ten digits
    // for the weighing number.
    const Case cases[] = {
        {form.edtLagerzugangsreferenz, 12345678901.0, false},
        {form.edtLfdNr, 10000, false},
        {form.edtLfdNr, -1, false},
        {form.edtWiegeNr, 99999999999.0, false},
        {form.edtWiegeNr, 9999999999.0, true},
    };
    for (const Case& c : cases) {
        // An accepted confirm hides the form and visibility is the measure below, so the form is
        // set up and shown anew for each case.
        form.SetEingabeTyp(TvykEingabeTyp::etLzrNrWiegeNr);
        form.show();
        c.edit->SetValue(c.value);
        form.Confirm();
        EXPECT_EQ(!form.isVisible(), c.accepted) << c.value;
        EXPECT_EQ(form.lblFehler->text().isEmpty(), c.accepted) << c.value;
    }
}

TEST(InputFormCodes, AWeightThatIsNoNumberIsRefusedWithAMessage) {
    TInputForm form(nullptr);
    form.SetEingabeTyp(TvykEingabeTyp::etGewicht);
    ASSERT_TRUE(ShowActive(form));
    // Text set directly bypasses SetValue, which takes a number and so could not put a word into
    // the field.
    form.edtGewicht->setText(QStringLiteral("zwölf"));
    form.Confirm();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.lblFehler->text(), QStringLiteral("Bitte eine Zahl eingeben (Gewicht)."));

    // The same form must recover from the refusal: a valid weight closes it and removes the
    // message.
    form.edtGewicht->SetValue(12.5);
    form.Confirm();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.lblFehler->text().isEmpty());
}

}  // namespace
