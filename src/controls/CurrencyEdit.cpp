/*
 * Keeps an optional number beside its formatted text; no value is shown as empty text, not as 0.
 * Typed text is parsed in the edit's locale and, when valid, becomes the value and is shown again
 * in the display format. The data-bound edit adds a link that fills it from a field, and it rounds
 * the input before passing control to that link.
 */
#include "controls/CurrencyEdit.h"

#include "foundation/NumberFormat.h"

#include <cmath>

namespace {

QString NoNumberText(const QString& text) {
    return QStringLiteral("\"%1\" ist keine gültige Zahl.").arg(text);
}

}  // namespace

TvykcxCurrencyEdit::TvykcxCurrencyEdit(QWidget* AParent)
    : TvykCustomEdit(std::make_unique<TvykCurrencyEditProperties>(), AParent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TvykcxCurrencyEdit::SetValue(std::optional<double> AValue) {
    // Value, format and locale setters all end in ShowValue, which replaces the text, so typing
    // not yet accepted is lost.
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
        AErrorText = NoNumberText(text);
        return false;
    }
    SetValue(value);
    return true;
}

// ---------------------------------------------------------------- data-bound

TvykcxDBCurrencyEdit::TvykcxDBCurrencyEdit(QWidget* AParent)
    : TvykcxCurrencyEdit(AParent),
      TvykFieldBound(*new TvykFieldDataLink(  // child of the edit
          *this,
          [this](const QVariant& AValue) {
              SetValue(AValue.isValid() ? std::optional<double>(AValue.toDouble()) : std::nullopt);
          },
          [this](QVariant& AValue, QString& AErrorText) {
              return ReadInput(AValue, AErrorText);
          })) {}

// Reads the visible text, not the stored value. After the base class has accepted an input, that
// text is already formatted, so the display format must give text that Parse can read in the same
// locale.
bool TvykcxDBCurrencyEdit::ReadInput(QVariant& AValue, QString& AErrorText) const {
    const QString input = text().trimmed();
    if (input.isEmpty()) {
        AValue = QVariant();
        return true;
    }
    const std::optional<double> number = TvykNumberFormat::Parse(input, Locale());
    if (!number) {
        AErrorText = NoNumberText(input);
        return false;
    }
    const double scale = std::pow(10.0, kDecimalPlaces);
    // Rounds to kDecimalPlaces, halves away from zero. With two places, 12.346 becomes 1234.6,
    // then 1235, then 12.35.
    AValue = std::round(*number * scale) / scale;
    return true;
}

bool TvykcxDBCurrencyEdit::AcceptDisplayValue(const QVariant& ADisplayValue, QString& AErrorText) {
    if (!TvykcxCurrencyEdit::AcceptDisplayValue(ADisplayValue, AErrorText)) {
        return false;
    }
    QVariant value;
    if (!ReadInput(value, AErrorText)) {
        return false;
    }
    // Stores the rounded number, so edit and link work with the same value.
    SetValue(value.isValid() ? std::optional<double>(value.toDouble()) : std::nullopt);
    return m_link.UpdateData(AErrorText);
}

void TvykcxDBCurrencyEdit::ClearValue() {
    ClearField(!text().isEmpty(), QVariant());
}
