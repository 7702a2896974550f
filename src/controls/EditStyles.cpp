/*
 * Turns a kind of edit style into two background colours and puts the one that fits the current
 * focus into a widget's palette; it does not watch the focus, so ApplyTo has to run again when
 * that changes.
 */
#include "controls/EditStyles.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

TvykEditStyle TvykEditStyle::ForKind(TvykEditStyleTyp AKind) {
    const QPalette system = QApplication::palette();
    switch (AKind) {
        case TvykEditStyleTyp::estError:
            return {vykColorFromBgr(vykEditColors::kErrorLight),
                    vykColorFromBgr(vykEditColors::kErrorFocused)};
        case TvykEditStyleTyp::estReadOnly:
            // The invalid second colour makes ApplyTo use the first one with focus too.
            return {system.color(QPalette::ToolTipBase), QColor()};
        case TvykEditStyleTyp::estStandard:
        case TvykEditStyleTyp::estNone:
            break;
    }
    return {system.color(QPalette::Base), vykColorFromBgr(vykEditColors::kMoneyGreen)};
}

void TvykEditStyle::ApplyTo(QWidget& AEdit) const {
    const QColor colour = AEdit.hasFocus() && FocusedColor.isValid() ? FocusedColor : Color;
    QPalette palette = AEdit.palette();
    if (palette.color(QPalette::Base) != colour) {
        palette.setColor(QPalette::Base, colour);
        AEdit.setPalette(palette);
    }
}
