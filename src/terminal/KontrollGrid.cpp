/*
 * Supplies two-line grid rows: the model turns a list of column descriptions into table columns
 * and answers the roles, and the delegate paints from those answers. The kind in Art decides text,
 * alignment and check mark in the model, so the delegate knows nothing of fields. It asks only for
 * HakenRole and PreviewRole beyond the standard item data. Row height comes from ZeilenHoehe,
 * which has to fit the halves that paint divides a row into.
 */
#include "terminal/KontrollGrid.h"

#include "core/DatasetColumns.h"
#include "core/ScanRules.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include <utility>

TKontrollGridModel::TKontrollGridModel(const QList<TKontrollSpalte>& ASpalten, QString APreviewFeld,
                                       QObject* AParent)
    : TvykMemTableModel(AParent), m_spalten(ASpalten), m_previewFeld(std::move(APreviewFeld)) {
    // Model column n must stay entry n of m_spalten: data, headerData and DisplayText look up the
    // kind by column index.
    QList<TvykGridColumn> columns;
    for (const TKontrollSpalte& spalte : m_spalten) {
        columns << TvykGridColumn{spalte.Feld, spalte.Titel, {}};
    }
    SetColumns(columns);
}

QVariant TKontrollGridModel::data(const QModelIndex& AIndex, int ARole) const {
    // The role cases below read m_spalten and the data set directly, so an index outside the
    // described columns or a model without a data set is left to the base class.
    if (!AIndex.isValid() || AIndex.column() >= m_spalten.size() || DataSet() == nullptr) {
        return TvykMemTableModel::data(AIndex, ARole);
    }
    const TKontrollSpaltenArt art = m_spalten.at(AIndex.column()).Art;
    switch (ARole) {
        case PreviewRole: {
            // The field is looked up by name and need not be a grid column. The answer is the same
            // in every column of the row, which lets each cell paint its slice of one text.
            const int feld = DataSet()->FindField(m_previewFeld);
            return feld >= 0 ? CellValue(AIndex.row(), feld).toString() : QString();
        }
        case HakenRole: {
            // An empty variant reads as false, so the delegate can ask this role in any column and
            // draws text where it gets one.
            if (art != TKontrollSpaltenArt::ksaHaken) {
                return {};
            }
            const QVariant value = TvykMemTableModel::data(AIndex, ValueRole);
            return value.isValid() && value.toBool();
        }
        case Qt::DisplayRole:
            // Without this the value of the field would appear as text in a check-mark cell.
            if (art == TKontrollSpaltenArt::ksaHaken) {
                return QString();
            }
            break;
        case Qt::TextAlignmentRole:
            if (art == TKontrollSpaltenArt::ksaText) {
                return QVariant::fromValue<int>(Qt::AlignLeft | Qt::AlignVCenter);
            }
            if (art == TKontrollSpaltenArt::ksaHaken) {
                return QVariant::fromValue<int>(Qt::AlignCenter);
            }
            return QVariant::fromValue<int>(Qt::AlignRight | Qt::AlignVCenter);
        default:
            break;
    }
    return TvykMemTableModel::data(AIndex, ARole);
}

QVariant TKontrollGridModel::headerData(int ASection, Qt::Orientation AOrientation,
                                        int ARole) const {
    // Only the header of number and quantity columns is moved to the right, over their
    // right-aligned cells; check-mark headers keep the base alignment although their cells are
    // centred.
    if (ARole == Qt::TextAlignmentRole && AOrientation == Qt::Horizontal && ASection >= 0 &&
        ASection < m_spalten.size()) {
        const TKontrollSpaltenArt art = m_spalten.at(ASection).Art;
        if (art == TKontrollSpaltenArt::ksaZahl || art == TKontrollSpaltenArt::ksaMengeEinheit) {
            return QVariant::fromValue<int>(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    return TvykMemTableModel::headerData(ASection, AOrientation, ARole);
}

QString TKontrollGridModel::DisplayText(int ARow, int AColumn, const QVariant& AValue) const {
    if (AColumn < m_spalten.size() &&
        m_spalten.at(AColumn).Art == TKontrollSpaltenArt::ksaMengeEinheit && AValue.isValid()) {
        // The unit comes from the same row, not from the column. With 2.5 and "kg" the text is
        // FormatMenge(2.5), a blank and "kg"; if the field is absent, only the number and the
        // blank remain. An invalid value never gets a unit.
        const int einh = DataSet()->FindField(PapColumns::art_einh);
        const QString unit = einh >= 0 ? CellValue(ARow, einh).toString() : QString();
        return FormatMenge(AValue.toDouble()) + QLatin1Char(' ') + unit;
    }
    return TvykMemTableModel::DisplayText(ARow, AColumn, AValue);
}

namespace {

constexpr int kRand = 6;

void ZeichneHaken(QPainter& APainter, const QRect& AFeld) {
    // The mark fills 70 % of the shorter side, in whole pixels. In a field 60 wide and 27 high
    // that is 27 * 7 / 10 = 18, and the pen is 18 / 7, about 2.6 wide; small marks keep a pen of
    // 2.
    const int seite = std::min(AFeld.width(), AFeld.height()) * 7 / 10;
    const QRectF box(AFeld.center().x() - seite / 2.0, AFeld.center().y() - seite / 2.0, seite,
                     seite);
    QPainterPath haken;
    haken.moveTo(box.left() + box.width() * 0.1, box.top() + box.height() * 0.55);
    haken.lineTo(box.left() + box.width() * 0.4, box.top() + box.height() * 0.85);
    haken.lineTo(box.left() + box.width() * 0.95, box.top() + box.height() * 0.15);
    APainter.setRenderHint(QPainter::Antialiasing, true);
    APainter.setPen(QPen(QColor(0x00, 0x80, 0x00), std::max(2.0, seite / 7.0), Qt::SolidLine,
                         Qt::RoundCap, Qt::RoundJoin));
    APainter.drawPath(haken);
}

}  // namespace

void TPreviewZeilenDelegate::paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
                                   const QModelIndex& AIndex) const {
    QStyleOptionViewItem opt = AOption;
    initStyleOption(&opt, AIndex);
    // Text and alignment are taken before the option is emptied, because the style call would
    // otherwise draw the text over the full height and the lines below would draw it again.
    const QString text = opt.text;
    const Qt::Alignment ausrichtung = opt.displayAlignment;
    const QWidget* widget = AOption.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();

    // Background, alternate rows and selection as the style draws them.
    opt.text.clear();
    opt.icon = QIcon();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, APainter, widget);

    const QRect zelle = AOption.rect;
    // The upper half rounds down and the lower takes the rest, so no pixel is lost: a height of 55
    // gives 27 and 28.
    QRect oben = zelle;
    oben.setHeight(zelle.height() / 2);
    QRect unten = zelle;
    unten.setTop(oben.bottom() + 1);
    const bool markiert = AOption.state.testFlag(QStyle::State_Selected);
    const QColor schrift =
        AOption.palette.color(markiert ? QPalette::HighlightedText : QPalette::Text);

    // Pen, font, clipping and the antialiasing set by ZeichneHaken must not leak into the next
    // cell, as the view uses one painter for them.
    APainter->save();
    if (AIndex.data(TKontrollGridModel::HakenRole).toBool()) {
        ZeichneHaken(*APainter, oben);
    } else {
        APainter->setPen(schrift);
        APainter->setFont(AOption.font);
        const QRect feld = oben.adjusted(kRand, 0, -kRand, 0);
        APainter->drawText(feld, static_cast<int>(ausrichtung),
                           AOption.fontMetrics.elidedText(text, Qt::ElideRight, feld.width()));
    }

    // The preview line runs across the row: each cell draws its part of it.
    const auto* view = qobject_cast<const QAbstractItemView*>(widget);
    // Start and width are measured from column 0, not from this cell, so the text and its elision
    // are identical in every cell and the slices join. With column 0 at -100 after scrolling and a
    // viewport of 800, the width is 900 and the text still ends at the viewport's right edge.
    const int zeileLinks =
        view != nullptr ? view->visualRect(AIndex.siblingAtColumn(0)).left() : zelle.left();
    const int breite = view != nullptr ? view->viewport()->width() - zeileLinks : zelle.width();
    QFont previewFont = AOption.font;
    previewFont.setItalic(true);
    // The whole preview is drawn each time; the clip keeps just the part that lies in this cell
    // and protects the neighbours.
    APainter->setClipRect(unten);
    APainter->setFont(previewFont);
    APainter->setPen(markiert ? schrift : QColor(0x00, 0x00, 0x80));
    const QRect previewFeld(zeileLinks + kRand, unten.top(), breite - 2 * kRand, unten.height());
    APainter->drawText(previewFeld, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(previewFont)
                           .elidedText(AIndex.data(TKontrollGridModel::PreviewRole).toString(),
                                       Qt::ElideRight, previewFeld.width()));
    APainter->setClipping(false);
    APainter->setPen(QColor(0xC0, 0xC0, 0xC0));
    APainter->drawLine(zelle.bottomLeft(), zelle.bottomRight());
    APainter->restore();
}

QSize TPreviewZeilenDelegate::sizeHint(const QStyleOptionViewItem& AOption,
                                       const QModelIndex& AIndex) const {
    QSize size = QStyledItemDelegate::sizeHint(AOption, AIndex);
    // The base class measures a single line; only its width is kept.
    size.setHeight(ZeilenHoehe(AOption.fontMetrics));
    return size;
}

int TPreviewZeilenDelegate::ZeilenHoehe(const QFontMetrics& AMetrics) {
    // With a font height of 23 this gives 2 * 23 + 8 = 54, so each half has 27 and 4 pixels to
    // spare.
    return 2 * AMetrics.height() + 8;
}
