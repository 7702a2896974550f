/*
 * An edit attaches itself through SetMasterControl and then forwards its events, keys and
 * validation to the hooks here. Geometry and visibility events keep the caption label in step with
 * the edit. The error setters only store a text and request a repaint; during that paint
 * DoReadOnlyChanged works out the style from both error texts and the read-only flag. The numeric
 * variant adds a key filter and hands the parsed number to the data-bound edit.
 */
#include "controls/EditProperties.h"

#include "controls/CurrencyEdit.h"
#include "controls/CustomEdit.h"
#include "foundation/Trace.h"
#include "foundation/VariantFunctions.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMessageBox>

TvykCustomVorLabelEditProperties::~TvykCustomVorLabelEditProperties() {
    SetMasterControl(nullptr);
}

void TvykCustomVorLabelEditProperties::SetMasterControl(QWidget* AControl) {
    // Set before ApplyStyle, which dereferences m_master. The label gets the same edit, since it
    // is placed from that edit's geometry and parent.
    m_master = AControl;
    m_vorLabel.SetMaster(AControl);
    if (AControl != nullptr) {
        ApplyStyle(TvykEditStyleTyp::estStandard);
    }
}

void TvykCustomVorLabelEditProperties::HandleMasterEvent(const QEvent& AEvent) {
    if (!m_master) {
        return;
    }
    switch (AEvent.type()) {
        case QEvent::Paint:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ParentChange:
            // The label is a sibling of the edit, not a child, so Qt does not move it along; each
            // of these events places it again.
            ShowLabels();
            break;
        case QEvent::Show:
            ShowLabels();
            DoVisibleChanged(true);
            break;
        case QEvent::Hide:
            // For the same reason hiding the edit would leave its label standing, so the label is
            // hidden explicitly.
            DoVisibleChanged(false);
            break;
        case QEvent::EnabledChange:
            DoEnabledChanged(m_master->isEnabled());
            break;
        case QEvent::FocusIn:
            DoOnEnter();
            break;
        case QEvent::FocusOut:
            DoOnExit();
            break;
        default:
            break;
    }
}

void TvykCustomVorLabelEditProperties::PaintLabel() {
    m_vorLabel.PaintLabel();
}

void TvykCustomVorLabelEditProperties::DoEnabledChanged(bool AEnabled) {
    m_vorLabel.DoEnabled(AEnabled);
}

void TvykCustomVorLabelEditProperties::DoVisibleChanged(bool AVisible) {
    m_vorLabel.DoVisibleChanged(AVisible);
}

// The focused colour differs from the unfocused one, so the style is re-applied
// on every focus change.
void TvykCustomVorLabelEditProperties::DoOnEnter() {
    TvykEditStyle::ForKind(m_editStyleTyp).ApplyTo(*m_master);
}

void TvykCustomVorLabelEditProperties::DoOnExit() {
    TvykEditStyle::ForKind(m_editStyleTyp).ApplyTo(*m_master);
}

QWidget* TvykCustomVorLabelEditProperties::GetNextControl() const {
    return m_master ? m_master->window()->focusWidget() : nullptr;
}

void TvykCustomVorLabelEditProperties::SetFehlerInfo(const QString& AValue) {
    m_fehlerInfo = AValue;
    if (m_master) {
        m_master->update();
    }
}

void TvykCustomVorLabelEditProperties::SetInputError(const QString& AValue) {
    // Validation reports its result every time, mostly unchanged, so only a different text causes
    // a repaint.
    if (m_inputError != AValue) {
        m_inputError = AValue;
        if (m_master) {
            m_master->update();
        }
    }
}

void TvykCustomVorLabelEditProperties::DoButtonClick(QObject* /*Sender*/, int /*AButtonIndex*/) {}

void TvykCustomVorLabelEditProperties::DoOnValidate(QVariant& /*ADisplayValue*/,
                                                    QString& /*AErrorText*/, bool& /*AError*/) {}

void TvykCustomVorLabelEditProperties::MoveFocusToNext() {
    // A Tab key moves the focus along the window's tab chain.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // sendEvent delivers at once, so the edit may already have lost the focus and been validated
    // when this returns, before the edit's OnKeyDown runs. m_master must not be null; DoKeyDown
    // checks it.
    QCoreApplication::sendEvent(m_master, &tab);
}

void TvykCustomVorLabelEditProperties::DoKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && ReturnAsTab) {
        // Cleared even without an edit, so the key counts as consumed. With ReturnAsTab off, Key
        // stays as it is and KeyPress still keeps Enter out of the text.
        Key = 0;
        if (m_master) {
            MoveFocusToNext();
        }
    } else if (Key == Qt::Key_Space && (Shift & Qt::ControlModifier) && (Shift & Qt::AltModifier) &&
               m_master) {
        QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(),
                        InfoBoxText(*m_master), QMessageBox::Ok);
        // The box is modal and runs its own event loop, so the edit can lose the focus and be
        // validated before exec returns.
        box.exec();
    }
}

void TvykCustomVorLabelEditProperties::KeyPress(QChar& Key) {
    // Enter never reaches the text; the key-press handler sees QChar() and takes
    // it as confirmation. Esc is left alone so that it can never confirm.
    if (Key == QLatin1Char('\r') || Key == QLatin1Char('\n')) {
        Key = QChar();
    }
}

void TvykCustomVorLabelEditProperties::DoReadOnlyChanged(bool AReadOnly) {
    if (!m_master) {
        return;
    }
    TvykEditStyleTyp kind = TvykEditStyleTyp::estStandard;
    // An error outranks read-only: a read-only edit with a FehlerInfo gets estError, and
    // estReadOnly returns once both texts are empty.
    if (!m_fehlerInfo.isEmpty() || !m_inputError.isEmpty()) {
        kind = TvykEditStyleTyp::estError;
    } else if (AReadOnly) {
        kind = TvykEditStyleTyp::estReadOnly;
    }
    // This runs at every paint, so the style is applied only when the kind really changes.
    if (kind != m_editStyleTyp) {
        ApplyStyle(kind);
    }
}

void TvykCustomVorLabelEditProperties::ApplyStyle(TvykEditStyleTyp AKind) {
    // The kind is remembered because DoOnEnter and DoOnExit apply it again on focus changes.
    // Callers make sure that m_master is set.
    m_editStyleTyp = AKind;
    TvykEditStyle::ForKind(AKind).ApplyTo(*m_master);
}

namespace {

// QObject::property gives an invalid value for an unknown name, which sets found to false. A
// property holding an object yields that object's name, or "nil" for a null pointer; other values
// are converted to text.
QString DataPropertyText(const QObject& object, const char* name, bool& found) {
    const QVariant value = object.property(name);
    found = value.isValid();
    if (!found) {
        return {};
    }
    if (value.canConvert<QObject*>()) {
        const QObject* holder = value.value<QObject*>();
        return holder != nullptr ? holder->objectName() : QStringLiteral("nil");
    }
    return value.toString();
}

}  // namespace

QString TvykCustomVorLabelEditProperties::InfoBoxText(const QWidget& AEdit) {
    const QObject* owner = AEdit.parent();
    QStringList lines{
        QStringLiteral("Owner.ClassName:"),
        owner != nullptr ? QString::fromLatin1(owner->metaObject()->className()) : QString(),
        QString(),
        QStringLiteral("Name:"),
        AEdit.objectName(),
        QString(),
        QStringLiteral("ClassName:"),
        QString::fromLatin1(AEdit.metaObject()->className())};
    bool hasSource = false;
    bool hasField = false;
    const QString source = DataPropertyText(AEdit, "DataSource", hasSource);
    const QString field = DataPropertyText(AEdit, "DataField", hasField);
    // An edit with neither property, such as one not bound to data, gets no data section at all.
    if (hasSource || hasField) {
        lines << QString() << QStringLiteral("DataSource:") << source << QString()
              << QStringLiteral("DataField:") << field;
    }
    return lines.join(QStringLiteral("\r\n"));
}

// Without a TvykCustomEdit attached there is nothing to validate, which counts as valid. A call
// made while the edit is already validating also gives true, because vykValidate returns early
// then.
bool TvykVorLableEditProperties::DoExitValidate() {
    auto* edit = qobject_cast<TvykCustomEdit*>(MasterControl());
    if (edit == nullptr) {
        return true;
    }
    // Set before validating, so that a check which looks at the modified flag treats the text as
    // input even if nothing was typed.
    edit->setModified(true);
    return edit->vykValidate();
}

void TvykCurrencyEditProperties::DoKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    // The comparison is exact, so Shift+F2 passes. The base class then sees Key 0 and does nothing
    // with it.
    if (Key == Qt::Key_F2 && Shift == Qt::NoModifier) {
        Key = 0;
    }
    TvykVorLableEditProperties::DoKeyDown(Key, Shift);
}

void TvykCurrencyEditProperties::DoOnValidate(QVariant& ADisplayValue, QString& /*AErrorText*/,
                                              bool& /*AError*/) {
    if (auto* edit = qobject_cast<TvykcxDBCurrencyEdit*>(MasterControl())) {
        // This runs before the edit's OnValidate handler, so the handler can already read the new
        // number through vykValidateValue. Text that is no number is kept as 0 here and AError
        // stays untouched; refusing it is left to AcceptDisplayValue.
        edit->SetValidateValue(TvykVariantFunctions::vykVarToFloatDef(ADisplayValue, 0.0));
    }
}
