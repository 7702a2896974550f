#include "TerminalTestSupport.h"

#include "controls/Button.h"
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
        WhenModalShows<F>([&c](F& AForm) {
            EXPECT_EQ(AForm.windowTitle(), QStringLiteral("Lagerplatz Auswahl"));
            EXPECT_FALSE(AForm.windowFlags() & Qt::WindowCloseButtonHint);
            c.act(AForm);
        });
        EXPECT_EQ(F::LagerplatzAuswahl(), c.result);
    }
}

}  // namespace
