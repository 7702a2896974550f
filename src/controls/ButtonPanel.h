#pragma once

#include "controls/TempLed.h"

#include <QFrame>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <vector>

class TvykcxLabel;
class QAbstractButton;

enum class TvykButtonPanelDirection { diHorizontal, diVertical };
enum class TvykButtonPanelHorzAlign { haLeft, haCenter, haRight };
enum class TvykButtonPanelVertAlign { vaTop, vaCenter, vaBottom };
enum class TvykButtonPanelButtonType {
    btCustom,
    btYes,
    btNo,
    btOk,
    btCancel,
    btApply,
    btClose,
    btHelp,
    btAbort,
    btRetry,
    btIgnore,
    btDelete,
    btRemove,
    btInsert,
    btNew,
    btBrowse,
    btOpen,
    btSave
};
using TvykButtonPanelButtonTypes = QSet<TvykButtonPanelButtonType>;
enum class TvykButtonPanelButton {
    pbCustom,
    pbOk,
    pbOkCancel,
    pbOkCancelHelp,
    pbClose,
    pbCloseHelp,
    pbYesNo,
    pbAbortRetryIgnore,
    pbFromSet
};

// One button of the panel. The panel owns the controls it made.
struct TvykButtonPanelItem {
    QPointer<QWidget> Control;
    TvykButtonPanelButtonType ControlType = TvykButtonPanelButtonType::btCustom;
    QString Name;
    int Tag = 0;
};

// Borderless panel that makes, names, sizes and lines up a row or column of
// buttons from captions, a fixed set or a set of kinds, gives the standard
// buttons their dialog result and reports clicks with index and kind.
// Optionally it shows an LED lamp with a text line.
class TvykButtonPanel : public QFrame {
    Q_OBJECT

public:
    // Windows dialog base units that the spacing is measured in (8 x 16).
    static constexpr int kDialogBaseUnitX = 8;
    static constexpr int kDialogBaseUnitY = 16;

    explicit TvykButtonPanel(QWidget* AParent = nullptr);
    ~TvykButtonPanel() override;

    static QString Caption(TvykButtonPanelButtonType AType);
    // 0 for kinds without a dialog result.
    static int ModalResult(TvykButtonPanelButtonType AType);

    const std::vector<TvykButtonPanelItem>& ButtonList() const { return m_items; }
    int IndexOfName(const QString& AName) const;

    QStringList Buttons() const { return m_buttons; }
    void SetButtons(const QStringList& AValue);
    TvykButtonPanelButton DefButtons() const { return m_defButtons; }
    void SetDefButtons(TvykButtonPanelButton AValue);
    TvykButtonPanelButtonTypes DefButtonSet() const { return m_defButtonSet; }
    void SetDefButtonSet(const TvykButtonPanelButtonTypes& AValue);

    void SetButtonWidth(int AValue) { SetLayoutValue(m_buttonWidth, AValue); }
    void SetButtonHeight(int AValue) { SetLayoutValue(m_buttonHeight, AValue); }
    void SetButtonSpace(int AValue) { SetLayoutValue(m_buttonSpace, AValue); }
    void SetSideDistance(int AValue) { SetLayoutValue(m_sideDistance, AValue); }
    void SetDirection(TvykButtonPanelDirection AValue);
    void SetHorzAlign(TvykButtonPanelHorzAlign AValue);
    void SetVertAlign(TvykButtonPanelVertAlign AValue);
    void ChangeDirection();
    void ChangeHorzAlign();
    void ChangeVertAlign();
    bool vykShowHiddenButtons() const { return m_showHiddenButtons; }
    void SetvykShowHiddenButtons(bool AValue);

    virtual void CreateButtons();
    virtual void DestroyButtons();
    virtual void UpdateButtons();

    // LED lamp and text line in the panel's lower left corner.
    bool vykShowLedWithLabel() const { return m_showLedWithLabel; }
    void SetvykShowLedWithLabel(bool AValue);
    void SetvykFarbe(TvykFarbenCode AValue);
    void SetvykHell(bool AValue);
    void SetvykLookBusy(bool AValue);
    void SetvykCaption(const QString& AValue);
    QString vykCaption() const { return m_caption; }
    // Only while the LED is shown.
    void vykWriteInfo(const QString& AInfo);
    void vykWriteInfo(const QString& AInfo, bool ALit);
    void vykWriteInfo(const QString& AInfo, bool ALit, TvykFarbenCode ALedColor);
    TTempLed* Led() const { return m_led; }
    TvykcxLabel* InfoLabel() const { return m_label; }

signals:
    void ClickButton(int ABtnIndex, TvykButtonPanelButtonType ABtnType);

protected:
    void resizeEvent(QResizeEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

private:
    QWidget* CreateButton(const QString& ACaption);
    QString UniqueButtonName(const QString& ACaption) const;
    void AddItem(TvykButtonPanelButtonType AType, const QString& ACaption);
    void ButtonClicked();
    void SetLayoutValue(int& AField, int AValue);
    int Ppi(int AValue) const;

    std::vector<TvykButtonPanelItem> m_items;
    QStringList m_buttons;
    TvykButtonPanelButton m_defButtons = TvykButtonPanelButton::pbCustom;
    TvykButtonPanelButtonTypes m_defButtonSet;
    int m_buttonWidth = 75;
    int m_buttonHeight = 25;
    TvykButtonPanelDirection m_direction = TvykButtonPanelDirection::diHorizontal;
    TvykButtonPanelHorzAlign m_horzAlign = TvykButtonPanelHorzAlign::haRight;
    TvykButtonPanelVertAlign m_vertAlign = TvykButtonPanelVertAlign::vaBottom;
    int m_buttonSpace = 3;
    int m_sideDistance = 4;
    bool m_showHiddenButtons = true;
    bool m_showLedWithLabel = false;
    bool m_lookBusy = false;
    bool m_hell = false;
    TvykFarbenCode m_farbe = TvykFarbenCode::fcRed;
    QString m_caption;
    TTempLed* m_led = nullptr;       // child of the panel
    TvykcxLabel* m_label = nullptr;  // child of the panel
};
