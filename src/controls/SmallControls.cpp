/*
 * Sets up thinly customised Qt widgets, of which the check box and the radio group carry the
 * logic. The check box derives its font from the parent's font and the focus, and measures its
 * width with that same font, so that the shown and the measured caption agree. The radio group
 * files its buttons in a button group under ids equal to their caption's index. Selection, lookup
 * and grid cell all follow from that id.
 */
#include "controls/SmallControls.h"

#include "foundation/Trace.h"

#include <algorithm>

#include <QGridLayout>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

TvykcxGroupBox::TvykcxGroupBox(QWidget* AParent) : QGroupBox(AParent) {
    setAutoFillBackground(false);
}

TvykPanel::TvykPanel(QWidget* AParent) : QFrame(AParent) {
    setFrameShape(QFrame::NoFrame);
}

TvykcxLabel::TvykcxLabel(QWidget* AParent) : TvykcxLabel(QString(), AParent) {}

TvykcxLabel::TvykcxLabel(const QString& AText, QWidget* AParent) : QLabel(AText, AParent) {
    setAutoFillBackground(false);
}

TvykcxCheckBox::TvykcxCheckBox(const QString& AText, QWidget* AParent)
    : QCheckBox(AText, AParent) {}

void TvykcxCheckBox::SetFocusedBold(bool AValue) {
    const TvykTraceScope trace(TvykTrace::Main(), QStringLiteral("TvykcxCheckBox.SetFocusBold"));
    // Both flags must be set before CaptionFont() runs, as it reads the second one. The width is
    // not refitted here; that waits for the next focus change.
    m_focusedBold = AValue;
    m_boldWhileFocused = AValue;
    setFont(CaptionFont());
}

QFont TvykcxCheckBox::CaptionFont() const {
    // The base is the parent's font, so a font set directly on the box is replaced by the next
    // setFont(CaptionFont()).
    QFont captionFont = parentWidget() != nullptr ? parentWidget()->font() : QFont();
    captionFont.setBold(hasFocus() && m_boldWhileFocused);
    return captionFont;
}

int TvykcxCheckBox::FittedWidth() const {
    QStyleOptionButton option;
    option.initFrom(this);
    const int checkArea = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
                          style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    // Measured with CaptionFont() rather than the current font, so the bold caption gets its full
    // width. A caption of 80 pixels with an indicator of 13 and a spacing of 6 gives 80 + 12 + 19
    // = 111.
    return QFontMetrics(CaptionFont()).horizontalAdvance(text()) + 12 + checkArea;
}

void TvykcxCheckBox::SetSize() {
    if (!AutoSize || parentWidget() == nullptr) {
        return;
    }
    TvykTrace::Main().LogMessage(QStringLiteral("TvykcxCheckBox.SetSize ") + objectName());
    setFont(CaptionFont());
    resize(FittedWidth(), height());
}

// The stock focus handling runs as well, so focus handlers still see the change.
void TvykcxCheckBox::focusInEvent(QFocusEvent* AEvent) {
    QCheckBox::focusInEvent(AEvent);
    if (m_focusedBold) {
        SetSize();
    }
}

void TvykcxCheckBox::focusOutEvent(QFocusEvent* AEvent) {
    QCheckBox::focusOutEvent(AEvent);
    if (m_focusedBold) {
        SetSize();
    }
}

TvykcxRadioGroup::TvykcxRadioGroup(QWidget* AParent) : QGroupBox(AParent) {
    new QGridLayout(this);  // owned by this group
}

void TvykcxRadioGroup::SetItems(const QStringList& ACaptions) {
    // buttons() returns a list of its own, so removing entries from the group does not disturb the
    // loop. The new buttons start unchecked, so a selection does not survive this call.
    const auto old = m_buttons.buttons();
    for (QAbstractButton* button : old) {
        m_buttons.removeButton(button);
        delete button;
    }
    for (int index = 0; index < ACaptions.size(); ++index) {
        m_buttons.addButton(new QRadioButton(ACaptions.at(index), this), index);
    }
    PlaceItems();
}

void TvykcxRadioGroup::SetColumns(int AColumns) {
    // At least 1, because PlaceItems() divides by the column count.
    m_columns = std::max(1, AColumns);
    PlaceItems();
}

// Items run across the columns, row by row.
void TvykcxRadioGroup::PlaceItems() {
    auto* grid = static_cast<QGridLayout*>(layout());
    const auto buttons = m_buttons.buttons();
    for (QAbstractButton* button : buttons) {
        grid->removeWidget(button);
    }
    for (QAbstractButton* button : buttons) {
        const int index = m_buttons.id(button);
        // With 2 columns, index 5 lands in row 5 / 2 = 2 and column 5 % 2 = 1.
        grid->addWidget(button, index / m_columns, index % m_columns);
    }
}

int TvykcxRadioGroup::ItemIndex() const {
    return m_buttons.checkedId();
}

void TvykcxRadioGroup::SetItemIndex(int AIndex) {
    if (QAbstractButton* button = m_buttons.button(AIndex)) {
        button->setChecked(true);
    } else if (QAbstractButton* checked = m_buttons.checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for a moment. An index without a button, such as -1, thereby clears the
        // selection.
        m_buttons.setExclusive(false);
        checked->setChecked(false);
        m_buttons.setExclusive(true);
    }
}

QString TvykcxRadioGroup::vykGetSelectedCaption() const {
    const QAbstractButton* checked = m_buttons.checkedButton();
    return checked != nullptr ? checked->text() : QString();
}
