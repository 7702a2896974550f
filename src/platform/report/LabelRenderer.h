#pragma once

#include "platform/report/LabelData.h"
#include "platform/report/LabelTemplate.h"
#include "platform/report/ReportResult.h"

#include <QStringList>

class QImage;
class QIODevice;
class QPainter;
class QPaintDevice;

// Draws a label template with its data. One renderer serves the printer, the
// preview, the designer and PDF files, so every output shows the same label.
class TvykLabelRenderer {
public:
    struct Outcome {
        TvykReportResult Result;
        // Placeholders whose pipeline or field the data does not have.
        QStringList MissingFields;
    };

    // Draws the label into target (painter units; the page is scaled to fill
    // it). Fails when a barcode cannot be encoded or an image not read; the
    // label is then incomplete and must not be used.
    static Outcome Render(QPainter& painter, const QRectF& target, const TvykLabelTemplate& label,
                          const TvykLabelData& data);

    // The label as an image at the given resolution (dots per inch).
    static Outcome RenderToImage(const TvykLabelTemplate& label, const TvykLabelData& data, int dpi,
                                 QImage& image);

    // The label as a one-page PDF of the label's size.
    static Outcome RenderToPdf(const TvykLabelTemplate& label, const TvykLabelData& data,
                               QIODevice& device);
    static Outcome RenderToPdf(const TvykLabelTemplate& label, const TvykLabelData& data,
                               const QString& fileName);
};
