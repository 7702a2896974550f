/*
 * Each setter stores its value and calls Changed, which refills the drawn label and places it
 * again. PaintLabel alone decides whether a label exists: it deletes, creates, reparents, sizes
 * and moves it from the edit's current geometry, so it can be repeated at will. A label has either
 * a positive fixed width or a measured one, and the setters clear one when they establish the
 * other.
 */
#include "controls/EditLabel.h"

#include "foundation/GuiFunctions.h"

#include <QFontMetrics>

TvykCustomEditLabel::TvykCustomEditLabel(bool AIsVorLabel) : m_isVorLabel(AIsVorLabel) {}

TvykCustomEditLabel::~TvykCustomEditLabel() {
    // The QPointer is null when the edit's parent has already destroyed the label, so it is not
    // deleted twice.
    delete m_label.data();
}

int TvykCustomEditLabel::Ppi(int value) const {
    // The drawn label's screen decides the scale, then the edit's; with neither, the value is
    // returned unscaled.
    const QPaintDevice* device = m_label ? static_cast<QPaintDevice*>(m_label.data())
                                         : static_cast<QPaintDevice*>(m_master.data());
    return device != nullptr ? TvykGuiFunctions::GetRealVallue4CurrentPPI(value, device) : value;
}

void TvykCustomEditLabel::Changed() {
    FillLabel();
    PaintLabel();
}

void TvykCustomEditLabel::MeasureAutoSize() {
    if (m_label) {
        m_widthAutoSize = m_label->fontMetrics().horizontalAdvance(m_text) + 4;
    }
}

void TvykCustomEditLabel::SetAlignment(Qt::Alignment AValue) {
    m_alignment = AValue;
    Changed();
}

void TvykCustomEditLabel::SetAutoSize(bool AValue) {
    if (m_autoSize == AValue) {
        return;
    }
    m_autoSize = AValue;
    // Measured before the branches, because switching off takes this width over: with a measured
    // 54 and no fixed width, m_width becomes 54 and m_widthAutoSize 0.
    MeasureAutoSize();
    if (AValue) {
        m_width = 0;
    } else {
        if (m_width == 0) {
            m_width = m_widthAutoSize;
        }
        m_widthAutoSize = 0;
    }
    Changed();
}

void TvykCustomEditLabel::SetVisible(bool AValue) {
    if (m_visible != AValue) {
        m_visible = AValue;
        Changed();
    }
}

void TvykCustomEditLabel::SetMargin(int AValue) {
    if (m_margin != AValue) {
        m_margin = AValue;
        Changed();
    }
}

void TvykCustomEditLabel::SetWidth(int AValue) {
    if (m_width == AValue) {
        return;
    }
    m_width = AValue;
    // A positive width ends auto sizing. Setting 0 leaves the flag alone, and the label is then
    // sized by its content.
    if (AValue > 0) {
        m_autoSize = false;
        m_widthAutoSize = 0;
    }
    Changed();
}

void TvykCustomEditLabel::SetUseMasterStyleController(bool AValue) {
    if (m_useMasterStyleController != AValue) {
        m_useMasterStyleController = AValue;
        Changed();
    }
}

void TvykCustomEditLabel::SetPosition(TvykcxLabelPos AValue) {
    if (m_position != AValue) {
        m_position = AValue;
        Changed();
    }
}

void TvykCustomEditLabel::SetText(const QString& AValue) {
    if (m_text == AValue) {
        return;
    }
    m_text = AValue;
    if (m_width == 0 || m_autoSize) {
        MeasureAutoSize();
    }
    // Without a fixed width, a new text switches auto sizing on, even if it was switched off
    // before.
    if (m_width == 0) {
        m_autoSize = true;
    }
    Changed();
}

// Needs an edit that has a parent; PaintLabel checks both before it calls this.
void TvykCustomEditLabel::CreateLabel() {
    auto* label = new QLabel(m_master->parentWidget());  // owned by the edit's parent
    label->setObjectName(m_master->objectName() + QStringLiteral("_Label"));
    label->setBuddy(m_master);
    label->setAttribute(Qt::WA_TranslucentBackground);
    m_label = label;
    FillLabel();
}

void TvykCustomEditLabel::FillLabel() {
    if (!m_label) {
        return;
    }
    m_label->setAlignment(m_alignment | Qt::AlignVCenter);
    m_label->setText(m_text);
    if (m_width == 0 || m_autoSize) {
        m_label->adjustSize();
    } else {
        m_label->resize(Ppi(m_width), m_label->height());
    }
}

void TvykCustomEditLabel::PaintLabel() {
    if (!m_visible) {
        // Deleting sets m_label to null through the QPointer, so a later visible PaintLabel builds
        // a new label from the stored settings.
        delete m_label.data();
        return;
    }
    if (!m_master || m_master->parentWidget() == nullptr) {
        return;
    }
    if (!m_label) {
        CreateLabel();
    }
    QLabel& label = *m_label;
    const QWidget& edit = *m_master;
    if (m_useMasterStyleController) {
        // The font comes before the sizing below, which depends on it.
        label.setFont(edit.font());
        label.resize(label.width(), edit.height() + 2);
    }
    // Qt hides a widget when its parent changes, so this must come before setVisible.
    if (label.parentWidget() != edit.parentWidget()) {
        label.setParent(edit.parentWidget());
    }
    // isVisibleTo ignores whether the parent itself is shown yet, so the label of an edit in a
    // window still closed appears together with that window.
    label.setVisible(edit.isVisibleTo(edit.parentWidget()));
    if (m_width > 0 && !m_autoSize) {
        label.resize(Ppi(m_width), label.sizeHint().height());
    } else {
        label.adjustSize();
    }
    int left = label.x();
    int top = label.y();
    const bool at96 = label.logicalDpiY() == TvykGuiFunctions::kDesignPpi;
    switch (m_position) {
        case TvykcxLabelPos::lpLeft:
        case TvykcxLabelPos::lpRight:
            // At most one of the two widths counts here. Unscaled, an edit at x 200 with a fixed
            // width of 80 and a margin of 2 puts the label at 200 - 80 - 0 - 2 = 118.
            left = m_position == TvykcxLabelPos::lpLeft
                       ? edit.x() - Ppi(m_width) - Ppi(m_widthAutoSize) - Ppi(m_margin)
                       : edit.x() + edit.width() + m_margin;
            // Centres the label on the edit: y 10, edit height 24 and label height 16 give 10 + 4
            // = 14, or 13 at the design resolution.
            top = edit.y() + (edit.height() - label.height()) / 2 - (at96 ? 1 : 0);
            break;
        case TvykcxLabelPos::lpTop:
        case TvykcxLabelPos::lpBottom:
            top = m_position == TvykcxLabelPos::lpTop ? edit.y() - (label.height() + m_margin)
                                                      : edit.y() + edit.height() + m_margin;
            if (m_alignment & Qt::AlignRight) {
                left = edit.x() + edit.width() - label.width() - 1;
            } else if (!(m_alignment & Qt::AlignHCenter)) {
                left = edit.x() + 1;
            }
            break;
    }
    label.move(left, top);
}

void TvykCustomEditLabel::DoEnabled(bool AEnabled) {
    if (m_label) {
        m_label->setEnabled(AEnabled);
    }
}

// Only the drawn label is hidden or shown; m_visible keeps its setting, so the label survives
// while the edit is hidden.
void TvykCustomEditLabel::DoVisibleChanged(bool AVisible) {
    if (m_label) {
        m_label->setVisible(AVisible);
    }
}
