#pragma once

#include "controls/CustomEdit.h"
#include "controls/ErpButtonEditProperties.h"
#include "controls/FieldDataLink.h"

#include <QAction>
#include <QIcon>
#include <QPointer>
#include <QValidator>

#include <vector>

// How an edit button looks.
enum class TvykEditButtonKind { bkEllipsis, bkText, bkGlyph, bkDown };

// ERP button edit: a text edit with caption and display label that starts
// without buttons; its behaviour object adds function buttons (drawn at the
// right inside the edit) with their looks and shortcuts. Without functions (as
// in the configuration window) it is a text edit with caption, Enter as Tab and
// Ctrl+Y.
class TvykcxErpButtonEdit : public TvykCustomEdit {
    Q_OBJECT

public:
    explicit TvykcxErpButtonEdit(QWidget* AParent = nullptr);

    TzerIraButtonEditProperties& vykProperties() {
        return static_cast<TzerIraButtonEditProperties&>(TvykCustomEdit::vykProperties());
    }

    // --- editor buttons (index 0 is button 1) ---
    int ButtonCount() const { return static_cast<int>(m_buttons.size()); }
    // nullptr when there is no such button.
    QAction* Button(int AIndex) const;
    // Adds a visible button with the ellipsis look.
    QAction* AddButton();
    void SetButtonLook(int AIndex, TvykEditButtonKind AKind, const QString& ATextOrGlyph = {});
    TvykEditButtonKind ButtonKind(int AIndex) const;
    // Caption of a text button, resource name of a picture button.
    QString ButtonText(int AIndex) const;
    // Clicks a button as the mouse does.
    void ClickButton(int AIndex);
    // The edit's own click handler; runs before the behaviour object's.
    std::function<void(int AButtonIndex)> OnButtonClick;

    // Input is turned into upper case while on.
    bool UpperCase() const { return m_upperCase; }
    void SetUpperCase(bool AValue);
    // Restricts input to a regular expression; empty: no restriction (and no mask).
    void SetRegExMask(const QString& APattern);
    QString RegExMask() const { return m_regExMask; }

private:
    struct EditButton {
        QAction* Action;
        TvykEditButtonKind Kind;
        QString TextOrGlyph;
    };
    static QIcon ButtonIcon(TvykEditButtonKind AKind, const QString& ATextOrGlyph);
    void MakeUpperCase();

    std::vector<EditButton> m_buttons;
    bool m_upperCase = false;
    QString m_regExMask;
    QPointer<QValidator> m_maskValidator;
};

// The ERP button edit bound to a text field of a data source's table.
class TvykcxErpDBButtonEdit : public TvykcxErpButtonEdit, public TvykFieldBound {
    Q_OBJECT
    Q_PROPERTY(QObject* DataSource READ DataSourceObject)
    Q_PROPERTY(QString DataField READ DataField)

public:
    explicit TvykcxErpDBButtonEdit(QWidget* AParent = nullptr);

    QString vykText() const { return text(); }
    // While the edit is validated, the text its behaviour object took; else vykText.
    QString vykValidateText() const { return IsValidating() ? m_validateText : vykText(); }
    void SetValidateText(const QString& AText) { m_validateText = AText; }

protected:
    bool AcceptDisplayValue(const QVariant& ADisplayValue, QString& AErrorText) override;
    void ClearValue() override;

private:
    QString m_validateText;
};
