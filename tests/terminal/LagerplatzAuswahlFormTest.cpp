/*
 * Opens the modal place dialog through its static call and reads the answer from the return value.
 * A callback handed to WhenModalShows beforehand acts on the open dialog, because the call itself
 * comes back after the dialog has ended. One test goes through the answers 1, 2 and 0, the other
 * checks where the dialog appears.
 */
#include "TerminalTestSupport.h"

#include "controls/Button.h"
#include "terminal/InputForm.h"
#include "terminal/LagerplatzAuswahlForm.h"

#include <QTest>

#include <functional>
#include <vector>

namespace {

TEST(LagerplatzAuswahlForm, AnswersTheChosenPlaceAndZeroForEveryWayOfCancelling) {
    using F = TLagerplatzAuswahlForm;
    struct Case {
        const char* name;
        std::function<void(F&)> act;
        int result;
    };
    const std::vector<Case> cases{
        {"B-Platz", [](F& f) { f.btnBPlatz->click(); }, 1},
        {"C-Platz", [](F& f) { f.btnCPlatz->click(); }, 2},
        {"Abbrechen", [](F& f) { f.btnCancel->click(); }, 0},
        {"Esc", [](F& f) { QTest::keyClick(&f, Qt::Key_Escape); }, 0},
        {"closed by the window manager", [](F& f) { f.close(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set up before the call below, which blocks until c.act has ended the dialog. Holding c
        // by reference is fine, as both happen in the same pass.
        WhenModalShows<F>([&c](F& AForm) {
            EXPECT_EQ(AForm.windowTitle(), QStringLiteral("Lagerplatz Auswahl"));
            EXPECT_FALSE(AForm.windowFlags() & Qt::WindowCloseButtonHint);
            c.act(AForm);
        });
        EXPECT_EQ(F::LagerplatzAuswahl(), c.result);
    }
}

TEST(LagerplatzAuswahlForm, CentredOnTheMainWindowWhicheverWindowIsActive) {
    QWidget mainWindow;
    mainWindow.setGeometry(200, 120, 1000, 700);
    mainWindow.show();
    QWidget simulator;  // another window has the focus, as the scale simulator may
    // The centres lie far apart, near (700, 470) and (200, 40), so centring on the active window
    // would clearly miss the limit of 6.
    simulator.setGeometry(0, 0, 400, 80);
    simulator.show();
    simulator.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&simulator));
    TInputForm::SetMainWindow(&mainWindow);

    QRect dialog;
    WhenModalShows<TLagerplatzAuswahlForm>([&](TLagerplatzAuswahlForm& AForm) {
        dialog = AForm.frameGeometry();
        AForm.btnCancel->click();
    });
    EXPECT_EQ(TLagerplatzAuswahlForm::LagerplatzAuswahl(), 0);
    // mainWindow is local to this test, so the static pointer must not outlive it.
    TInputForm::SetMainWindow(nullptr);

    // Centred before it is shown: its frame, not known then, shifts it a little.
    EXPECT_LE((dialog.center() - mainWindow.frameGeometry().center()).manhattanLength(), 6)
        << "dialog " << dialog.x() << "," << dialog.y() << " " << dialog.width() << "x"
        << dialog.height() << " main " << mainWindow.frameGeometry().x() << ","
        << mainWindow.frameGeometry().y();
}

}  // namespace
