/*
 * Qt events become calls on the behaviour object and the optional handlers here. A key reaches
 * QLineEdit only if neither the behaviour object nor a handler consumed it. On focus loss the text
 * travels as a display value through DoOnValidate and OnValidate, which may rewrite or refuse it,
 * and then into AcceptDisplayValue; the outcome is stored as the input error, from which the next
 * paint picks the style.
 */
#include "controls/CustomEdit.h"

#include <QKeyEvent>

TvykCustomEdit::TvykCustomEdit(std::unique_ptr<TvykCustomVorLabelEditProperties> AProperties,
                               QWidget* AParent)
    : QLineEdit(AParent), m_properties(std::move(AProperties)) {
    m_properties->SetMasterControl(this);
    connect(this, &QLineEdit::textChanged, this, [this] { m_properties->DoChanged(); });
}

TvykCustomEdit::~TvykCustomEdit() {
    m_properties->SetMasterControl(nullptr);
}

bool TvykCustomEdit::event(QEvent* AEvent) {
    const bool handled = QLineEdit::event(AEvent);
    // QLineEdit::event dispatches to the handlers below, so on a focus loss validation and DoExit
    // have finished before this call reaches DoOnExit.
    m_properties->HandleMasterEvent(*AEvent);
    return handled;
}

void TvykCustomEdit::keyPressEvent(QKeyEvent* AEvent) {
    int key = AEvent->key();
    const Qt::KeyboardModifiers shift = AEvent->modifiers();
    m_properties->DoKeyDown(key, shift);
    if (OnKeyDown) {
        OnKeyDown(key, shift);
    }
    const QString text = AEvent->text();
    QChar character = text.size() == 1 ? text.at(0) : QChar();
    if (!character.isNull()) {
        m_properties->KeyPress(character);
        if (OnKeyPress) {
            OnKeyPress(character);
        }
    }
    // Enter arrives as "\r" and KeyPress turns it into QChar(), so it stops here; an arrow key has
    // an empty text and passes. Another character written into Key has no effect on the text,
    // because the event itself is handed on unchanged.
    if (key == 0 || (character.isNull() && !text.isEmpty())) {
        AEvent->accept();  // consumed: neither the text nor the window sees it
        return;
    }
    if (key == Qt::Key_Escape) {
        AEvent->ignore();  // the window may cancel; the text never changes
        return;
    }
    QLineEdit::keyPressEvent(AEvent);
    if (key == Qt::Key_Y && (shift & Qt::ControlModifier) && !isReadOnly()) {
        ClearValue();
    }
}

void TvykCustomEdit::paintEvent(QPaintEvent* AEvent) {
    // The error setters only request a repaint, so this call is what makes the style follow them.
    m_properties->DoReadOnlyChanged(isReadOnly());
    QLineEdit::paintEvent(AEvent);
}

void TvykCustomEdit::changeEvent(QEvent* AEvent) {
    QLineEdit::changeEvent(AEvent);
    if (AEvent->type() == QEvent::ReadOnlyChange) {
        m_properties->DoReadOnlyChanged(isReadOnly());
    }
}

void TvykCustomEdit::focusOutEvent(QFocusEvent* AEvent) {
    QLineEdit::focusOutEvent(AEvent);
    // The result is not used: refused input marks the edit but does not bring the focus back.
    vykValidate();
    m_properties->DoExit();
}

void TvykCustomEdit::mouseDoubleClickEvent(QMouseEvent* AEvent) {
    QLineEdit::mouseDoubleClickEvent(AEvent);
    if (OnDblClick) {
        OnDblClick();
    } else {
        m_properties->DoDblClick();
    }
}

bool TvykCustomEdit::AcceptDisplayValue(const QVariant& ADisplayValue, QString& /*AErrorText*/) {
    const QString value = ADisplayValue.toString();
    if (value != text()) {
        setText(value);
    }
    return true;
}

bool TvykCustomEdit::vykValidate() {
    if (m_validating) {
        return true;  // a handler that shows a box may move the focus again
    }
    m_validating = true;
    QVariant displayValue = text();
    QString errorText;
    bool error = false;
    m_properties->DoOnValidate(displayValue, errorText, error);
    if (!error && OnValidate) {
        OnValidate(displayValue, errorText, error);
    }
    if (!error) {
        error = !AcceptDisplayValue(displayValue, errorText);
    } else if (errorText.isEmpty()) {
        // SetInputError reads an empty text as "no error", so a refusal without a text needs this
        // one.
        errorText = QStringLiteral("Ungültige Eingabe");
    }
    m_properties->SetInputError(error ? errorText : QString());
    m_validating = false;
    return !error;
}
