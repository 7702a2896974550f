#pragma once

#include "platform/report/ReportResult.h"

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// What a label element draws.
enum class TvykLabelElementKind { Text, Barcode, Line, Box, Image };

enum class TvykLabelAlign { Left, Center, Right };

// One element of a label. Positions and sizes are millimetres from the label's
// top left corner. A line runs from the top left to the bottom right corner of
// its rectangle (a zero width or height gives a vertical or horizontal line).
struct TvykLabelElement {
    TvykLabelElementKind Kind = TvykLabelElementKind::Text;
    QRectF RectMm;
    // Text: fixed text with {Pipeline.field} or {Pipeline.field:format}
    // placeholders. Barcode: the data to encode, with the same placeholders.
    QString Text;
    QString FontFamily = QStringLiteral("DejaVu Sans");
    double FontSizePt = 10.0;
    bool Bold = false;
    TvykLabelAlign Align = TvykLabelAlign::Left;
    // Barcode: symbology name (see TvykBarcodeSymbol::SymbologyNames) and
    // whether the human-readable text is drawn under it.
    QString Symbology = QStringLiteral("code128");
    bool ShowText = true;
    // Line and box: stroke width.
    double LineWidthMm = 0.3;
    // Image: the PNG file's bytes.
    QByteArray Png;

    bool operator==(const TvykLabelElement&) const = default;
};

// A label template: page size and elements, stored as a JSON document with a
// format marker and a version so that a template of another kind or a newer
// version is refused instead of printed wrongly.
struct TvykLabelTemplate {
    static constexpr const char* kFormat = "vykLabel";
    static constexpr int kVersion = 1;

    QSizeF PageSizeMm{100.0, 60.0};
    QList<TvykLabelElement> Elements;

    bool operator==(const TvykLabelTemplate&) const = default;

    // The JSON document (UTF-8). The same template always gives the same bytes.
    QByteArray ToJson() const;
    // Reads a stored template; refuses anything that is not a template of this
    // format and version, or whose page or elements are not usable.
    static TvykReportResult FromJson(const QByteArray& json, TvykLabelTemplate& result);

    static QString KindName(TvykLabelElementKind kind);
};
