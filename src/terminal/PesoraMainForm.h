#pragma once

#include "controls/IndividualForm.h"
#include "core/StepRules.h"
#include "terminal/CustomView.h"

#include <QMainWindow>

#include <functional>
#include <optional>

class QGroupBox;
class QLabel;
class QStackedWidget;
class QStatusBar;
class TKalvioModul;
class TvykAction;
class TvykActionList;
class TvykcxButton;

// Makes the view of a tab page; the main window owns what it returns.
using TPesoraViewFactory =
    std::function<TCustomView*(TStepView AView, QWidget* AOwner, TKalvioModul* AWiegeModul,
                               TViewStepMethod AOnPreview, TViewStepMethod AOnNext)>;
// The terminal's views.
TPesoraViewFactory DefaultViewFactory();

class TvykQdsAsyncCore;
// The process-wide asynchronous-work hub; the program's start-up makes it and
// its shut-down frees it (first of all). None before and after.
extern TvykQdsAsyncCore* gQdsAsyncCore;

// The terminal's main window: the views on hidden tab pages, the step machine
// that switches between them (0 order list, 1 work on an order, 2 weighing),
// the connection state and view mode in the status bar, the BigBag line's
// online state, the kiosk switch and the way into the configuration.
class TPesoraMainForm : public TvykIndividualForm<QMainWindow> {
    Q_OBJECT

public:
    // The module is not owned and must outlive the window.
    explicit TPesoraMainForm(TKalvioModul& AWiegeModul,
                             const TPesoraViewFactory& AViewFactory = DefaultViewFactory());
    ~TPesoraMainForm() override;

    // Make and free gQdsAsyncCore.
    static void AsyncCoreCreate();
    static void AsyncCoreDestroy();

    // Shows a step; a step that no view shows re-shows the current one. A call
    // during a step change runs when that change has ended; a call while a
    // message waits is refused. False when nothing was shown.
    bool ShowStep(int AStep);
    void ShowNextStep() { ShowStep(FStep + 1); }
    void ShowPrevStep() { ShowStep(FStep - 1); }

    int Step() const { return FStep; }
    TCustomView* CurrentView() const { return FView; }
    TCustomView* View(TStepView AView) const;
    bool StepChanging() const { return m_stepChanging; }

    // The BigBag line's online state in status panel 0.
    void UpdateOnlineIndicator(QObject* ASender = nullptr);
    void DoBigBagChangeData(QObject* ASender);
    // Kiosk display (no border, whole screen) or a window of 1280 x 1024.
    void sbFooterClick();
    bool Kiosk() const;
    // Opens the configuration window, then closes the main window.
    void actConfigExecute();
    // Replaces the configuration window (tests); the program ends after it
    // whatever it returns.
    std::function<void()> OnConfigExecute;

    QLabel* OnlinePanel() const { return m_onlinePanel; }
    QLabel* StatusPanel() const { return m_statusPanel; }
    QLabel* ModusPanel() const { return m_modusPanel; }
    TvykAction* ConfigAction() const { return actConfig; }

signals:
    // The window has closed: the program's message loop ends.
    void FormClosed();

protected:
    void AfterShow() override;
    void closeEvent(QCloseEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void BuildWindow();
    void CreateViews(const TPesoraViewFactory& AViewFactory);
    QWidget* PageOf(TStepView AView) const;
    bool DoShowStep(int AStep);
    void WMStartUp();
    // The views that exist, in the order of the tab pages.
    QList<TCustomView*> Views() const;
    bool AnyMessageWaiting() const;

    TCustomView* FProduktionenView = nullptr;
    TCustomView* FPositionenView = nullptr;
    TCustomView* FWaageView = nullptr;
    TCustomView* FWaageBigBagView = nullptr;
    TCustomView* FKontrollView = nullptr;
    TCustomView* FView = nullptr;
    int FStep = 0;
    TKalvioModul* FWiegeModul = nullptr;

    QStatusBar* sbFooter = nullptr;
    QLabel* m_onlinePanel = nullptr;
    QLabel* m_statusPanel = nullptr;
    QLabel* m_modusPanel = nullptr;
    TvykcxButton* btnConfig = nullptr;
    QGroupBox* gbMain = nullptr;
    QStackedWidget* pcViews = nullptr;
    QWidget* tsProduktionen = nullptr;
    QWidget* tsPositionen = nullptr;
    QWidget* tsWaage = nullptr;
    QWidget* tsKontrolle = nullptr;
    TvykActionList* alMain = nullptr;
    TvykAction* actConfig = nullptr;

    bool m_stepChanging = false;
    std::optional<int> m_pendingStep;
    bool m_bigBagRegistered = false;
    bool m_startedUp = false;
};
