/*
 * Checks the behaviour shared by the terminal views: header, guarded loading, waiting messages and
 * the footer's two step actions. ShowMessagePanel blocks while events go on running, so each test
 * that needs a tap or an abort queues it with a timer before the call. ReentrantView uses the same
 * idea for loading and runs a handler in the middle of LoadInternal.
 */
#include "TerminalTestSupport.h"

#include "controls/ActionList.h"
#include "core/Config.h"
#include "terminal/CustomView.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

class CustomViewTest : public TerminalTest {};

// A view whose load runs a handler in the middle, as a timer during a wait would.
class ReentrantView : public TCustomView {
public:
    using TCustomView::TCustomView;
    std::function<void()> DuringLoad;

protected:
    // The handler runs after the base load but before LoadData has returned, so the view still
    // counts as loading. Without a handler this is a plain load.
    bool LoadInternal() override {
        const bool result = TCustomView::LoadInternal();
        if (DuringLoad) {
            DuringLoad();
        }
        return result;
    }
};

TEST_F(CustomViewTest, HeaderFollowsTheModeAndLoadIsNotReentered) {
    TKalvioModul& modul = MakeModul({{"Main", "Mode", "3"}});
    QWidget page;
    ReentrantView view(&page, &modul, {}, {});
    EXPECT_EQ(view.HeaderLabel()->text(), QString());
    EXPECT_EQ(view.HeaderLabel()->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));

    // Starts as true, so the false expected below can come only from the inner LoadData call
    // having run.
    bool innerResult = true;
    view.DuringLoad = [&] { innerResult = view.LoadData(); };
    EXPECT_TRUE(view.LoadData());
    EXPECT_FALSE(innerResult) << "a load during the same view's load returns false";
    EXPECT_FALSE(view.Loading());
    EXPECT_EQ(view.HeaderLabel()->palette().color(QPalette::Window), QColor(0x80, 0, 0));
    EXPECT_EQ(view.HeaderLabel()->text(),
              QStringLiteral("KALVIO - LAGER: BigBag-Wiegung - Produktion"));

    // The mode is set in the module's configuration, so a view built afterwards on the same module
    // takes the new header when it loads.
    modul.Config().SetViewModus(TViewModus::vmKontolle);
    ReentrantView kontrolle(&page, &modul, {}, {});
    kontrolle.LoadData();
    EXPECT_EQ(kontrolle.HeaderLabel()->text(), QStringLiteral("Produktionskontrolle"));
}

TEST_F(CustomViewTest, MessagePanelWaitsForTapOrTimeOut) {
    TKalvioModul& modul = MakeModul();  // messages close after 0 s
    QWidget page;
    page.resize(800, 600);
    TCustomView view(&page, &modul, {}, {});
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    QElapsedTimer timer;
    timer.start();
    view.ShowMessagePanel(QStringLiteral("kurz"), false);
    EXPECT_LT(timer.elapsed(), 1000) << "timeout 0 ends after the first step";
    EXPECT_FALSE(view.MessagePanel()->isVisible());

    // Two confirmed messages, each needs its own tap; the footer is locked meanwhile.
    QStringList seen;
    // The guard drops a tap that comes when no message is waiting. The text is noted before the
    // click, since the click ends the wait.
    std::function<void()> tapLater = [&] {
        QTimer::singleShot(60, &view, [&] {
            if (!view.MessageWaiting()) {
                return;
            }
            seen << view.MessageLabel()->text();
            EXPECT_TRUE(view.MessageConfirmLabel()->isVisible());
            QTest::mouseClick(view.MessageLabel(), Qt::LeftButton);
        });
    };
    tapLater();
    view.ShowMessagePanel(QStringLiteral("ACHTUNG! BIO!"), true);
    tapLater();
    view.ShowMessagePanel(QStringLiteral("ACHTUNG! HALAL!"), true);
    EXPECT_EQ(seen, QStringList({"ACHTUNG! BIO!", "ACHTUNG! HALAL!"}));
    EXPECT_FALSE(view.MessageWaiting());
    EXPECT_FALSE(TCustomView::AnyViewBusy());
}

TEST_F(CustomViewTest, AbortEndsAWaitAndLaterMessagesDoNotWait) {
    TKalvioModul& modul = MakeModul();
    QWidget page;
    TCustomView view(&page, &modul, {}, {});
    page.show();
    QTimer::singleShot(50, &view, [&] { view.AbortMessages(); });
    view.ShowMessagePanel(QStringLiteral("wartet"), true);
    EXPECT_FALSE(view.MessageWaiting());
    QElapsedTimer timer;
    timer.start();
    // The abort outlasts the message it ended: this one asks for a tap, nobody gives it, and the
    // call still returns at once.
    view.ShowMessagePanel(QStringLiteral("nach dem Schließen"), true);
    EXPECT_LT(timer.elapsed(), 500);
}

TEST_F(CustomViewTest, FooterRunsTheStepMethods) {
    TKalvioModul& modul = MakeModul();
    QWidget page;
    int back = 0;
    int next = 0;
    TCustomView view(
        &page, &modul, [&](QObject*) { ++back; }, [&](QObject*) { ++next; });
    view.PrevAction()->trigger();
    view.NextAction()->trigger();
    view.NextAction()->trigger();
    EXPECT_EQ(back, 1);
    EXPECT_EQ(next, 2);
    // The actions call the two functions given to the constructor and leave the view's own step at
    // its starting value.
    EXPECT_EQ(view.Step(), -1);
}

}  // namespace
