#pragma once

#include "controls/MemTableModel.h"

#include <QStyledItemDelegate>

// How a column of the control grids shows its field.
enum class TKontrollSpaltenArt {
    ksaText,
    ksaZahl,          // right-aligned
    ksaMengeEinheit,  // ",0.000", a blank and the row's "art_einh", right-aligned
    ksaHaken          // a check mark when true
};

struct TKontrollSpalte {
    QString Feld;
    QString Titel;
    TKontrollSpaltenArt Art = TKontrollSpaltenArt::ksaText;
};

// Model of the control view's grids: the given columns, and for each record a
// preview text (an article text) that the delegate writes on a second line
// under the record.
class TKontrollGridModel : public TvykMemTableModel {
    Q_OBJECT

public:
    // The preview text of a row (any column).
    static constexpr int PreviewRole = Qt::UserRole + 10;
    // Whether a check-mark column shows its mark.
    static constexpr int HakenRole = Qt::UserRole + 11;

    TKontrollGridModel(const QList<TKontrollSpalte>& ASpalten, QString APreviewFeld,
                       QObject* AParent = nullptr);

    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation,
                        int ARole = Qt::DisplayRole) const override;

protected:
    QString DisplayText(int ARow, int AColumn, const QVariant& AValue) const override;

private:
    QList<TKontrollSpalte> m_spalten;
    QString m_previewFeld;
};

// Draws each record on two lines: its cells above and the model's preview text
// below, across the whole row; a line under each record.
class TPreviewZeilenDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
               const QModelIndex& AIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;

    // Row height for the view's font: two lines and a margin.
    static int ZeilenHoehe(const QFontMetrics& AMetrics);
};
