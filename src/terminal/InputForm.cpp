#include "terminal/InputForm.h"

#include "controls/CurrencyEdit.h"
#include "controls/TextEdit.h"
#include "core/KalvioModul.h"
#include "foundation/Trace.h"
#include "platform/touchkeyboard/TouchKeyboard.h"
#include "terminal/InputCodes.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

std::unique_ptr<TInputForm> TInputForm::s_instance;

namespace {

constexpr int kUserWidth = 850;
constexpr int kNumPadWidth = 540;
constexpr int kCaptionWidth = 170;
const char* const kWholeNumberFormat = ",0.;- ,0.";

void SetFieldFont(QWidget& AEdit) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(32);
    AEdit.setFont(font);
}

void SetCaption(TvykCustomEdit& AEdit, const QString& ACaption) {
    TvykVorEditLabel& caption = AEdit.vykProperties().VorLabel();
    caption.SetText(ACaption);
    caption.SetWidth(kCaptionWidth - 8);
    caption.SetVisible(true);
}

// A page whose fields sit right of a column kept free for their captions.
QGridLayout* FieldGrid(QWidget* APage) {
    auto* grid = new QGridLayout(APage);
    grid->setColumnMinimumWidth(0, kCaptionWidth);
    grid->setColumnStretch(1, 1);
    return grid;
}

TvykcxCurrencyEdit* NumberField(QWidget* APage, const QString& ACaption, const char* AFormat) {
    auto* edit = new TvykcxCurrencyEdit(APage);
    edit->SetDisplayFormat(QString::fromLatin1(AFormat));
    SetFieldFont(*edit);
    SetCaption(*edit, ACaption);
    return edit;
}

}  // namespace

TInputForm::TInputForm(TKalvioModul* AWiegeModul) : FWiegeModul(AWiegeModul) {
    setObjectName(QStringLiteral("InputForm"));
    setWindowTitle(QStringLiteral("Eingabe"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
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
    TouchKeyboard1 = new TvykTouchKeyboard(this);
    layout->addWidget(TouchKeyboard1, 1);

    BuildUserPage();
    BuildReferencePage();
    BuildWeightPage();
    LinkFields();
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
    QGridLayout* grid = FieldGrid(tsLagerzugangsreferenz);
    edtLagerzugangsreferenz =
        NumberField(tsLagerzugangsreferenz, QStringLiteral("(10)"), kWholeNumberFormat);
    edtLfdNr = NumberField(tsLagerzugangsreferenz, QStringLiteral("(91)"), kWholeNumberFormat);
    edtWiegeNr = NumberField(tsLagerzugangsreferenz, QStringLiteral("(99)"), kWholeNumberFormat);
    edtLpIdNr = NumberField(tsLagerzugangsreferenz, QStringLiteral("(95)"), kWholeNumberFormat);
    grid->addWidget(edtLagerzugangsreferenz, 0, 1);
    grid->addWidget(edtLfdNr, 0, 2);
    grid->setColumnMinimumWidth(1, 60);
    grid->addWidget(edtWiegeNr, 1, 1);
    grid->addWidget(edtLpIdNr, 1, 2);
    pcEingaben->addWidget(tsLagerzugangsreferenz);
    for (TvykCustomEdit* edit :
         {static_cast<TvykCustomEdit*>(edtLfdNr), static_cast<TvykCustomEdit*>(edtWiegeNr),
          static_cast<TvykCustomEdit*>(edtLpIdNr)}) {
        ConfirmOnEnter(*edit);
    }
}

void TInputForm::BuildWeightPage() {
    tsGewicht = new QWidget(pcEingaben);
    QGridLayout* grid = FieldGrid(tsGewicht);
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
        edtLagerzugangsreferenz->SetValue(std::nullopt);
        edtLfdNr->SetValue(std::nullopt);
        m_linking = false;
    });
}

void TInputForm::SetEingabeTyp(TvykEingabeTyp AEingabeTyp) {
    FEingabeTyp = AEingabeTyp;
    PrepareInput();
}

void TInputForm::PrepareInput() {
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
            resize(kUserWidth, height());
            break;
        case TvykEingabeTyp::etGewicht:
            pcEingaben->setCurrentWidget(tsGewicht);
            TouchKeyboard1->SetLayoutName(QString::fromLatin1(TvykTouchKeyboard::kNumPad));
            resize(kNumPadWidth, height());
            break;
        case TvykEingabeTyp::etLzrNr:
        case TvykEingabeTyp::etLzrNrWiegeNr:
            pcEingaben->setCurrentWidget(tsLagerzugangsreferenz);
            TouchKeyboard1->SetLayoutName(QString::fromLatin1(TvykTouchKeyboard::kNumPad));
            resize(kNumPadWidth, height());
            break;
    }
    edtWiegeNr->setEnabled(FEingabeTyp == TvykEingabeTyp::etLzrNrWiegeNr);
}

void TInputForm::AfterShow() {
    WMSetInputFocus();
}

void TInputForm::WMSetInputFocus() {
    switch (FEingabeTyp) {
        case TvykEingabeTyp::etUser:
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
                edtLagerzugangsreferenz->selectAll();
            }
            break;
    }
}

void TInputForm::Confirm() {
    if (isVisible()) {
        done(QDialog::Accepted);
    }
}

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
    tsUser->setEnabled(false);
    const bool accepted = LoginCheck && LoginCheck(edtUser->text(), edtPassword->text());
    tsUser->setEnabled(true);
    if (accepted) {
        edtPassword->clear();  // the password is not kept once it has done its work
        return true;
    }
    const QString reason = FWiegeModul != nullptr ? FWiegeModul->LoginFehler() : QString();
    ShowFehler(reason.isEmpty()
                   ? QStringLiteral("Anmeldung fehlgeschlagen. Bitte Benutzer und Passwort prüfen.")
                   : reason);
    edtPassword->setFocus();
    edtPassword->selectAll();
    return false;
}

qint64 TInputForm::WholeNumber(const TvykcxCurrencyEdit& AEdit) {
    return static_cast<qint64>(std::trunc(AEdit.vykValue()));
}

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
    if (FEingabeTyp == TvykEingabeTyp::etGewicht) {
        if (!edtGewicht->vykValidate()) {
            ShowFehler(QStringLiteral("Bitte eine Zahl eingeben (Gewicht)."));
            edtGewicht->setFocus();
            return false;
        }
        return true;
    }
    for (const Field& field : fields) {
        if (!field.edit->isEnabled()) {
            continue;
        }
        if (!field.edit->vykValidate()) {
            ShowFehler(
                QStringLiteral("Bitte eine Zahl eingeben (%1).").arg(QLatin1String(field.name)));
            field.edit->setFocus();
            return false;
        }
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
    // Centred on the window the operator works in.
    QWidget* mainWindow = QApplication::activeWindow();
    if (mainWindow != nullptr && mainWindow != this) {
        move(mainWindow->geometry().center() - rect().center());
    }
    return exec();
}

// --- class functions ---

TInputForm& TInputForm::GetInputForm() {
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

void TInputForm::FreeInstance() {
    s_instance.reset();
}

bool TInputForm::ExecuteBenutzerEingabe() {
    TInputForm& form = GetInputForm();
    form.SetEingabeTyp(TvykEingabeTyp::etUser);
    // A configuration that makes every log-in fail is said before the first try.
    if (form.FWiegeModul != nullptr && !form.FWiegeModul->StartFehler().isEmpty()) {
        form.ShowFehler(form.FWiegeModul->StartFehler());
    }
    return form.RunModal() == QDialog::Accepted;
}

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
    form.edtLfdNr->setEnabled(false);
    form.edtWiegeNr->setEnabled(false);
    form.edtLpIdNr->setEnabled(true);
    const bool confirmed = form.RunModal() == QDialog::Accepted;
    std::optional<QString> code;
    if (confirmed) {
        code = InputCodes::LzrIdLpIdNr(WholeNumber(*form.edtLagerzugangsreferenz),
                                       WholeNumber(*form.edtLpIdNr));
    }
    form.edtLfdNr->setEnabled(true);
    form.edtWiegeNr->setEnabled(true);
    form.edtLpIdNr->setEnabled(false);
    ABarcode = code.value_or(QString());
    return code.has_value();
}
