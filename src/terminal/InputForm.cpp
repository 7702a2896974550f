/*
 * Asks the operator for a log-in, a weight or the numbers of a barcode in one modal dialog that is
 * built once and reused. An Execute function fetches the shared instance, lets SetEingabeTyp reset
 * the fields and choose page and keyboard, and blocks in RunModal. Enter queues Confirm, which
 * calls done; there LoginAccepted or NumbersFit can refuse, and the dialog stays open with the
 * reason in lblFehler. After acceptance the caller's value is read from the fields, with
 * InputCodes forming the barcodes. Fields and their enabled states outlive a run, so each change
 * has to be undone before the next.
 */
#include "terminal/InputForm.h"

#include "controls/CurrencyEdit.h"
#include "controls/TextEdit.h"
#include "core/InputCodes.h"
#include "core/KalvioModul.h"
#include "foundation/Trace.h"
#include "platform/touchkeyboard/TouchKeyboard.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

// Has to be released through FreeInstance while the QApplication still exists, because a widget
// must not outlive it.
std::unique_ptr<TInputForm> TInputForm::s_instance;
// The QPointer turns null by itself when the window is destroyed, and CentreOnMainWindow then uses
// the screen.
QPointer<QWidget> TInputForm::s_mainWindow;

namespace {

constexpr int kUserWidth = 850;
constexpr int kNumPadWidth = 540;
constexpr int kCaptionWidth = 170;
constexpr int kCodeCaptionWidth = 60;  // room for a barcode prefix such as "(10)"
const char* const kWholeNumberFormat = ",0.;- ,0.";

void SetFieldFont(QWidget& AEdit) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(32);
    AEdit.setFont(font);
}

// The caption is 8 pixels narrower than the room kept for it: 170 gives 162, and the narrow 60
// gives 52.
void SetCaption(TvykCustomEdit& AEdit, const QString& ACaption, int ARoom = kCaptionWidth) {
    TvykVorEditLabel& caption = AEdit.vykProperties().VorLabel();
    caption.SetText(ACaption);
    caption.SetWidth(ARoom - 8);
    caption.SetVisible(true);
}

// A number field never hides digits: it is at least as wide as its largest value.
void FitWidest(QWidget& AEdit, const QString& AWidest) {
    // Measured in the edit's present font, so SetFieldFont has to run first, as it does in
    // NumberField.
    AEdit.setMinimumWidth(AEdit.fontMetrics().horizontalAdvance(AWidest) + 24);
}

// A page whose fields sit right of a column kept free for their captions.
QGridLayout* FieldGrid(QWidget* APage) {
    auto* grid = new QGridLayout(APage);
    grid->setColumnMinimumWidth(0, kCaptionWidth);
    grid->setColumnStretch(1, 1);
    return grid;
}

TvykcxCurrencyEdit* NumberField(QWidget* APage, const QString& ACaption, const char* AFormat,
                                int ACaptionRoom = kCaptionWidth) {
    auto* edit = new TvykcxCurrencyEdit(APage);
    edit->SetDisplayFormat(QString::fromLatin1(AFormat));
    SetFieldFont(*edit);
    SetCaption(*edit, ACaption, ACaptionRoom);
    return edit;
}

}  // namespace

TInputForm::TInputForm(TKalvioModul* AWiegeModul) : FWiegeModul(AWiegeModul) {
    setObjectName(QStringLiteral("InputForm"));
    setWindowTitle(QStringLiteral("Eingabe"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // The check captures the bare module pointer, so the module must live as long as the form uses
    // it. Without a module LoginCheck is not set here, and LoginAccepted refuses as long as it is
    // empty.
    if (FWiegeModul != nullptr) {
        LoginCheck = [modul = FWiegeModul](const QString& AUser, const QString& APassword) {
            return modul->IsUserOk(AUser, APassword);
        };
    }

    auto* layout = new QVBoxLayout(this);
    pcEingaben = new QStackedWidget(this);
    pcEingaben->setFixedHeight(139);
    layout->addWidget(pcEingaben);
    lblFehler = new QLabel(this);
    QPalette red = lblFehler->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblFehler->setPalette(red);
    lblFehler->setWordWrap(true);
    layout->addWidget(lblFehler);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    // Tapped, never the target of Enter: Enter confirms.
    btnAbbrechen->setAutoDefault(false);
    btnAbbrechen->setFocusPolicy(Qt::NoFocus);
    btnAbbrechen->setMinimumSize(160, 48);
    QFont buttonFont(QStringLiteral("Tahoma"));
    buttonFont.setPixelSize(20);
    btnAbbrechen->setFont(buttonFont);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(btnAbbrechen);
    layout->addLayout(buttons);
    TouchKeyboard1 = new TvykTouchKeyboard(this);
    layout->addWidget(TouchKeyboard1, 1);

    BuildUserPage();
    BuildReferencePage();
    BuildWeightPage();
    // Connects edits that BuildReferencePage creates, so it has to follow the pages.
    LinkFields();
    // Off by default. ExecuteLzrIdLpIdNr switches the field on for its own run, and NumbersFit
    // skips it while it is off.
    edtLpIdNr->setEnabled(false);
    resize(kUserWidth, 447);
}

TInputForm::~TInputForm() {
    TvykTrace::Main().LogMessage(QStringLiteral("TInputForm.FormDestroy"));
}

void TInputForm::BuildUserPage() {
    tsUser = new QWidget(pcEingaben);
    QGridLayout* grid = FieldGrid(tsUser);
    edtUser = new TvykcxTextEdit(tsUser);
    SetFieldFont(*edtUser);
    SetCaption(*edtUser, QStringLiteral("Benutzer"));
    // textEdited reports typing but not setText, so the correction does not trigger itself.
    // setText moves the cursor to the end, hence the restored position: a "b" typed into "AC"
    // after the A gives "ABC" with the cursor still behind the B.
    connect(edtUser, &QLineEdit::textEdited, edtUser, [this](const QString& AText) {
        const QString upper = AText.toUpper();
        if (upper != AText) {
            const int cursor = edtUser->cursorPosition();
            edtUser->setText(upper);
            edtUser->setCursorPosition(cursor);
        }
    });
    edtPassword = new TvykcxTextEdit(tsUser);
    SetFieldFont(*edtPassword);
    SetCaption(*edtPassword, QStringLiteral("Passwort"));
    edtPassword->setEchoMode(QLineEdit::Password);
    QAction* reveal = edtPassword->addAction(
        style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    reveal->setToolTip(QStringLiteral("Passwort anzeigen"));
    // Each tap flips the mode, so a second tap hides the password again.
    connect(reveal, &QAction::triggered, edtPassword, [this] {
        edtPassword->setEchoMode(edtPassword->echoMode() == QLineEdit::Password
                                     ? QLineEdit::Normal
                                     : QLineEdit::Password);
    });
    grid->addWidget(edtUser, 0, 1);
    grid->addWidget(edtPassword, 1, 1);
    pcEingaben->addWidget(tsUser);

    // Enter in the user field only moves on to the password (Enter as Tab); a
    // log-in is sent from the password field.
    ConfirmOnEnter(*edtPassword);
}

void TInputForm::BuildReferencePage() {
    tsLagerzugangsreferenz = new QWidget(pcEingaben);
    // Two fields a row, each after the room for its prefix caption.
    auto* grid = new QGridLayout(tsLagerzugangsreferenz);
    grid->setColumnMinimumWidth(0, kCodeCaptionWidth);
    grid->setColumnMinimumWidth(2, kCodeCaptionWidth);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);
    auto field = [this](const char* ACaption) {
        return NumberField(tsLagerzugangsreferenz, QString::fromLatin1(ACaption),
                           kWholeNumberFormat, kCodeCaptionWidth);
    };
    edtLagerzugangsreferenz = field("(10)");
    edtLfdNr = field("(91)");
    edtWiegeNr = field("(99)");
    edtLpIdNr = field("(95)");
    // The samples have 10, 4, 10 and 8 digits plus separators. If a digit limit in InputCodes
    // grows, its sample has to grow too, or long numbers are cut off.
    FitWidest(*edtLagerzugangsreferenz, QStringLiteral("9.999.999.999"));
    FitWidest(*edtLfdNr, QStringLiteral("9.999"));
    FitWidest(*edtWiegeNr, QStringLiteral("9.999.999.999"));
    FitWidest(*edtLpIdNr, QStringLiteral("99.999.999"));
    grid->addWidget(edtLagerzugangsreferenz, 0, 1);
    grid->addWidget(edtLfdNr, 0, 3);
    grid->addWidget(edtWiegeNr, 1, 1);
    grid->addWidget(edtLpIdNr, 1, 3);
    pcEingaben->addWidget(tsLagerzugangsreferenz);
    // The reference field is left out: a second number belongs to it, so Enter there must not
    // confirm yet.
    for (TvykCustomEdit* edit :
         {static_cast<TvykCustomEdit*>(edtLfdNr), static_cast<TvykCustomEdit*>(edtWiegeNr),
          static_cast<TvykCustomEdit*>(edtLpIdNr)}) {
        ConfirmOnEnter(*edit);
    }
}

void TInputForm::BuildWeightPage() {
    tsGewicht = new QWidget(pcEingaben);
    QGridLayout* grid = FieldGrid(tsGewicht);
    // Three decimals show the weight down to the gram.
    edtGewicht = NumberField(tsGewicht, QStringLiteral("Gewicht in kg"), ",0.000;- ,0.000");
    grid->addWidget(edtGewicht, 0, 1);
    pcEingaben->addWidget(tsGewicht);
    ConfirmOnEnter(*edtGewicht);
}

void TInputForm::ConfirmOnEnter(TvykCustomEdit& AEdit) {
    // Enter reaches the key-press handler as the null character (the edit keeps
    // it out of the text); Esc arrives as itself and never confirms.
    AEdit.OnKeyPress = [this](QChar& AKey) {
        if (AKey.isNull() || AKey == QLatin1Char('\r')) {
            // Queued, so that the edit finishes its own key handling before Confirm checks the
            // fields and perhaps closes the dialog.
            QMetaObject::invokeMethod(this, &TInputForm::Confirm, Qt::QueuedConnection);
        }
    };
}

void TInputForm::LinkFields() {
    // Either a reference (with running number) or a weighing number.
    connect(edtLagerzugangsreferenz, &QLineEdit::textChanged, this, [this] {
        if (m_linking || edtLagerzugangsreferenz->text().isEmpty()) {
            return;
        }
        m_linking = true;
        edtWiegeNr->SetValue(std::nullopt);
        m_linking = false;
    });
    connect(edtWiegeNr, &QLineEdit::textChanged, this, [this] {
        if (m_linking || edtWiegeNr->text().isEmpty()) {
            return;
        }
        m_linking = true;
        // The running number goes with the reference, so a weighing number empties both.
        edtLagerzugangsreferenz->SetValue(std::nullopt);
        edtLfdNr->SetValue(std::nullopt);
        m_linking = false;
    });
}

// Runs before every RunModal. A preset value has to be set after it, as ExecuteGewicht does,
// because PrepareInput overwrites the fields.
void TInputForm::SetEingabeTyp(TvykEingabeTyp AEingabeTyp) {
    FEingabeTyp = AEingabeTyp;
    PrepareInput();
}

void TInputForm::PrepareInput() {
    // The fields are set by code here; without the flag their textChanged handlers would empty
    // partner fields in between.
    m_linking = true;
    edtUser->clear();
    edtLagerzugangsreferenz->SetValue(0.0);
    edtWiegeNr->SetValue(std::nullopt);  // a new reference empties the weighing number
    edtLfdNr->SetValue(0.0);
    edtGewicht->SetValue(0.0);
    edtLpIdNr->SetValue(0.0);
    m_linking = false;
    lblFehler->clear();
    switch (FEingabeTyp) {
        case TvykEingabeTyp::etUser:
            pcEingaben->setCurrentWidget(tsUser);
            TouchKeyboard1->SetLayoutName(QString::fromLatin1(TvykTouchKeyboard::kStandard));
            break;
        case TvykEingabeTyp::etGewicht:
            pcEingaben->setCurrentWidget(tsGewicht);
            TouchKeyboard1->SetLayoutName(QString::fromLatin1(TvykTouchKeyboard::kNumPad));
            break;
        case TvykEingabeTyp::etLzrNr:
        case TvykEingabeTyp::etLzrNrWiegeNr:
            pcEingaben->setCurrentWidget(tsLagerzugangsreferenz);
            TouchKeyboard1->SetLayoutName(QString::fromLatin1(TvykTouchKeyboard::kNumPad));
            break;
    }
    // Set anew on each run, unlike the enabled states of edtLfdNr and edtLpIdNr, which stay as the
    // last run left them.
    edtWiegeNr->setEnabled(FEingabeTyp == TvykEingabeTyp::etLzrNrWiegeNr);
    // Only the page shown sets the dialog's least size: the weight page is not
    // as wide as the reference page needs to be.
    for (int index = 0; index < pcEingaben->count(); ++index) {
        QWidget* page = pcEingaben->widget(index);
        page->setSizePolicy(
            page == pcEingaben->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored,
            QSizePolicy::Preferred);
    }
    // The layouts may still hold the least size of the former page. They are refreshed before the
    // resize, so that the change from the 850 wide log-in to the 540 wide number pages is not held
    // back by it.
    pcEingaben->layout()->invalidate();
    pcEingaben->updateGeometry();
    layout()->activate();
    resize(FEingabeTyp == TvykEingabeTyp::etUser ? kUserWidth : kNumPadWidth, height());
}

void TInputForm::AfterShow() {
    // Once shown, the frame is known: centre again with it.
    CentreOnMainWindow(*this);
    WMSetInputFocus();
}

void TInputForm::WMSetInputFocus() {
    switch (FEingabeTyp) {
        case TvykEingabeTyp::etUser:
            // LoginAccepted empties the password after a success; this also removes one left
            // behind by a cancelled log-in.
            edtPassword->clear();
            if (edtUser->isEnabled()) {
                edtUser->setFocus();
            }
            break;
        case TvykEingabeTyp::etGewicht:
            if (edtGewicht->isEnabled()) {
                edtGewicht->setFocus();
            }
            break;
        case TvykEingabeTyp::etLzrNr:
        case TvykEingabeTyp::etLzrNrWiegeNr:
            if (edtLagerzugangsreferenz->isEnabled()) {
                edtLagerzugangsreferenz->setFocus();
                // PrepareInput has put a 0 here. Selected, it is replaced by the first digit
                // typed.
                edtLagerzugangsreferenz->selectAll();
            }
            break;
    }
}

// The call was queued, so the dialog may have closed in the meantime, for example after Enter was
// pressed twice. The second call then finds it hidden and does nothing.
void TInputForm::Confirm() {
    if (isVisible()) {
        done(QDialog::Accepted);
    }
}

// QDialog's accept and reject both end here, so no confirmation gets round the checks, while
// cancelling skips them. Returning without QDialog::done keeps the dialog open and exec() in
// RunModal running.
void TInputForm::done(int AResult) {
    if (AResult == QDialog::Accepted) {
        lblFehler->clear();
        if (FEingabeTyp == TvykEingabeTyp::etUser) {
            if (!LoginAccepted()) {
                return;  // refused: the operator corrects and confirms again
            }
        } else if (!NumbersFit()) {
            return;
        }
    }
    QDialog::done(AResult);
}

bool TInputForm::LoginAccepted() {
    // Disabled during the check, so user and password cannot be changed while it runs.
    tsUser->setEnabled(false);
    // An empty LoginCheck counts as a refusal and is not called.
    const bool accepted = LoginCheck && LoginCheck(edtUser->text(), edtPassword->text());
    tsUser->setEnabled(true);
    if (accepted) {
        edtPassword->clear();  // the password is not kept once it has done its work
        return true;
    }
    // The module's own reason comes first; the general text stands in when there is no module or
    // it gives no reason.
    const QString reason = FWiegeModul != nullptr ? FWiegeModul->LoginFehler() : QString();
    ShowFehler(reason.isEmpty()
                   ? QStringLiteral("Anmeldung fehlgeschlagen. Bitte Benutzer und Passwort prüfen.")
                   : reason);
    // Disabling the page took the focus from its fields, so it is set again. With the text
    // selected, the next key replaces the refused password.
    edtPassword->setFocus();
    edtPassword->selectAll();
    return false;
}

// Cuts towards zero without rounding: 4711.9 becomes 4711. NumbersFit has limited the enabled
// fields before this is used, so their values fit into the integer.
qint64 TInputForm::WholeNumber(const TvykcxCurrencyEdit& AEdit) {
    return static_cast<qint64>(std::trunc(AEdit.vykValue()));
}

// Stops at the first field that fails, so the message and the focus refer to the same field. True
// leaves the final conversion to the Execute function.
bool TInputForm::NumbersFit() {
    struct Field {
        TvykcxCurrencyEdit* edit;
        int digits;
        const char* name;
    };
    const Field fields[] = {
        {edtLagerzugangsreferenz, InputCodes::kLzrNrDigits, "Lagerzugangsreferenz"},
        {edtLfdNr, InputCodes::kLfdNrDigits, "laufende Nummer"},
        {edtWiegeNr, InputCodes::kWiegeNrDigits, "Wiegenummer"},
        {edtLpIdNr, InputCodes::kLpIdNrDigits, "Lagerplatz-ID"},
    };
    // The weight gets no check of sign or digit count here; it only has to pass vykValidate.
    if (FEingabeTyp == TvykEingabeTyp::etGewicht) {
        if (!edtGewicht->vykValidate()) {
            ShowFehler(QStringLiteral("Bitte eine Zahl eingeben (Gewicht)."));
            edtGewicht->setFocus();
            return false;
        }
        return true;
    }
    for (const Field& field : fields) {
        // A disabled field plays no part in the present question, so its content must not block
        // the confirmation.
        if (!field.edit->isEnabled()) {
            continue;
        }
        if (!field.edit->vykValidate()) {
            ShowFehler(
                QStringLiteral("Bitte eine Zahl eingeben (%1).").arg(QLatin1String(field.name)));
            field.edit->setFocus();
            return false;
        }
        // The upper limit is the smallest number with one digit too many. With 4 digits, 10000 is
        // refused, while 9999.9 passes and WholeNumber later cuts it to 9999.
        const double value = field.edit->vykValue();
        QString problem;
        if (value < 0) {
            problem =
                QStringLiteral("Die %1 darf nicht negativ sein.").arg(QLatin1String(field.name));
        } else if (value >= std::pow(10.0, field.digits)) {
            problem = QStringLiteral("Die %1 darf höchstens %2 Stellen haben.")
                          .arg(QLatin1String(field.name))
                          .arg(field.digits);
        }
        if (!problem.isEmpty()) {
            ShowFehler(problem);
            field.edit->setFocus();
            field.edit->selectAll();
            return false;
        }
    }
    return true;
}

void TInputForm::ShowFehler(const QString& AText) {
    lblFehler->setText(AText);
}

int TInputForm::RunModal() {
    // The size the page needs, before it is centred.
    layout()->activate();
    // Grows where the page needs more and does not shrink: if the hint asks for a width of 600,
    // 540 becomes 600.
    resize(size().expandedTo(minimumSizeHint()));
    CentreOnMainWindow(*this);
    return exec();
}

void TInputForm::CentreOnMainWindow(QWidget& ADialog) {
    // The main window, not whichever window happens to be active (the scale
    // simulator, a preview): the operator looks at the main window.
    QRect area;
    if (s_mainWindow != nullptr && s_mainWindow->isVisible()) {
        area = s_mainWindow->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    // Without a visible main window and without a screen the rectangle stays invalid, and the
    // dialog is left where it is.
    if (area.isValid()) {
        const QRect frame = ADialog.frameGeometry();
        // move() places the top left corner of the frame, so half the frame size is taken off the
        // centre. For a centre at (960, 540), a frame of 540 by 447 goes to (690, 317).
        ADialog.move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
}

// The window is not owned. Null is allowed and means centring on the primary screen.
void TInputForm::SetMainWindow(QWidget* AMainWindow) {
    s_mainWindow = AMainWindow;
}

// --- class functions ---

TInputForm& TInputForm::GetInputForm() {
    // The module is looked up once, when the form is created. A form created before the module
    // exists stays without it until FreeInstance; the next call then builds a new form.
    if (!s_instance) {
        TKalvioModul* modul =
            TKalvioModul::InstanceExists() ? &TKalvioModul::GetInstance() : nullptr;
        s_instance = std::make_unique<TInputForm>(modul);
    }
    return *s_instance;
}

bool TInputForm::InstanceExists() {
    return static_cast<bool>(s_instance);
}

// References obtained from GetInputForm are invalid afterwards. The form has to go before the
// module whose pointer it holds.
void TInputForm::FreeInstance() {
    s_instance.reset();
}

// The log-in check runs inside done, so Accepted already means that user and password were
// accepted.
bool TInputForm::ExecuteBenutzerEingabe() {
    TInputForm& form = GetInputForm();
    form.SetEingabeTyp(TvykEingabeTyp::etUser);
    // A configuration that makes every log-in fail is said before the first try.
    if (form.FWiegeModul != nullptr && !form.FWiegeModul->StartFehler().isEmpty()) {
        // Has to follow SetEingabeTyp, which empties lblFehler. The text stands until the operator
        // first confirms.
        form.ShowFehler(form.FWiegeModul->StartFehler());
    }
    return form.RunModal() == QDialog::Accepted;
}

// AGewicht is both the proposal and the result; on cancelling it keeps its value. The weight is
// returned with its decimals, not cut like the barcode numbers.
bool TInputForm::ExecuteGewicht(double& AGewicht) {
    TInputForm& form = GetInputForm();
    form.SetEingabeTyp(TvykEingabeTyp::etGewicht);
    form.edtGewicht->SetValue(AGewicht);
    if (form.RunModal() != QDialog::Accepted) {
        return false;
    }
    AGewicht = form.edtGewicht->vykValue();
    return true;
}

bool TInputForm::ExecuteLagerreferenz(QString& ABarcode) {
    // Emptied first, so a cancelled run does not leave the caller with an old barcode.
    ABarcode.clear();
    TInputForm& form = GetInputForm();
    form.SetEingabeTyp(TvykEingabeTyp::etLzrNr);
    if (form.RunModal() != QDialog::Accepted) {
        return false;
    }
    ABarcode = InputCodes::Lagerreferenz(WholeNumber(*form.edtLagerzugangsreferenz),
                                         WholeNumber(*form.edtLfdNr));
    return true;
}

bool TInputForm::ExecuteLzrNrWiegeNr(QString& ABarcode) {
    ABarcode.clear();
    TInputForm& form = GetInputForm();
    form.SetEingabeTyp(TvykEingabeTyp::etLzrNrWiegeNr);
    if (form.RunModal() != QDialog::Accepted) {
        return false;
    }
    // False can mean a cancelled dialog or numbers from which InputCodes forms no code; ABarcode
    // is empty in both cases.
    const std::optional<QString> code =
        InputCodes::LzrNrWiegeNr(WholeNumber(*form.edtLagerzugangsreferenz),
                                 WholeNumber(*form.edtLfdNr), WholeNumber(*form.edtWiegeNr));
    ABarcode = code.value_or(QString());
    return code.has_value();
}

bool TInputForm::ExecuteLzrIdLpIdNr(QString& ABarcode) {
    ABarcode.clear();
    TInputForm& form = GetInputForm();
    form.SetEingabeTyp(TvykEingabeTyp::etLzrNr);
    // Borrows the reference page with another set of fields. This has to follow SetEingabeTyp,
    // which sets the state of edtWiegeNr itself. The enabled states also decide which fields
    // NumbersFit checks.
    form.edtLfdNr->setEnabled(false);
    form.edtWiegeNr->setEnabled(false);
    form.edtLpIdNr->setEnabled(true);
    const bool confirmed = form.RunModal() == QDialog::Accepted;
    std::optional<QString> code;
    if (confirmed) {
        code = InputCodes::LzrIdLpIdNr(WholeNumber(*form.edtLagerzugangsreferenz),
                                       WholeNumber(*form.edtLpIdNr));
    }
    // Put back after confirming and cancelling alike, because the form is shared:
    // ExecuteLagerreferenz would otherwise find the running number locked and the (95) field open.
    form.edtLfdNr->setEnabled(true);
    form.edtWiegeNr->setEnabled(true);
    form.edtLpIdNr->setEnabled(false);
    ABarcode = code.value_or(QString());
    return code.has_value();
}
