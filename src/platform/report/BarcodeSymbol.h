#pragma once

#include "platform/report/ReportResult.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;

// A barcode encoded by zint, kept as vector shapes in zint's units (multiples
// of the narrowest bar) so that it can be drawn sharp at any resolution.
class TvykBarcodeSymbol {
public:
    struct TextItem {
        QPointF Position;  // baseline point, as zint gives it
        double FontSize = 0;
        int HAlign = 0;  // 0 centre, 1 left, 2 right
        QString Text;
    };

    // The symbologies a template may name ("code128", "gs1-128", "ean13",
    // "code39", "interleaved2of5", "qrcode", "datamatrix").
    static QStringList SymbologyNames();

    // Encodes the data; fails with zint's reason for an unknown symbology or data
    // the symbology cannot carry.
    TvykReportResult Encode(const QString& symbology, const QString& data, bool showText);

    QSizeF Size() const { return m_size; }
    bool IsTwoDimensional() const { return m_twoDimensional; }
    const QList<QRectF>& Bars() const { return m_bars; }
    const QList<TextItem>& Texts() const { return m_texts; }

    // Draws the symbol into the rectangle (painter units): a linear code fills
    // it, a two-dimensional one keeps its proportions, centred.
    void Draw(QPainter& painter, const QRectF& target) const;

private:
    QSizeF m_size;
    bool m_twoDimensional = false;
    QList<QRectF> m_bars;
    QList<TextItem> m_texts;
};
