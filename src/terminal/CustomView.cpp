/*
 * Builds the frame that views share (header, order line, position line, workspace, message panel,
 * footer) and runs its loading and messages. The constructor creates the widgets once through
 * BuildFrame; LoadData later fills the labels through the virtual LoadInternal, and FLoading bars
 * a second load inside the first. The footer actions lead to the two step methods given at
 * creation. ShowMessagePanel puts the message in place of the workspace and waits while events are
 * pumped; a tap reaches that wait through eventFilter and FResetMessage. AbortMessages ends the
 * wait and bars later ones.
 */
#include "terminal/CustomView.h"

#include "core/AppServerDataList.h"

#include "controls/ActionList.h"
#include "controls/Button.h"
#include "core/Config.h"
#include "core/KalvioModul.h"
#include "core/PaKopfListe.h"
#include "core/PaPosListe.h"
#include "core/StepRules.h"
#include "foundation/EventWait.h"
#include "foundation/Trace.h"
#include "terminal/ActionBinding.h"
#include "terminal/OperatorQuestion.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QVBoxLayout>

// The verb is plural, so AWas has to be a plural subject: "Positionen" gives "Positionen konnten
// nicht geladen werden." with the list's last error on the next line.
QString TCustomView::LadeFehlerText(const QString& AWas, const TAppServerDataList& AListe) {
    return AWas + QStringLiteral(" konnten nicht geladen werden.\n") + AListe.LastErrorText();
}

namespace {

const TvykTraceChannel& Pesora() {
    return TvykTrace::Channel(QStringLiteral("Pesora"));
}

// A tap is noticed at the next step of the wait, so the panel can stand about 25 ms longer than
// the tap.
constexpr int kMessageStepMs = 25;
constexpr int kMessagePixels = 64;
constexpr int kMessageMinPixels = 20;

// Returns the label, not the fixed-height frame around it; BuildFrame reaches the frame through
// parentWidget() to put it into the layout. The colour goes into the palette's Window role, which
// shows because the label fills its own background.
QLabel* MakeLine(QWidget* AParent, int AFontPixels, const QColor& ABackground, int AHeight) {
    auto* frame = new QFrame(AParent);
    frame->setFixedHeight(AHeight);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(4, 0, 4, 0);
    auto* label = new QLabel(frame);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(AFontPixels);
    label->setFont(font);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, ABackground);
    label->setPalette(palette);
    layout->addWidget(label);
    return label;
}

// A centred label of the message panel in its colour on the panel's black.
QLabel* MakeMessageLabel(QWidget* AParent, const QString& AText, int AFontPixels,
                         const QColor& AColour) {
    auto* label = new QLabel(AText, AParent);
    label->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(AFontPixels);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AColour);
    label->setPalette(palette);
    return label;
}

// Changes one role in a copy of the palette, so the white header text set in BuildFrame survives
// each new header colour.
void SetBackground(QWidget* AWidget, const QColor& AColour) {
    QPalette palette = AWidget->palette();
    palette.setColor(QPalette::Window, AColour);
    AWidget->setPalette(palette);
}

}  // namespace

TCustomView::TCustomView(QWidget* AOwner, TKalvioModul* AWiegeModul, TViewStepMethod AOnPreview,
                         TViewStepMethod AOnNext)
    : QWidget(AOwner), FWiegeModul(AWiegeModul) {
    Pesora().EnterMethod(QStringLiteral("TfrmBaseView.Create"));
    BuildFrame();
    // Panel and workspace share the same stretch in the frame, so one of them has to be hidden
    // while the other is used.
    pnlMessage->hide();
    if (AOwner != nullptr) {
        // An owner that already has a layout keeps it and gets the view as a further item.
        if (AOwner->layout() == nullptr) {
            auto* fill = new QVBoxLayout(AOwner);
            fill->setContentsMargins(0, 0, 0, 0);
        }
        AOwner->layout()->addWidget(this);
        FOnPreview = std::move(AOnPreview);
        FOnNext = std::move(AOnNext);
        const TViewModus modus = Config() != nullptr ? Config()->ViewModus() : TViewModus{};
        SetBackground(pnlHeader, HeaderColour(modus, true));
        pnlHeader->setText(Config() != nullptr ? CreationHeaderText(modus) : QString());
    }
}

TCustomView::~TCustomView() = default;

void TCustomView::BuildFrame() {
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);

    pnlHeader = MakeLine(this, 27, HeaderColour(TViewModus::vmBWiegung, true), 42);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    QPalette white = pnlHeader->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    pnlHeader->setPalette(white);
    frame->addWidget(pnlHeader->parentWidget());

    pnlKopfHeader = MakeLine(this, 24, QColor(0xBC, 0xBF, 0x40), 53);
    pnlKopfHeader->setObjectName(QStringLiteral("pnlKopfHeader"));
    pnlKopf = qobject_cast<QFrame*>(pnlKopfHeader->parentWidget());
    frame->addWidget(pnlKopf);

    pnlPosHeader = MakeLine(this, 24, palette().color(QPalette::Base), 60);
    pnlPosHeader->setObjectName(QStringLiteral("pnlPosHeader"));
    // Kept beside the label so that LoadInternal can hide the line with its frame and leave no gap
    // of 60 pixels.
    pnlPos = qobject_cast<QFrame*>(pnlPosHeader->parentWidget());
    frame->addWidget(pnlPos);

    pnlWorkspace = new QWidget(this);
    pnlWorkspace->setObjectName(QStringLiteral("pnlWorkspace"));
    frame->addWidget(pnlWorkspace, 1);

    pnlMessage = new QFrame(this);
    pnlMessage->setObjectName(QStringLiteral("pnlMessage"));
    auto* messageLayout = new QVBoxLayout(pnlMessage);
    auto* pnlMessageSub = new QFrame(pnlMessage);
    pnlMessageSub->setAutoFillBackground(true);
    SetBackground(pnlMessageSub, Qt::black);
    messageLayout->addWidget(pnlMessageSub);
    auto* subLayout = new QVBoxLayout(pnlMessageSub);
    lblMessage = MakeMessageLabel(pnlMessageSub, QString(), kMessagePixels, Qt::red);
    lblMessage->setWordWrap(true);
    // A long message must not push the window beyond the screen: the label
    // takes the room there is, and its font shrinks until the text fits.
    lblMessage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    lblMessageConfirm =
        MakeMessageLabel(pnlMessageSub, QStringLiteral("BESTÄTIGUNG"), 27, Qt::green);
    subLayout->addWidget(lblMessage, 1);
    subLayout->addWidget(lblMessageConfirm);
    // A press can land on the panel, the black inner frame or either label, so all four report to
    // eventFilter. For lblMessage the filter also catches the Resize events.
    for (QObject* tapTarget :
         {static_cast<QObject*>(pnlMessage), static_cast<QObject*>(pnlMessageSub),
          static_cast<QObject*>(lblMessage), static_cast<QObject*>(lblMessageConfirm)}) {
        tapTarget->installEventFilter(this);
    }
    frame->addWidget(pnlMessage, 1);

    pnlFooter = new QWidget(this);
    pnlFooter->setFixedHeight(100);
    auto* footerLayout = new QVBoxLayout(pnlFooter);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    gpFooterWidget = new QWidget(pnlFooter);
    gpFooter = new QGridLayout(gpFooterWidget);
    gpFooter->setContentsMargins(2, 2, 2, 2);
    footerLayout->addWidget(gpFooterWidget);
    SetFooterColumns({12, 16, 15, 15, 15, 15, 12});
    frame->addWidget(pnlFooter);

    alMain = new TvykActionList(this);
    actPrev = new TvykAction(QStringLiteral("Zurück"), this);
    actNext = new TvykAction(QStringLiteral("Weiter"), this);
    alMain->AddAction(actPrev);
    alMain->AddAction(actNext);
    // The lambda calls the virtual method when the action fires, so a derived view's override runs
    // although the connection is made in the base constructor.
    connect(actPrev, &QAction::triggered, this, [this] { actPrevExecute(); });
    connect(actNext, &QAction::triggered, this, [this] { actNextExecute(); });
    btnPrevious = AddFooterButton(actPrev, 0);
    btnNext = AddFooterButton(actNext, 6);
}

// Tries 64, 60, 56 and so on down to 24 and stops at the first size at which the wrapped text
// fits. The last size, 20, is taken without measuring. Each search starts at 64 again, so a short
// message after a long one gets its large font back.
void TCustomView::FitMessageFont() {
    const QRect room = lblMessage->contentsRect();
    if (room.isEmpty()) {
        return;
    }
    QFont font = lblMessage->font();
    int pixels = kMessagePixels;
    for (; pixels > kMessageMinPixels; pixels -= 4) {
        font.setPixelSize(pixels);
        // The rectangle limits the width for wrapping and leaves the height open. The width is
        // still compared, because a single word longer than the line cannot be wrapped between
        // words.
        const QRect needed = QFontMetrics(font).boundingRect(
            QRect(0, 0, room.width(), 0), Qt::AlignCenter | Qt::TextWordWrap, lblMessage->text());
        if (needed.height() <= room.height() && needed.width() <= room.width()) {
            break;
        }
    }
    font.setPixelSize(pixels);
    lblMessage->setFont(font);
}

bool TCustomView::eventFilter(QObject* AWatched, QEvent* AEvent) {
    // A new label size means new room for the text. Returning false lets the label handle the
    // event as well.
    if (AWatched == lblMessage && AEvent->type() == QEvent::Resize) {
        FitMessageFont();
        return false;
    }
    // The press is consumed, so it does not travel on to the parent, which has the same filter.
    if (AEvent->type() == QEvent::MouseButtonPress) {
        pnlMessageClick();
        return true;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

TvykcxButton* TCustomView::AddFooterButton(TvykAction* AAction, int AColumn) {
    auto* button = new TvykcxButton(gpFooterWidget);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    BindButtonToAction(*button, *AAction);
    gpFooter->addWidget(button, 0, AColumn);
    return button;
}

void TCustomView::AddFooterButtonPair(TvykAction* AFirst, TvykAction* ASecond, int AColumn) {
    auto* cell = new QWidget(gpFooterWidget);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    for (TvykAction* rowAction : {AFirst, ASecond}) {
        auto* button = new TvykcxButton(cell);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setIconSize(QSize(32, 32));
        BindButtonToAction(*button, *rowAction);
        row->addWidget(button);
    }
    gpFooter->addWidget(cell, 0, AColumn);
}

// The values work as relative stretch factors. Old factors are set to 0 first: with a list of five
// values, columns 5 and 6 would otherwise keep their former share.
void TCustomView::SetFooterColumns(const QList<int>& APercents) {
    for (int column = 0; column < gpFooter->columnCount(); ++column) {
        gpFooter->setColumnStretch(column, 0);
    }
    for (int column = 0; column < APercents.size(); ++column) {
        gpFooter->setColumnStretch(column, APercents.at(column));
    }
}

// Null without a module, so callers test the result before they use it.
const TConfig* TCustomView::Config() const {
    return FWiegeModul != nullptr ? &FWiegeModul->Config() : nullptr;
}

bool TCustomView::LoadData() {
    if (FLoading) {
        return false;
    }
    return DoLoadData();
}

// Skips the check in LoadData. The rollback restores the former value on every way out, so a
// nested call leaves FLoading true for the outer load.
bool TCustomView::DoLoadData() {
    const QScopedValueRollback<bool> loading(FLoading, true);
    return LoadInternal();
}

// A missing list leaves its TFrameOrder at the defaults. FrameTexts runs even without a module, so
// the position line is shown or hidden according to FStep in that case too.
bool TCustomView::LoadInternal() {
    TFrameOrder kopf;
    TFrameOrder pos;
    if (FWiegeModul != nullptr) {
        if (const TvykPaKopfListe* kopfListe = FWiegeModul->PaKopfListe()) {
            kopf = {kopfListe->PakIdNr(), kopfListe->ArtikelNr(), kopfListe->ArtikelBez()};
        }
        if (const TvykPaPosListe* posListe = FWiegeModul->PaPosListe()) {
            pos = {posListe->PakIdNr(), posListe->ArtikelNr(), posListe->ArtikelBez()};
        }
    }
    const TFrameTexts texts = FrameTexts(FStep, kopf, pos);
    pnlPos->setVisible(texts.PosVisible);
    if (FWiegeModul == nullptr) {
        SetBackground(pnlHeader, HeaderColour(TViewModus::vmBWiegung, true));
        return false;
    }
    const TViewModus modus = FWiegeModul->Config().ViewModus();
    SetBackground(pnlHeader, HeaderColour(modus));
    // Without a value the header keeps the text it has.
    if (const std::optional<QString> header = LoadHeaderText(modus)) {
        pnlHeader->setText(*header);
    }
    pnlKopfHeader->setText(texts.Kopf);
    pnlPosHeader->setText(texts.Pos);
    return true;
}

// Passes the view itself as the sender. A view created without an owner has no step method, and
// the action then does nothing but trace.
void TCustomView::actNextExecute() {
    TvykTraceScope trace(Pesora(), QStringLiteral("TfrmBaseView.actNextExecute"));
    if (FOnNext) {
        FOnNext(this);
    }
}

void TCustomView::actPrevExecute() {
    TvykTraceScope trace(Pesora(), QStringLiteral("TfrmBaseView.actPrevExecute"));
    if (FOnPreview) {
        FOnPreview(this);
    }
}

// Blocks its caller while other events are still handled. The busy scope therefore holds off
// refreshes until the method returns, and the disabled footer stops a step change under the
// message.
void TCustomView::ShowMessagePanel(const QString& AText, bool AConfirm, TMeldungsArt AArt) {
    Pesora().LogValue(QStringLiteral("ShowMessagePanel"), AText);
    if (m_messagesAborted) {
        return;  // the window closes: nobody is there to tap
    }
    TBusyScope busy;
    lblMessage->setText(AText);
    QPalette palette = lblMessage->palette();
    palette.setColor(QPalette::WindowText, AArt == TMeldungsArt::maInfo ? Qt::white : Qt::red);
    lblMessage->setPalette(palette);
    // If the label still has its size from the last message, no Resize event comes, so the new
    // text is fitted here.
    FitMessageFont();
    lblMessageConfirm->setVisible(AConfirm);
    pnlWorkspace->hide();
    pnlMessage->show();
    gpFooterWidget->setEnabled(false);
    m_messageWaiting = true;

    // Widened to 64 bits before the multiplication; 8 configured seconds give 8000 ms. Without a
    // module the message stands for 5 seconds. With AConfirm the wait gets -1 instead, and no time
    // limit ends it.
    const qint64 timeoutMs =
        Config() != nullptr ? qint64(Config()->MessageHideTimeout) * 1000 : 5000;
    // Returns also when the application quits: the message then ends unanswered.
    vykWaitPumping([this] { return FResetMessage || m_messagesAborted; }, AConfirm ? -1 : timeoutMs,
                   kMessageStepMs);

    m_messageWaiting = false;
    // Never both at once: for that moment the window would have to hold both,
    // and it would grow beyond the screen.
    pnlMessage->hide();
    pnlWorkspace->show();
    gpFooterWidget->setEnabled(true);
    // A flag left set would close the next message as soon as it opened.
    FResetMessage = false;
    // Comes last, when panel, footer and flags are back at rest, so an override can show a further
    // message.
    MessageClosed();
}

// While the window closes, the question counts as answered with "Nein", so callers must read false
// as "do not go ahead". The busy scope lasts until the answer is there.
bool TCustomView::AskOperator(const QString& AQuestion) {
    Pesora().LogValue(QStringLiteral("AskOperator"), AQuestion);
    if (m_messagesAborted) {
        return false;  // the window closes: nobody is there to answer
    }
    TBusyScope busy;
    const bool ja = OnAskOperator ? OnAskOperator(AQuestion)
                                  : vykAskOperator(this, QStringLiteral("Frage"), AQuestion);
    Pesora().LogValue(QStringLiteral("AskOperator answer"),
                      ja ? QStringLiteral("Ja") : QStringLiteral("Nein"));
    return ja;
}

// m_messagesAborted stays set for the rest of the view's life and turns later messages and
// questions away. FResetMessage is cleared when the standing message closes; until then it makes
// MessageAnswered true, as a tap does.
void TCustomView::AbortMessages() {
    m_messagesAborted = true;
    FResetMessage = true;
}
