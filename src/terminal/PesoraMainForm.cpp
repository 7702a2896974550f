/*
 * Runs the terminal's main window: it builds the pages and the status bar, has a factory create
 * the views, and switches between them as steps of the work. Views ask for the next or previous
 * step through callbacks; ShowStep serialises these wishes and DoShowStep performs one change.
 * FView and FStep hold what is shown, while m_stepChanging and m_pendingStep keep changes from
 * nesting. Closing is put off while a change, a message or another operation is running. The
 * destructor undoes registrations before it deletes the views.
 */
#include "terminal/PesoraMainForm.h"

#include "appserver/QdsAsyncCore.h"
#include "bigbag/WaageBigBag.h"
#include "bigbag/windows/BigBagStatusForm.h"
#include "controls/ActionList.h"
#include "controls/Button.h"
#include "core/Config.h"
#include "core/KalvioModul.h"
#include "core/PaKopfListe.h"
#include "foundation/Trace.h"
#include "terminal/ActionBinding.h"
#include "terminal/ConfigForm.h"
#include "terminal/InputForm.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The pause between two attempts to close while something is still running.
constexpr int kCloseRetryMs = 50;

const TvykTraceChannel& Main() {
    return TvykTrace::Main();
}

// The colour shows because BuildWindow turns on autoFillBackground for the online panel. Changing
// a copy of the palette keeps its other colours.
void SetPanelColour(QLabel& APanel, const QColor& AColour) {
    QPalette palette = APanel.palette();
    palette.setColor(QPalette::Window, AColour);
    APanel.setPalette(palette);
}

}  // namespace

TPesoraMainForm::TPesoraMainForm(TKalvioModul& AWiegeModul,
                                 const TPesoraViewFactory& AViewFactory) {
    setObjectName(QStringLiteral("frmMain"));
    BuildWindow();
    // The crash reporter's filter (TCrashReporter::ReportWanted) is process-wide;
    // the terminal's application object applies it to every event handler.
    FWiegeModul = &AWiegeModul;
    // The module's data and registry are set up before CreateViews hands the module to the views.
    FWiegeModul->CreateData();
    SetvykRegistry(&FWiegeModul->vykRegistry());
    CreateViews(AViewFactory);
    if (TvykWaageBigBag* bigBag = FWiegeModul->WaageBigBag()) {
        if (FWiegeModul->Config().BigBagStatus) {
            TBigBagStatusForm::GetInstance(*bigBag, &FWiegeModul->vykRegistry())->show();
        }
        // Both registrations must be undone in the destructor, or the component would keep
        // callbacks into a deleted form; m_bigBagRegistered records that there is something to
        // undo.
        bigBag->RegisterOnChangeOnline(this, &TPesoraMainForm::UpdateOnlineIndicator);
        bigBag->RegisterOnChangeData(this, &TPesoraMainForm::DoBigBagChangeData);
        m_bigBagRegistered = true;
        // The panel was built red; this first call gives it the present state without waiting for
        // a change.
        UpdateOnlineIndicator();
    } else {
        // Without a BigBag line a red indicator would read as an alarm.
        m_onlinePanel->hide();
    }
    pcViews->setCurrentWidget(tsProduktionen);
    actConfig->setEnabled(ConfigAllowed(FStep));
    TInputForm::SetMainWindow(this);
}

TPesoraMainForm::~TPesoraMainForm() {
    // The status window goes first: it uses the BigBag component of the module.
    TBigBagStatusForm::FreeInstance();
    TInputForm::SetMainWindow(nullptr);
    if (m_bigBagRegistered) {
        if (TvykWaageBigBag* bigBag = FWiegeModul->WaageBigBag()) {
            bigBag->UnRegisterOnChangeData(this, &TPesoraMainForm::DoBigBagChangeData);
            bigBag->UnRegisterOnChangeOnline(this, &TPesoraMainForm::UpdateOnlineIndicator);
        }
    }
    // FView only points at one of the views deleted below, so it is cleared here and not deleted.
    if (FView != nullptr) {
        // Leaving the shown view removes what it registered with the module and
        // the BigBag component while both still exist.
        FView->ViewDeactivate();
        FView->DataSourceDisconnect();
        FView = nullptr;
    }
    for (TCustomView** view :
         {&FKontrollView, &FWaageBigBagView, &FWaageView, &FPositionenView, &FProduktionenView}) {
        // The member is cleared before the delete, so View() and Views() cannot return a view that
        // is being destroyed.
        TCustomView* doomed = *view;
        *view = nullptr;
        delete doomed;
    }
}

void TPesoraMainForm::BuildWindow() {
    setWindowTitle(QStringLiteral("Kalvio"));
    resize(1426, 965);
    QFont font(QStringLiteral("Tahoma"));
    setFont(font);

    gbMain = new QGroupBox(this);
    auto* mainLayout = new QVBoxLayout(gbMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    pcViews = new QStackedWidget(gbMain);
    mainLayout->addWidget(pcViews);
    // Four pages serve five views: the two weighing views share tsWaage, and CreateViews makes at
    // most one of them.
    for (QWidget** page : {&tsProduktionen, &tsPositionen, &tsWaage, &tsKontrolle}) {
        *page = new QWidget(pcViews);
        auto* fill = new QVBoxLayout(*page);
        fill->setContentsMargins(0, 0, 0, 0);
        pcViews->addWidget(*page);
    }
    setCentralWidget(gbMain);

    alMain = new TvykActionList(this);
    actConfig = new TvykAction(QStringLiteral("Konfiguration"), this);
    alMain->AddAction(actConfig);
    connect(actConfig, &QAction::triggered, this, [this] { actConfigExecute(); });

    sbFooter = new QStatusBar(this);
    sbFooter->setFixedHeight(32);
    sbFooter->setSizeGripEnabled(false);
    m_onlinePanel = new QLabel(QStringLiteral("WaageBigBagOnline"), sbFooter);
    // Wide enough for "offline"; shown only where there is a line to be online.
    m_onlinePanel->setFixedWidth(
        m_onlinePanel->fontMetrics().horizontalAdvance(QStringLiteral("offline")) + 16);
    m_onlinePanel->setAlignment(Qt::AlignCenter);
    m_onlinePanel->setAutoFillBackground(true);
    SetPanelColour(*m_onlinePanel, Qt::red);
    m_statusPanel = new QLabel(QStringLiteral("Status:"), sbFooter);
    m_modusPanel = new QLabel(QStringLiteral("Modus:"), sbFooter);
    // At least the designed 140 pixels, and wide enough for the longest mode.
    int modusWidth = 140;
    // The cast needs the modes to be numbered from 0 without gaps. With a margin of 0, a text of
    // 150 pixels gives 158 and widens the panel, while one of 100 gives 108 and leaves it at 140.
    for (int modus = 0; modus < kViewModusCount; ++modus) {
        modusWidth = std::max(modusWidth, m_modusPanel->fontMetrics().horizontalAdvance(
                                              ModusStatusText(static_cast<TViewModus>(modus))) +
                                              2 * m_modusPanel->margin() + 8);
    }
    m_modusPanel->setFixedWidth(modusWidth);
    m_modusPanel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    btnConfig = new TvykcxButton(sbFooter);
    btnConfig->setFixedWidth(
        std::max(75, btnConfig->fontMetrics().horizontalAdvance(actConfig->text()) + 24));
    // A tap on the button must not take the keyboard focus away from the view's input.
    btnConfig->setFocusPolicy(Qt::NoFocus);
    BindButtonToAction(*btnConfig, *actConfig);
    sbFooter->addWidget(m_onlinePanel);
    sbFooter->addWidget(m_statusPanel, 1);
    sbFooter->addPermanentWidget(m_modusPanel);
    sbFooter->addPermanentWidget(btnConfig);
    // The bar and its labels share one filter, so a click on any of them switches the window mode.
    // btnConfig is left out, as its click has to reach its own action.
    for (QWidget* clickable :
         {static_cast<QWidget*>(sbFooter), static_cast<QWidget*>(m_onlinePanel),
          static_cast<QWidget*>(m_statusPanel), static_cast<QWidget*>(m_modusPanel)}) {
        clickable->installEventFilter(this);
    }
    setStatusBar(sbFooter);
}

void TPesoraMainForm::CreateViews(const TPesoraViewFactory& AViewFactory) {
    const TViewStepMethod prev = [this](QObject*) { ShowPrevStep(); };
    const TViewStepMethod next = [this](QObject*) { ShowNextStep(); };
    auto make = [&](TStepView AView, QWidget* APage) {
        return AViewFactory(AView, APage, FWiegeModul, prev, next);
    };
    FProduktionenView = make(TStepView::Produktionen, tsProduktionen);
    FPositionenView = make(TStepView::Positionen, tsPositionen);
    // The mode is read once, here. In vmKontolle no weighing view is created, so View() returns
    // null for both weighing steps.
    switch (FWiegeModul->Config().ViewModus()) {
        case TViewModus::vmBWiegung:
        case TViewModus::vmCWiegung:
            FWaageView = make(TStepView::Waage, tsWaage);
            break;
        case TViewModus::vmBigBagWiegung:
            FWaageBigBagView = make(TStepView::WaageBigBag, tsWaage);
            break;
        case TViewModus::vmKontolle:
            break;
    }
    FKontrollView = make(TStepView::Kontrolle, tsKontrolle);
}

// Null means that this step has no view in the configured mode; DoShowStep then falls back to the
// current step.
TCustomView* TPesoraMainForm::View(TStepView AView) const {
    switch (AView) {
        case TStepView::Produktionen:
            return FProduktionenView;
        case TStepView::Positionen:
            return FPositionenView;
        case TStepView::Waage:
            return FWaageView;
        case TStepView::WaageBigBag:
            return FWaageBigBagView;
        case TStepView::Kontrolle:
            return FKontrollView;
        case TStepView::None:
            break;
    }
    return nullptr;
}

QWidget* TPesoraMainForm::PageOf(TStepView AView) const {
    switch (AView) {
        case TStepView::Produktionen:
            return tsProduktionen;
        case TStepView::Positionen:
            return tsPositionen;
        case TStepView::Waage:
        case TStepView::WaageBigBag:
            return tsWaage;
        case TStepView::Kontrolle:
            return tsKontrolle;
        case TStepView::None:
            break;
    }
    return nullptr;
}

// Null until AsyncCoreCreate and again after AsyncCoreDestroy, which together own the object.
TvykQdsAsyncCore* gQdsAsyncCore = nullptr;

void TPesoraMainForm::AsyncCoreCreate() {
    gQdsAsyncCore = new TvykQdsAsyncCore();
}

void TPesoraMainForm::AsyncCoreDestroy() {
    delete gQdsAsyncCore;
    // Clearing the pointer makes a second call harmless, since deleting null does nothing.
    gQdsAsyncCore = nullptr;
}

QList<TCustomView*> TPesoraMainForm::Views() const {
    QList<TCustomView*> views;
    for (TCustomView* view :
         {FProduktionenView, FPositionenView, FWaageView, FWaageBigBagView, FKontrollView}) {
        if (view != nullptr) {
            views << view;
        }
    }
    return views;
}

bool TPesoraMainForm::AnyMessageWaiting() const {
    const QList<TCustomView*> views = Views();
    return std::any_of(views.cbegin(), views.cend(),
                       [](const TCustomView* AView) { return AView->MessageWaiting(); });
}

// True means that a view was shown, which may be the current one again. False also covers a wish
// that was only queued. If the load of step 1 asks for step 2 and then for step 0, both calls
// return false and only step 0 follows.
bool TPesoraMainForm::ShowStep(int AStep) {
    if (m_stepChanging) {
        // A view asked during the change (from its load or a message wait):
        // the newest wish runs once this change has ended.
        Main().LogMessage(
            QStringLiteral("TfrmMain.ShowStep %1 nach dem laufenden Wechsel").arg(AStep));
        m_pendingStep = AStep;
        return false;
    }
    if (AnyMessageWaiting()) {
        Main().LogWarning(
            QStringLiteral("TfrmMain.ShowStep %1 abgewiesen: eine Meldung wartet").arg(AStep));
        return false;
    }
    bool result = DoShowStep(AStep);
    // A queued step can itself queue another, so this loops until no wish is left or a message
    // waits.
    while (m_pendingStep.has_value() && !AnyMessageWaiting()) {
        const int next = *m_pendingStep;
        // Cleared before the call, so that a wish made during this change is not wiped out
        // afterwards.
        m_pendingStep.reset();
        result = DoShowStep(next);
    }
    // A wish left over because a message waits is dropped; it must not run after some later,
    // unrelated change.
    m_pendingStep.reset();
    return result;
}

bool TPesoraMainForm::DoShowStep(int AStep) {
    TvykTraceScope trace(Main(), QStringLiteral("TfrmMain.ShowStep ") + QString::number(AStep));
    TCustomView::TBusyScope busy;
    m_stepChanging = true;
    // Remembered before FView is replaced, as the guard below compares the two.
    TCustomView* oldView = FView;
    gbMain->setEnabled(false);
    // Runs on every way out of the function. The old view is left only after the new one has been
    // activated and loaded, and not at all if the same view is shown again.
    const auto restore = qScopeGuard([this, oldView] {
        if (oldView != nullptr && oldView != FView) {
            oldView->ViewDeactivate();
            oldView->DataSourceDisconnect();
        }
        gbMain->setEnabled(true);
        actConfig->setEnabled(ConfigAllowed(FStep));
        m_stepChanging = false;
    });

    // A step that no view shows re-shows the current one (at most once more).
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool serverOk = FWiegeModul->AppServerConnectionTest();
        m_statusPanel->setText(ConnectionStatusText(serverOk));
        m_modusPanel->setText(ModusStatusText(FWiegeModul->Config().ViewModus()));

        const TStepChoice choice = ChooseStepView(AStep, FWiegeModul->Config().ViewModus());
        TCustomView* view = View(choice.View);
        if (view == nullptr) {
            Main().LogMessage(QStringLiteral("kein View für Schritt %1").arg(AStep));
            // With FStep 1 and a wish for a step without a view, the second pass shows step 1
            // again. If FStep has no view either, the loop ends and the result is false.
            AStep = FStep;
            continue;
        }
        // Stays true when no reload is wanted, so the message below appears only after a load that
        // failed.
        bool auftraegeGeladen = true;
        if (choice.ReloadOrderList && FWiegeModul->PaKopfListe() != nullptr) {
            auftraegeGeladen = FWiegeModul->PaKopfListe()->Load(FWiegeModul->Config().ViewModus());
        }
        // Set before activation and loading, so code called from there already finds the new view
        // as the current one.
        FView = view;
        view->SetStep(AStep);
        view->ViewActivate();
        view->LoadData();
        if (!auftraegeGeladen) {
            // An empty list is not the server's answer: it is said, after the change.
            if (serverOk) {
                m_statusPanel->setText(QStringLiteral("Status: Auftragsliste nicht geladen"));
            }
            // The zero timer fires from the event loop, once the guard has ended the change. The
            // text is built now and captured by value, and with the view as context the call is
            // dropped if the view is deleted first.
            QTimer::singleShot(
                0, view,
                [view, text = TCustomView::LadeFehlerText(QStringLiteral("Die Produktionsaufträge"),
                                                          *FWiegeModul->PaKopfListe())] {
                    view->ShowMessagePanel(text, true);
                });
        }
        // The page comes to the front only after loading. FStep follows last, so until then it
        // still names the previous step.
        pcViews->setCurrentWidget(PageOf(choice.View));
        FStep = AStep;
        return true;
    }
    return false;
}

// Starts the first step once only, however often the window is shown.
void TPesoraMainForm::AfterShow() {
    if (m_startedUp) {
        return;  // the kiosk switch shows the window again
    }
    m_startedUp = true;
    WMStartUp();
}

void TPesoraMainForm::WMStartUp() {
    if (!FWiegeModul->RunInIde()) {
        // Without a window manager (a kiosk session) nothing maximises the
        // window: it takes the screen itself.
        if (const QScreen* display = screen()) {
            // Set before the maximised state, so the window fills the screen even if that state
            // has no effect.
            setGeometry(display->availableGeometry());
        }
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    ShowStep(0);
}

void TPesoraMainForm::UpdateOnlineIndicator(QObject* /*ASender*/) {
    // Covers a call that comes before the status bar exists.
    if (sbFooter == nullptr) {
        return;
    }
    const TvykWaageBigBag* bigBag = FWiegeModul->WaageBigBag();
    const bool online = bigBag != nullptr && bigBag->Online();
    m_onlinePanel->setText(online ? QStringLiteral("online") : QStringLiteral("offline"));
    SetPanelColour(*m_onlinePanel, online ? Qt::green : Qt::red);
}

void TPesoraMainForm::DoBigBagChangeData(QObject* /*ASender*/) {}

// The frameless flag itself is the kiosk state; there is no second variable to keep in step.
bool TPesoraMainForm::Kiosk() const {
    return windowFlags().testFlag(Qt::FramelessWindowHint);
}

// Toggles between the kiosk window and a normal one. Changing the window flags hides a window in
// Qt, so both branches must call show() again.
void TPesoraMainForm::sbFooterClick() {
    const QScreen* display = screen();
    if (Kiosk()) {
        setWindowFlags((windowFlags() & ~Qt::FramelessWindowHint) | Qt::Window);
        setWindowState(Qt::WindowNoState);
        show();
        // 1280 x 1024, but never beyond the screen: the status bar that switches
        // back must stay within reach.
        if (display != nullptr) {
            const QRect area = display->availableGeometry();
            // Measured after show(), because the frame size is known only for a shown window. With
            // an available area of 1024 x 768 and a frame of 10 x 40, the size becomes 1014 x 728;
            // on 1920 x 1080 it stays 1280 x 1024.
            const QSize frame = frameGeometry().size() - geometry().size();
            const QSize size = QSize(1280, 1024).boundedTo(area.size() - frame);
            resize(size);
            const QRect placed = QRect(frameGeometry().topLeft(), size + frame);
            // The size already fits with its frame, so moving to the top left corner is enough to
            // bring the whole window into view.
            if (!area.contains(placed)) {
                move(area.topLeft());
            }
        } else {
            resize(1280, 1024);
        }
    } else {
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
        setWindowState(Qt::WindowMaximized);
        show();
        // Without a window manager nothing maximises the window: it takes the
        // screen itself.
        if (display != nullptr) {
            setGeometry(display->availableGeometry());
        }
    }
}

void TPesoraMainForm::actConfigExecute() {
    // Checked here as well, since a direct call does not pass through the disabled action.
    if (!ConfigAllowed(FStep)) {
        return;
    }
    {
        // The views do not refresh behind the configuration window.
        const TCustomView::TBusyScope paused;
        // A handler set in OnConfigExecute replaces the built-in configuration window.
        if (OnConfigExecute) {
            OnConfigExecute();
        } else {
            TfrmConfig::Execute(*FWiegeModul);
        }
    }
    close();  // the program always ends after the configuration window
}

bool TPesoraMainForm::eventFilter(QObject* AWatched, QEvent* AEvent) {
    // Reacts to the release of any mouse button and consumes it, so a click that started on a
    // label does not travel on to the bar and toggle twice.
    if (AEvent->type() == QEvent::MouseButtonRelease) {
        sbFooterClick();
        return true;
    }
    return TvykIndividualForm<QMainWindow>::eventFilter(AWatched, AEvent);
}

// Refuses to close while something runs and tries again by timer. If an operation needs another
// 120 ms, the attempts after about 50 and 100 ms are refused too and the one after 150 ms closes.
void TPesoraMainForm::closeEvent(QCloseEvent* AEvent) {
    if (AnyMessageWaiting() || m_stepChanging || TCustomView::AnyViewBusy()) {
        // A view waits in its message panel (or an operation runs inside one):
        // end the waits and close once the operation has returned.
        for (TCustomView* view : Views()) {
            view->AbortMessages();
        }
        AEvent->ignore();
        QTimer::singleShot(kCloseRetryMs, this, &QWidget::close);
        return;
    }
    TvykIndividualForm<QMainWindow>::closeEvent(AEvent);
    // The base class may still refuse, so FormClosed is sent only for a close that really takes
    // place.
    if (AEvent->isAccepted()) {
        emit FormClosed();
    }
}
