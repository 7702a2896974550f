#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>

// Group box that lets its parent's background show through.
class TvykcxGroupBox : public QGroupBox {
    Q_OBJECT

public:
    explicit TvykcxGroupBox(QWidget* AParent = nullptr);
};

// Borderless panel.
class TvykPanel : public QFrame {
    Q_OBJECT

public:
    explicit TvykPanel(QWidget* AParent = nullptr);
};

// Transparent label.
class TvykcxLabel : public QLabel {
    Q_OBJECT

public:
    explicit TvykcxLabel(QWidget* AParent = nullptr);
    explicit TvykcxLabel(const QString& AText, QWidget* AParent = nullptr);
};

// Check box that fits its width to its caption whenever it gains or loses the
// focus, and can show its caption bold while focused.
class TvykcxCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit TvykcxCheckBox(const QString& AText = QString(), QWidget* AParent = nullptr);

    bool FocusedBold() const { return m_focusedBold; }
    // Also switches the bold caption of the focused state on or off.
    void SetFocusedBold(bool AValue);
    bool AutoSize = true;

    // Caption width + 12 + the width of the check area.
    int FittedWidth() const;

protected:
    void focusInEvent(QFocusEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;

private:
    void SetSize();
    QFont CaptionFont() const;

    bool m_focusedBold = true;
    // The constructor sets the flag only; the focused caption turns bold when
    // the flag is set explicitly.
    bool m_boldWhileFocused = false;
};

// Group of radio buttons made from a list of captions.
class TvykcxRadioGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit TvykcxRadioGroup(QWidget* AParent = nullptr);

    void SetItems(const QStringList& ACaptions);
    // -1 when none is selected.
    int ItemIndex() const;
    void SetItemIndex(int AIndex);
    // The selected item's caption; empty when none is selected.
    QString vykGetSelectedCaption() const;
    // Items side by side in this many columns (1: one below the other).
    int Columns() const { return m_columns; }
    void SetColumns(int AColumns);
    QAbstractButton* Item(int AIndex) const { return m_buttons.button(AIndex); }

private:
    void PlaceItems();

    QButtonGroup m_buttons;
    int m_columns = 1;
};
