#pragma once

#include <QWidget>

#include <functional>

class QGridLayout;
class TAppServerDataList;
class QLabel;
class QFrame;
class TConfig;
class TKalvioModul;
class TvykAction;
class TvykActionList;
class TvykcxButton;

// How a message reads: a refusal or fault in red, a plain information in white.
enum class TMeldungsArt { maFehler, maInfo };

// The main window's step change that "Zurück" and "Weiter" of a view run.
using TViewStepMethod = std::function<void(QObject* ASender)>;

// Base of the views on the main window's tab pages: the frame with mode header,
// order line, position line, workspace and footer ("Zurück", "Weiter"), the hooks
// through which the main window activates, loads and leaves a view, a re-entry
// guard around loading, and the message panel through which a view shows every
// operator message.
class TCustomView : public QWidget {
    Q_OBJECT

public:
    // Without an owner the view stays a free window and keeps no step methods.
    // The module is not owned; it must outlive the view.
    TCustomView(QWidget* AOwner, TKalvioModul* AWiegeModul, TViewStepMethod AOnPreview,
                TViewStepMethod AOnNext);
    ~TCustomView() override;

    TKalvioModul* WiegeModul() const { return FWiegeModul; }

    // The step for which the main window shows this view; -1 after creation.
    int Step() const { return FStep; }
    void SetStep(int AStep) { FStep = AStep; }

    // False at once while a load runs; otherwise DoLoadData.
    bool LoadData();
    bool Loading() const { return FLoading; }

    virtual void DataSourceConnect() {}
    virtual void DataSourceDisconnect() {}
    virtual void ViewActivate() {}
    virtual void ViewDeactivate() {}

    // Shows the message in the panel over the workspace and waits, pumping
    // events, until it is tapped or, without AConfirm, until the configured
    // seconds have passed. Returns at once after AbortMessages.
    void ShowMessagePanel(const QString& AText, bool AConfirm,
                          TMeldungsArt AArt = TMeldungsArt::maFehler);
    bool MessageWaiting() const { return m_messageWaiting; }
    // Asks the operator a yes/no question; without a handler a message box
    // with "Ja" and "Nein" (tests put their own answer in).
    std::function<bool(const QString& AQuestion)> OnAskOperator;
    bool AskOperator(const QString& AQuestion);
    // The standing message was tapped; its wait ends at its next step.
    bool MessageAnswered() const { return m_messageWaiting && FResetMessage; }
    // The operator's text for a list that failed to load: what, and why.
    static QString LadeFehlerText(const QString& AWas, const TAppServerDataList& AListe);

    // Ends a standing message as a tap does, and lets no later message wait:
    // the main window calls it when it closes.
    void AbortMessages();
    // A tap on the message panel.
    void pnlMessageClick() { FResetMessage = true; }

    // Whether any view waits in its message panel or runs an operation that a
    // refresh must not interrupt.
    static bool AnyViewBusy() { return s_busyCount > 0; }

    // Frame parts, for the main window and tests.
    QLabel* HeaderLabel() const { return pnlHeader; }
    QLabel* KopfLabel() const { return pnlKopfHeader; }
    QLabel* PosLabel() const { return pnlPosHeader; }
    QLabel* MessageLabel() const { return lblMessage; }
    QLabel* MessageConfirmLabel() const { return lblMessageConfirm; }
    QWidget* MessagePanel() const { return pnlMessage; }
    TvykAction* NextAction() const { return actNext; }
    TvykAction* PrevAction() const { return actPrev; }

    // Marks an operation in which a refresh must not run (a step change, a
    // message wait, a handler that loads and shows messages).
    class TBusyScope {
    public:
        TBusyScope() { ++s_busyCount; }
        ~TBusyScope() { --s_busyCount; }
        TBusyScope(const TBusyScope&) = delete;
        TBusyScope& operator=(const TBusyScope&) = delete;
    };

protected:
    bool DoLoadData();
    // Refreshes the frame; true when the view has a weighing module. Derived
    // views call it first and add their own loading.
    virtual bool LoadInternal();
    // "Weiter" and "Zurück"; derived views replace them and call these last.
    virtual void actNextExecute();
    virtual void actPrevExecute();

    const TConfig* Config() const;
    // Runs when a message has closed and the footer can be used again.
    virtual void MessageClosed() {}
    // A press on the message panel or its labels is a tap.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

    QFrame* pnlKopf = nullptr;
    QFrame* pnlPos = nullptr;
    QWidget* pnlWorkspace = nullptr;
    QWidget* pnlFooter = nullptr;
    // Footer grid of seven columns (12, 16, 15, 15, 15, 15, 12 percent); derived
    // views put their buttons into the free columns 1 to 5.
    QWidget* gpFooterWidget = nullptr;
    QGridLayout* gpFooter = nullptr;
    TvykcxButton* btnPrevious = nullptr;
    TvykcxButton* btnNext = nullptr;
    TvykActionList* alMain = nullptr;
    TvykAction* actPrev = nullptr;
    TvykAction* actNext = nullptr;

    // Puts a footer button that cannot take the focus, bound to the action.
    TvykcxButton* AddFooterButton(TvykAction* AAction, int AColumn);
    // Two such buttons side by side in one column (the row up/down pairs).
    void AddFooterButtonPair(TvykAction* AFirst, TvykAction* ASecond, int AColumn);
    // Replaces the footer column widths (percent, one per column).
    void SetFooterColumns(const QList<int>& APercents);

private:
    void BuildFrame();
    // The largest message font (up to the design's) at which the text fits.
    void FitMessageFont();

    TViewStepMethod FOnPreview;
    int FStep = -1;
    bool FLoading = false;
    bool FResetMessage = false;
    TKalvioModul* FWiegeModul = nullptr;
    TViewStepMethod FOnNext;

    bool m_messageWaiting = false;
    bool m_messagesAborted = false;
    QLabel* pnlHeader = nullptr;
    QLabel* pnlKopfHeader = nullptr;
    QLabel* pnlPosHeader = nullptr;
    QWidget* pnlMessage = nullptr;
    QLabel* lblMessage = nullptr;
    QLabel* lblMessageConfirm = nullptr;

    static inline int s_busyCount = 0;
};
