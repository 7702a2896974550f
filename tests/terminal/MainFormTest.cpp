/*
 * Drives the main window with recording views in place of the real ones, so that the order of its
 * calls can be read as text. The form asks the fixture's factory for its views, and these write to
 * the fixture's m_log when they are activated, loaded, left, disconnected and freed. Tests clear
 * the log just before the action they examine. Because views log even from their destructor, a
 * form has to be gone before the fixture is. The other tests look at the panels, the window size,
 * a delayed close and a load that throws.
 */
#include "TerminalTestSupport.h"

#include "controls/ActionList.h"
#include "core/Config.h"
#include "core/StepRules.h"
#include "terminal/PesoraMainForm.h"

#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A view that records what the main window does with it.
class RecordingView : public TCustomView {
public:
    // ALog is kept as a reference and written to until the view is destroyed, so it must outlive
    // the view.
    RecordingView(TStepView AKind, QWidget* AOwner, TKalvioModul* AModul, TViewStepMethod APrev,
                  TViewStepMethod ANext, QStringList& ALog)
        : TCustomView(AOwner, AModul, std::move(APrev), std::move(ANext)),
          m_kind(AKind),
          m_log(ALog) {}
    ~RecordingView() override { m_log << Name() + " freed"; }

    // Logs the step as it stands at this moment: "Positionen activate 1" proves that the step was
    // set before the activation.
    void ViewActivate() override { m_log << Name() + " activate " + QString::number(Step()); }
    void ViewDeactivate() override { m_log << Name() + " deactivate"; }
    void DataSourceDisconnect() override { m_log << Name() + " disconnect"; }
    // Lets a test act in the middle of a step change, at the point where the form loads this view.
    // Empty means a plain load.
    std::function<void(RecordingView&)> DuringLoad;

protected:
    bool LoadInternal() override {
        m_log << Name() + " load";
        if (DuringLoad) {
            // Held in a local while it runs, so the callable stays alive even if it assigns
            // DuringLoad anew. If it throws, the base class load is skipped and the exception goes
            // on to the form.
            auto once = std::move(DuringLoad);
            once(*this);
        }
        return TCustomView::LoadInternal();
    }

private:
    QString Name() const {
        // Indexed by the numeric value of TStepView, so the order must match the enum, and a new
        // kind needs its name here.
        static const char* const names[] = {"none",  "Produktionen", "Positionen",
                                            "Waage", "WaageBigBag",  "Kontrolle"};
        return QString::fromLatin1(names[int(m_kind)]);
    }
    TStepView m_kind;
    QStringList& m_log;
};

class MainFormTest : public TerminalTest {
protected:
    TPesoraViewFactory Factory() {
        // Captures the fixture for its log; the form receives a plain pointer and the views are
        // freed along with it, as the closing test checks.
        return [this](TStepView AKind, QWidget* AOwner, TKalvioModul* AModul, TViewStepMethod APrev,
                      TViewStepMethod ANext) -> TCustomView* {
            return new RecordingView(AKind, AOwner, AModul, std::move(APrev), std::move(ANext),
                                     m_log);
        };
    }
    RecordingView& ViewOf(TPesoraMainForm& AForm, TStepView AKind) {
        // The cast holds for forms built with Factory(). The kind must exist in the configured
        // mode, since View() gives null otherwise, as for Waage in mode 3.
        return *static_cast<RecordingView*>(AForm.View(AKind));
    }
    bool LogIn(TKalvioModul& AModul) { return AModul.IsUserOk("demo", "demo"); }
    // The window shown after a log-in (its order list loads when it shows).
    void ShowLoggedIn(std::unique_ptr<TPesoraMainForm>& AForm) {
        // Hands the form back through the parameter because ASSERT macros need a void function.
        // Callers wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on with an empty
        // pointer after a failed set-up.
        TKalvioModul& modul = MakeModul();
        ASSERT_TRUE(LogIn(modul));
        AForm = std::make_unique<TPesoraMainForm>(modul, Factory());
        AForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(AForm.get()));
    }

    QStringList m_log;
};

TEST_F(MainFormTest, StepsShowTheViewsOfTheModeAndReportTheServer) {
    struct Case {
        const char* mode;
        int step;
        TStepView view;
        int shownStep;
    };
    // Steps out of range stay at the nearest end: in mode 0 step 3 remains at Waage with step 2,
    // in mode 2 step 2 remains at Kontrolle with step 1, and -1 becomes 0.
    const Case cases[] = {
        {"0", 1, TStepView::Positionen, 1},    {"0", 2, TStepView::Waage, 2},
        {"0", 3, TStepView::Waage, 2},         {"1", 1, TStepView::Positionen, 1},
        {"2", 1, TStepView::Kontrolle, 1},     {"2", 2, TStepView::Kontrolle, 1},
        {"0", -1, TStepView::Produktionen, 0},
    };
    for (const Case& c : cases) {
        TKalvioModul& modul = MakeModul({{"Main", "Mode", c.mode}});
        ASSERT_TRUE(LogIn(modul));
        {
            // The inner block destroys the form before m_modul is reset, because the form works on
            // a reference to the module.
            TPesoraMainForm form(modul, Factory());
            ASSERT_TRUE(form.ShowStep(0));
            EXPECT_EQ(form.StatusPanel()->text(), QStringLiteral("Status: OK"));
            EXPECT_EQ(form.ModusPanel()->text(),
                      QStringLiteral("Modus:") + modul.Config().ViewModusText());
            EXPECT_TRUE(form.ConfigAction()->isEnabled());
            // Walks up one step at a time as a user would: for step 3 it shows 1 and 2 first, for
            // step 1 or -1 it does nothing.
            for (int step = 1; step < c.step && step <= 2; ++step) {
                form.ShowStep(step);
            }
            form.ShowStep(c.step);
            EXPECT_EQ(form.CurrentView(), form.View(c.view)) << c.mode << " step " << c.step;
            EXPECT_EQ(form.Step(), c.shownStep) << c.mode << " step " << c.step;
            EXPECT_EQ(form.CurrentView()->Step(), c.shownStep);
            EXPECT_EQ(form.ConfigAction()->isEnabled(), c.shownStep < 1);
        }
        m_modul.reset();
    }
}

TEST_F(MainFormTest, NewViewIsLoadedBeforeTheOldOneIsLeft) {
    TKalvioModul& modul = MakeModul();
    ASSERT_TRUE(LogIn(modul));
    TPesoraMainForm form(modul, Factory());
    form.ShowStep(0);
    m_log.clear();
    form.ShowNextStep();
    // Loading comes before leaving, so the old view is still in place while the new one fetches
    // its data.
    EXPECT_EQ(m_log, QStringList({"Positionen activate 1", "Positionen load",
                                  "Produktionen deactivate", "Produktionen disconnect"}));

    // "Zurück" at step 0 reloads the list and shows step 0 afresh.
    form.ShowStep(0);
    // Compared as a difference, since showing step 0 before has already asked for the list.
    const int loads = RequestCount("GetPaKopfListe_Dormak");
    m_log.clear();
    form.ShowPrevStep();
    EXPECT_EQ(form.Step(), 0);
    EXPECT_EQ(RequestCount("GetPaKopfListe_Dormak"), loads + 1);
    // No deactivate or disconnect here: the view being shown is the one already there.
    EXPECT_EQ(m_log, QStringList({"Produktionen activate 0", "Produktionen load"}));
}

TEST_F(MainFormTest, StatusBarSaysWhenTheServerIsGone) {
    TKalvioModul& modul = MakeModulWithoutServer();
    TPesoraMainForm form(modul, Factory());
    form.ShowStep(0);
    EXPECT_EQ(form.StatusPanel()->text(), QStringLiteral("Status: Keine Verbindung zum Server!"));
    EXPECT_EQ(form.CurrentView(), form.View(TStepView::Produktionen));
    EXPECT_EQ(form.OnlinePanel()->text(), QStringLiteral("WaageBigBagOnline"));
    // The form is never shown in this test, so isVisible() would be false in any case;
    // isVisibleTo() tells whether the panel would appear with the form.
    EXPECT_FALSE(form.OnlinePanel()->isVisibleTo(&form)) << "no BigBag line: no red alarm";
}

TEST_F(MainFormTest, StepChangeAskedDuringAChangeRunsAfterIt) {
    TKalvioModul& modul = MakeModul();
    ASSERT_TRUE(LogIn(modul));
    TPesoraMainForm form(modul, Factory());
    form.ShowStep(0);
    // Runs inside ShowStep(1). The nested call returns false, yet its wish is kept and carried out
    // once the running change is complete.
    ViewOf(form, TStepView::Positionen).DuringLoad = [&](RecordingView&) {
        EXPECT_TRUE(form.StepChanging());
        EXPECT_FALSE(form.ShowStep(0)) << "no step change inside a step change";
    };
    m_log.clear();
    form.ShowStep(1);
    EXPECT_EQ(form.Step(), 0) << "the wish of the positions view ran afterwards";
    // The first four entries are the complete change to step 1; what follows belongs to the
    // postponed change back to 0 and is not compared.
    EXPECT_EQ(m_log.mid(0, 4), QStringList({"Positionen activate 1", "Positionen load",
                                            "Produktionen deactivate", "Produktionen disconnect"}));
    EXPECT_FALSE(form.StepChanging());
}

TEST_F(MainFormTest, ClosingWhileAMessageWaitsEndsCleanlyAndLeavesTheShownView) {
    TKalvioModul& modul = MakeModul();
    ASSERT_TRUE(LogIn(modul));
    auto form = std::make_unique<TPesoraMainForm>(modul, Factory());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The first view appears some time after the window does, so wait for it before taking the
    // pointer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->CurrentView() != nullptr; }));
    TCustomView* view = form->CurrentView();
    bool closedDuringWait = false;
    // Fires while ShowMessagePanel is still waiting below. close() returning false means that the
    // window refused for now; it disappears later, once the message has ended.
    QTimer::singleShot(50, form.get(), [&] { closedDuringWait = !form->close(); });
    view->ShowMessagePanel(QStringLiteral("ACHTUNG! BIO!"), true);
    EXPECT_TRUE(closedDuringWait) << "the close waits for the message to end";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }));
    m_log.clear();
    form.reset();
    EXPECT_EQ(m_log.mid(0, 2), QStringList({"Produktionen deactivate", "Produktionen disconnect"}));
    // Two entries for leaving the shown view plus one "freed" for each of the four views. The
    // order of freeing is left open.
    EXPECT_EQ(m_log.size(), 2 + 4) << "four views freed in B-weighing";
}

// The window display is 1280 x 1024 where the screen has room for it, and never
// larger than the screen: the status bar that switches back stays on it. (Run
// also on X servers of 1024 x 768 and 1440 x 1024.)
TEST_F(MainFormTest, StatusBarClickSwitchesBetweenKioskAndWindowOnTheScreen) {
    std::unique_ptr<TPesoraMainForm> shown;
    ASSERT_NO_FATAL_FAILURE(ShowLoggedIn(shown));
    TPesoraMainForm& form = *shown;
    EXPECT_FALSE(form.Kiosk());
    QTest::mouseClick(form.StatusPanel(), Qt::LeftButton);
    EXPECT_TRUE(form.Kiosk()) << "the first click removes the border";
    const QRect area = form.screen()->availableGeometry();
    // The window system applies a new geometry with a delay, hence the waiting. The frame may
    // exceed the area, so this asks for containment and not for equality.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.frameGeometry().contains(area); }))
        << form.frameGeometry().x() << "," << form.frameGeometry().y() << " "
        << form.frameGeometry().width() << "x" << form.frameGeometry().height() << " on "
        << area.width() << "x" << area.height();
    QTest::mouseClick(form.StatusPanel(), Qt::LeftButton);
    EXPECT_FALSE(form.Kiosk());
    // Takes the smaller value per dimension: an area of 1024 x 768 gives 1024 x 768, one of 1440 x
    // 1024 gives 1280 x 1024. The check below then passes if the form exceeds this in neither
    // direction.
    const QSize window = QSize(1280, 1024).boundedTo(area.size());
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.size().boundedTo(window) == form.size(); }));
    EXPECT_TRUE(area.contains(form.frameGeometry()))
        << form.frameGeometry().width() << "x" << form.frameGeometry().height() << " on "
        << area.width() << "x" << area.height();
    // The exact size is expected only with 50 pixels to spare for the frame, so from 1330 x 1074
    // on. An area of 1440 x 1024 is too low for that.
    if (area.width() >= 1280 + 50 && area.height() >= 1024 + 50) {
        EXPECT_EQ(form.size(), QSize(1280, 1024));
    }
    const QPoint statusBar = form.StatusPanel()->mapToGlobal(form.StatusPanel()->rect().center());
    EXPECT_TRUE(area.contains(statusBar)) << "the way back is on the screen";
}

TEST_F(MainFormTest, StatusBarShowsEveryModeWhole) {
    std::unique_ptr<TPesoraMainForm> shown;
    ASSERT_NO_FATAL_FAILURE(ShowLoggedIn(shown));
    TPesoraMainForm& form = *shown;
    QLabel& panel = *form.ModusPanel();
    for (int modus = 0; modus < kViewModusCount; ++modus) {
        const QString text = ModusStatusText(static_cast<TViewModus>(modus));
        // Measured with the panel's own font against the width left inside its margins. The form
        // has to be shown first, so that the layout has given the panel its final width.
        EXPECT_LE(panel.fontMetrics().horizontalAdvance(text), panel.contentsRect().width())
            << text.toStdString();
    }
}

TEST_F(MainFormTest, BigBagModeShowsTheLineStateFromTheStart) {
    TKalvioModul& modul = MakeModul({{"Main", "Mode", "3"}, {"BigBag", "TestOhneAnlage", "1"}});
    TPesoraMainForm form(modul, Factory());
    // Read straight after construction, with no log-in and no ShowStep, so the constructor itself
    // must have set the text.
    const QString state = form.OnlinePanel()->text();
    EXPECT_TRUE(state == QStringLiteral("online") || state == QStringLiteral("offline"))
        << state.toStdString();
    EXPECT_TRUE(form.OnlinePanel()->isVisibleTo(&form));
    // Tests the room for "offline" whichever state is showing, so a later change of state fits
    // too.
    EXPECT_GE(form.OnlinePanel()->contentsRect().width(),
              form.OnlinePanel()->fontMetrics().horizontalAdvance(QStringLiteral("offline")));
    EXPECT_NE(form.View(TStepView::WaageBigBag), nullptr);
    EXPECT_EQ(form.View(TStepView::Waage), nullptr);
}

TEST_F(MainFormTest, AFailingLoadStillEndsTheStepChange) {
    TKalvioModul& modul = MakeModul();
    ASSERT_TRUE(LogIn(modul));
    TPesoraMainForm form(modul, Factory());
    form.ShowStep(0);
    ViewOf(form, TStepView::Positionen).DuringLoad = [](RecordingView&) {
        throw std::runtime_error("Ladefehler");
    };
    m_log.clear();
    // The exception must reach the caller, and the form has to clear its changing state on the way
    // out. Otherwise the last ShowStep(0) would be refused like the nested one in the test above.
    EXPECT_THROW(form.ShowStep(1), std::runtime_error);
    EXPECT_FALSE(form.StepChanging());
    EXPECT_FALSE(TCustomView::AnyViewBusy());
    EXPECT_TRUE(m_log.contains("Produktionen deactivate"));
    // Leaves open which step the form ends on and checks that the action agrees with it.
    EXPECT_EQ(form.ConfigAction()->isEnabled(), form.Step() < 1);
    EXPECT_TRUE(form.ShowStep(0)) << "the next step change runs";
}

}  // namespace
