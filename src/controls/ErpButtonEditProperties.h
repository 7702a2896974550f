#pragma once

#include "controls/EditProperties.h"
#include "controls/ErpButtonEditTypes.h"

#include <QKeyCombination>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>

class TzerIraButtonEditProperties;
class TvykcxErpButtonEdit;

// The display label beside an ERP edit: blue, right of the edit by default,
// shown while a display kind is set. Its text is never filled in this program.
class TzerIraAnzEditLabel : public TvykCustomEditLabel {
public:
    TzerIraAnzEditLabel();

    TzerIraButtonEditAnzLabelTyp AnzType() const { return m_anzType; }
    // Anything but altNone shows the label; altNone hides it and clears its text.
    void SetAnzType(TzerIraButtonEditAnzLabelTyp AValue);
    int TimerInterval = 500;
    std::function<void(TzerIraAnzEditLabel& Sender)> OnAnzLabelType;

protected:
    void CreateLabel() override;

private:
    TzerIraButtonEditAnzLabelTyp m_anzType = TzerIraButtonEditAnzLabelTyp::altNone;
};

// Called after every click on an ERP edit's button when set: AValue comes in
// empty; returning true puts the returned value into the edit. Unset from
// start-up; nothing in this program sets it.
using TvykErpButtonValueHook =
    std::function<bool(TzerIraButtonEditProperties& Sender, int AButtonIndex, QVariant& AValue)>;
inline TvykErpButtonValueHook ErpButtonValueHook;

// The ERP button edit's behaviour: caption and display label, function buttons
// with their looks and shortcuts, the after-click event and hook, and the
// "from"/"to" rule on leaving.
class TzerIraButtonEditProperties : public TvykVorLableEditProperties {
public:
    // Shortcuts as Qt key combinations; a default-made one (key 0) is none.
    static constexpr QKeyCombination kNoShortCut{};
    static constexpr QKeyCombination kF2{Qt::Key_F2};
    static constexpr QKeyCombination kAltF2{Qt::AltModifier, Qt::Key_F2};

    TzerIraButtonEditProperties();

    void SetMasterControl(QWidget* AControl) override;
    void DoButtonClick(QObject* Sender, int AButtonIndex) override;
    void DoExit() override;
    void DoKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void DoOnValidate(QVariant& ADisplayValue, QString& AErrorText, bool& AError) override;
    void DoChanged() override;
    void DoOnExit() override;
    void PaintLabel() override;
    void DoEnabledChanged(bool AEnabled) override;
    void DoVisibleChanged(bool AVisible) override;
    // No display text is computed in this program.
    void FuellText(const QString& /*AText*/) {}

    TzerIraButtonEditFunction Button1Function() const { return m_button1Function; }
    void SetButton1Function(TzerIraButtonEditFunction AValue);
    TzerIraButtonEditFunction Button2Function() const { return m_button2Function; }
    void SetButton2Function(TzerIraButtonEditFunction AValue);
    TvykButtonEditGlyph Button1Glyph() const { return m_button1Glyph; }
    void SetButton1Glyph(TvykButtonEditGlyph AValue);
    QKeyCombination Button1ShortCut = kNoShortCut;
    QKeyCombination Button2ShortCut = kNoShortCut;
    TvykButtonEditDblClickType DblClickType = TvykButtonEditDblClickType::dctNone;
    TvykButtonEditInF2 Button1InF2 = TvykButtonEditInF2::if2None;
    QString Button1BereichCustomTabelle;
    QPointer<QWidget> BisButtonEdit;  // the "to" edit of a from/to pair
    // Accepts a QMenu only; anything else is stored as none.
    QObject* ButtonPopupMenu() const { return m_buttonPopupMenu; }
    void SetButtonPopupMenu(QObject* AValue);
    TzerIraAnzEditLabel& AnzLabel() { return m_anzLabel; }
    QStringList Auswahl;
    std::function<void(TzerIraButtonEditProperties& Sender, int AButtonIndex)> OnAfterButtonClick;

    // Kept for the forms; no behaviour in this program.
    QChar AuswahlStringsDelimiter;
    int AuswahlStringsSize = 0;
    QString F2Restriction;
    QString GehoertDazu1Makro;
    QString GehoertDazu2Makro;
    QString vykAddF2Query;
    QString Picture;
    bool GehoertDazu1SeekVorn = false;
    bool vykAutomatischeSuche = false;
    bool Modified = false;
    bool Required = false;
    bool ShowButton = false;
    TvykButtonEditPruefung Pruefung = TvykButtonEditPruefung::pNone;
    QString Button1UseValue;
    QString Button1AddF2Query;
    QString DefaultValue;
    bool lWarInF2 = false;
    bool StatusMengenEingabe = false;

private:
    TvykcxErpButtonEdit* Edit() const;
    void ClickShortCut(int& Key, Qt::KeyboardModifiers Shift);
    void ApplyButton1Look();

    TzerIraButtonEditFunction m_button1Function = TzerIraButtonEditFunction::fNone;
    TzerIraButtonEditFunction m_button2Function = TzerIraButtonEditFunction::fNone;
    TvykButtonEditGlyph m_button1Glyph = TvykButtonEditGlyph::gStandard;
    QPointer<QObject> m_buttonPopupMenu;
    TzerIraAnzEditLabel m_anzLabel;
};
