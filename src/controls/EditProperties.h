#pragma once

#include "controls/CustomEditProperties.h"
#include "controls/EditLabel.h"
#include "controls/EditStyles.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class QEvent;

// Common behaviour of our edits: caption label, Enter as Tab, the developer
// information box on Ctrl+Alt+Space, Enter never reaching the text, and the edit
// styles chosen from the error text and the read-only state.
class TvykCustomVorLabelEditProperties : public TvykCustomEditProperties {
public:
    TvykCustomVorLabelEditProperties() = default;
    ~TvykCustomVorLabelEditProperties() override;

    void DoButtonClick(QObject* Sender, int AButtonIndex) override;
    void DoDblClick() override {}
    void DoKey(int& /*Key*/, Qt::KeyboardModifiers /*Shift*/) override {}
    void DoKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void DoOnValidate(QVariant& ADisplayValue, QString& AErrorText, bool& AError) override;
    void DoReadOnlyChanged(bool AReadOnly) override;
    void KeyPress(QChar& Key) override;
    void SetMasterControl(QWidget* AControl) override;

    // Called by the edit after its own handling of each event.
    void HandleMasterEvent(const QEvent& AEvent);
    virtual void PaintLabel();
    void ShowLabels() { PaintLabel(); }
    virtual void DoChanged() {}
    virtual void DoEnabledChanged(bool AEnabled);
    virtual void DoOnEnter();
    virtual void DoOnExit();
    virtual void DoVisibleChanged(bool AVisible);
    bool vykDoValidScript() { return true; }
    // The focus widget of the edit's window; null without an edit.
    QWidget* GetNextControl() const;

    TvykVorEditLabel& VorLabel() { return m_vorLabel; }
    const TvykVorEditLabel& VorLabel() const { return m_vorLabel; }
    QString FehlerInfo() const { return m_fehlerInfo; }
    // The style follows at the edit's next paint.
    void SetFehlerInfo(const QString& AValue);
    // The edit's own complaint about its input (e.g. no number); shown like FehlerInfo.
    QString InputError() const { return m_inputError; }
    void SetInputError(const QString& AValue);
    bool ReturnAsTab = true;
    bool vykDesignModus = false;
    bool vykFilterModus = false;
    TvykEditStyleTyp EditStyleTyp() const { return m_editStyleTyp; }
    QWidget* MasterControl() const { return m_master; }

    // Free for the caller's use; never read here.
    bool CargoBoolean = false;
    QString CargoString;
    double CargoDouble = 0.0;
    int CargoInteger = 0;
    QVariant Cargo;

    // Text of the developer information box for an edit.
    static QString InfoBoxText(const QWidget& AEdit);

private:
    void ApplyStyle(TvykEditStyleTyp AKind);
    void MoveFocusToNext();

    QPointer<QWidget> m_master;
    TvykVorEditLabel m_vorLabel;
    QString m_fehlerInfo;
    QString m_inputError;
    TvykEditStyleTyp m_editStyleTyp = TvykEditStyleTyp::estNone;
};

class TvykVorLableEditProperties : public TvykCustomVorLabelEditProperties {
public:
    void DoExit() override {}
    // Validates the edit without raising; true when it holds a valid value.
    virtual bool DoExitValidate();
};

using TvykTextEditProperties = TvykVorLableEditProperties;

// The numeric edits' behaviour: F2 without modifiers does nothing.
class TvykCurrencyEditProperties : public TvykVorLableEditProperties {
public:
    void DoKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    // The data-bound numeric edit keeps the input's number (0 when none) for the
    // time of its validation; never an error.
    void DoOnValidate(QVariant& ADisplayValue, QString& AErrorText, bool& AError) override;
    // Kept for the forms; no behaviour.
    bool MemoCalc = false;
    QString MemoCalcDataField;
    QString MemoCalcWert;
};
