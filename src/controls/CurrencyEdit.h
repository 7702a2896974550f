#pragma once

#include "controls/CustomEdit.h"
#include "controls/FieldDataLink.h"
#include "foundation/GermanLocale.h"

#include <QLocale>

#include <optional>

// Numeric edit: right-aligned, shows its value in its display format (also while
// editing), may be empty, and takes what the operator typed when it is left or
// validated. F2 without modifiers does nothing. Numbers are read and written
// with an explicit German locale unless another is set.
class TvykcxCurrencyEdit : public TvykCustomEdit {
    Q_OBJECT

public:
    static constexpr const char* kDefaultDisplayFormat = ",0.00;- ,0.00";

    explicit TvykcxCurrencyEdit(QWidget* AParent = nullptr);

    TvykCurrencyEditProperties& vykProperties() {
        return static_cast<TvykCurrencyEditProperties&>(TvykCustomEdit::vykProperties());
    }

    // Empty when the edit holds no number.
    std::optional<double> Value() const { return m_value; }
    void SetValue(std::optional<double> AValue);
    // The value as 0 when empty.
    double vykValue() const { return m_value.value_or(0.0); }

    QString DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString& AFormat);
    QLocale Locale() const { return m_locale; }
    void SetLocale(const QLocale& ALocale);

protected:
    bool AcceptDisplayValue(const QVariant& ADisplayValue, QString& AErrorText) override;
    void ClearValue() override { SetValue(std::nullopt); }

private:
    void ShowValue();

    std::optional<double> m_value;
    QString m_displayFormat = QString::fromLatin1(kDefaultDisplayFormat);
    QLocale m_locale = vykGermanLocale();
};

// The numeric edit bound to a number field of a data source's table: an empty
// edit is a null field, never 0. Input is taken with 2 decimal places.
class TvykcxDBCurrencyEdit : public TvykcxCurrencyEdit, public TvykFieldBound {
    Q_OBJECT
    Q_PROPERTY(QObject* DataSource READ DataSourceObject)
    Q_PROPERTY(QString DataField READ DataField)

public:
    static constexpr int kDecimalPlaces = 2;

    explicit TvykcxDBCurrencyEdit(QWidget* AParent = nullptr);

    // While the edit is validated, the number its behaviour object took from the
    // input; otherwise vykValue.
    double vykValidateValue() const { return IsValidating() ? m_validateValue : vykValue(); }
    void SetValidateValue(double AValue) { m_validateValue = AValue; }

protected:
    bool AcceptDisplayValue(const QVariant& ADisplayValue, QString& AErrorText) override;
    // Ctrl+Y clears the field to null (when the record may be changed).
    void ClearValue() override;

private:
    // The input as a field value: null when empty; false for text that is no number.
    bool ReadInput(QVariant& AValue, QString& AErrorText) const;

    double m_validateValue = 0.0;
};
