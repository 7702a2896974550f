#include "controls/CurrencyEdit.h"

#include "controls/NumberFormat.h"

TvykcxCurrencyEdit::TvykcxCurrencyEdit(QWidget* AParent)
    : TvykCustomEdit(std::make_unique<TvykCurrencyEditProperties>(), AParent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TvykcxCurrencyEdit::SetValue(std::optional<double> AValue) {
    m_value = AValue;
    ShowValue();
}

void TvykcxCurrencyEdit::SetDisplayFormat(const QString& AFormat) {
    m_displayFormat = AFormat;
    ShowValue();
}

void TvykcxCurrencyEdit::SetLocale(const QLocale& ALocale) {
    m_locale = ALocale;
    ShowValue();
}

void TvykcxCurrencyEdit::ShowValue() {
    setText(m_value ? TvykNumberFormat::Format(*m_value, m_displayFormat, m_locale) : QString());
}

bool TvykcxCurrencyEdit::AcceptDisplayValue(const QVariant& ADisplayValue, QString& AErrorText) {
    const QString text = ADisplayValue.toString().trimmed();
    if (text.isEmpty()) {
        SetValue(std::nullopt);
        return true;
    }
    const std::optional<double> value = TvykNumberFormat::Parse(text, m_locale);
    if (!value) {
        // The text stays for correcting; the value keeps its last valid content.
        AErrorText = QStringLiteral("\"%1\" ist keine gültige Zahl.").arg(text);
        return false;
    }
    SetValue(value);
    return true;
}
