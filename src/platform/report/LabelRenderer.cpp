/*
 * Paints a label template onto a painter, and offers an image and a PDF page as ready-made targets
 * for the same drawing. Both of these work out the page size in device units and then call Render,
 * which hands the elements one by one to an ElementPainter. That painter converts millimetres to
 * device units with a single scale and writes problems into the Outcome it shares with Render. A
 * bad barcode or image does not stop the drawing, so the caller has to check the Outcome before
 * using the label.
 */
#include "platform/report/LabelRenderer.h"

#include "platform/report/BarcodeSymbol.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kPointsPerInch = 72.0;
// Used both for the writer and for the page rectangle in RenderToPdf; the two must agree or the
// label would not match the page size.
constexpr int kPdfResolution = 1200;

// Lives for one Render call. It holds references to the painter, the data and the outcome, so it
// must not outlive them.
class ElementPainter {
public:
    // The scale comes from the width alone and serves both axes, so shapes are not distorted: a
    // 100 mm page on a target 1000 units wide gives 10 units per millimetre. The page width must
    // not be zero, which Render checks beforehand.
    ElementPainter(QPainter& painter, const QRectF& target, const TvykLabelTemplate& label,
                   const TvykLabelData& data, TvykLabelRenderer::Outcome& outcome)
        : m_painter(painter),
          m_origin(target.topLeft()),
          m_scale(target.width() / label.PageSizeMm.width()),
          m_data(data),
          m_outcome(outcome) {}

    void Paint(const TvykLabelElement& element) {
        const QRectF rect = ToDevice(element.RectMm);
        switch (element.Kind) {
            case TvykLabelElementKind::Text:
                PaintText(element, rect);
                break;
            case TvykLabelElementKind::Barcode:
                PaintBarcode(element, rect);
                break;
            case TvykLabelElementKind::Line:
                m_painter.setPen(Pen(element));
                m_painter.drawLine(rect.topLeft(), rect.bottomRight());
                break;
            case TvykLabelElementKind::Box:
                m_painter.setPen(Pen(element));
                // The painter may still carry a brush from its caller, which would fill the box
                // and cover elements drawn before it.
                m_painter.setBrush(Qt::NoBrush);
                m_painter.drawRect(rect);
                break;
            case TvykLabelElementKind::Image:
                PaintImage(element, rect);
                break;
        }
    }

private:
    QRectF ToDevice(const QRectF& mm) const {
        return QRectF(m_origin.x() + mm.x() * m_scale, m_origin.y() + mm.y() * m_scale,
                      mm.width() * m_scale, mm.height() * m_scale);
    }

    QPen Pen(const TvykLabelElement& element) const {
        QPen pen(Qt::black);
        // At least one device unit, so that thin lines stay visible at low resolution: 0.3 mm at 2
        // units per millimetre would be 0.6 and becomes 1.
        pen.setWidthF(std::max(element.LineWidthMm * m_scale, 1.0));
        return pen;
    }

    // Keeps the first reason only; later failures do not overwrite it, and painting goes on with
    // the next element.
    void Fail(const QString& reason) {
        if (m_outcome.Result.Success) {
            m_outcome.Result = TvykReportResult::Failed(reason);
        }
    }

    void PaintText(const TvykLabelElement& element, const QRectF& rect) {
        QFont font(element.FontFamily);
        font.setBold(element.Bold);
        // Points become millimetres and then device units: 10 pt are about 3.53 mm, at 10 units
        // per millimetre 35 pixels. Setting a pixel size keeps the text in proportion to the label
        // whatever resolution the device reports.
        const double pixels = element.FontSizePt / kPointsPerInch * kMmPerInch * m_scale;
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
        m_painter.setFont(font);
        m_painter.setPen(Qt::black);
        const Qt::Alignment horizontal = element.Align == TvykLabelAlign::Center  ? Qt::AlignHCenter
                                         : element.Align == TvykLabelAlign::Right ? Qt::AlignRight
                                                                                  : Qt::AlignLeft;
        m_painter.drawText(
            rect, static_cast<int>(horizontal | Qt::AlignVCenter),
            TvykLabelFieldText::Expand(element.Text, m_data, &m_outcome.MissingFields));
    }

    void PaintBarcode(const TvykLabelElement& element, const QRectF& rect) {
        const QString data =
            TvykLabelFieldText::Expand(element.Text, m_data, &m_outcome.MissingFields);
        TvykBarcodeSymbol symbol;
        // The placeholders are already expanded here, so whether the data can be encoded depends
        // on the record and not only on the template. On failure the place stays blank.
        const TvykReportResult encoded = symbol.Encode(element.Symbology, data, element.ShowText);
        if (!encoded.Success) {
            Fail(encoded.Info);
            return;
        }
        symbol.Draw(m_painter, rect);
    }

    void PaintImage(const TvykLabelElement& element, const QRectF& rect) {
        QImage image;
        if (!image.loadFromData(element.Png, "PNG")) {
            Fail(QStringLiteral("Bild im Etikett kann nicht gelesen werden"));
            return;
        }
        // The image keeps its proportions and is centred in the rectangle: 200 x 100 pixels in a
        // 50 x 50 rectangle become 50 x 25, placed 12.5 units down.
        const QSizeF fitted = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
        const QRectF placed(rect.x() + (rect.width() - fitted.width()) / 2,
                            rect.y() + (rect.height() - fitted.height()) / 2, fitted.width(),
                            fitted.height());
        m_painter.drawImage(placed, image);
    }

    QPainter& m_painter;
    QPointF m_origin;
    double m_scale;  // device units per millimetre
    const TvykLabelData& m_data;
    TvykLabelRenderer::Outcome& m_outcome;
};

}  // namespace

TvykLabelRenderer::Outcome TvykLabelRenderer::Render(QPainter& painter, const QRectF& target,
                                                     const TvykLabelTemplate& label,
                                                     const TvykLabelData& data) {
    Outcome outcome{TvykReportResult::Ok(), {}};
    // Has to come before the ElementPainter, which divides by the page width. Nothing has been
    // drawn or changed on the painter at this point.
    if (label.PageSizeMm.isEmpty() || target.isEmpty()) {
        outcome.Result = TvykReportResult::Failed(QStringLiteral("Etikett ohne Seitengröße"));
        return outcome;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Elements reaching beyond the label are cut off at its edge. The clip, the render hint and
    // the pens and fonts set by the elements are undone by restore.
    painter.setClipRect(target);
    ElementPainter elements(painter, target, label, data, outcome);
    // List order is drawing order, so a later element covers an earlier one.
    for (const TvykLabelElement& element : label.Elements) {
        elements.Paint(element);
    }
    painter.restore();
    // The same placeholder may occur in several elements; it is reported once.
    outcome.MissingFields.removeDuplicates();
    return outcome;
}

TvykLabelRenderer::Outcome TvykLabelRenderer::RenderToImage(const TvykLabelTemplate& label,
                                                            const TvykLabelData& data, int dpi,
                                                            QImage& image) {
    // Millimetres to pixels, rounded: 100 x 60 mm at 300 dpi give 1181 x 709.
    const QSize size(static_cast<int>(std::lround(label.PageSizeMm.width() / kMmPerInch * dpi)),
                     static_cast<int>(std::lround(label.PageSizeMm.height() / kMmPerInch * dpi)));
    // At least one pixel each way, because a painter cannot work on a null image. An empty page
    // size is then refused by Render.
    image = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / kMmPerInch * 1000));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // A new QImage has undefined pixels, so the background must be filled before anything is
    // drawn.
    image.fill(Qt::white);
    QPainter painter(&image);
    return Render(painter, QRectF(QPointF(0, 0), QSizeF(image.size())), label, data);
}

TvykLabelRenderer::Outcome TvykLabelRenderer::RenderToPdf(const TvykLabelTemplate& label,
                                                          const TvykLabelData& data,
                                                          QIODevice& device) {
    QPdfWriter writer(&device);
    writer.setResolution(kPdfResolution);
    // The layout must be set before the painter begins, since that starts the first page. Zero
    // margins put the painter's origin at the corner of the paper, where the label's coordinates
    // start.
    writer.setPageLayout(QPageLayout(QPageSize(label.PageSizeMm, QPageSize::Millimeter),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer)) {
        return {TvykReportResult::Failed(QStringLiteral("PDF kann nicht geschrieben werden")), {}};
    }
    const QRectF page(QPointF(0, 0),
                      QSizeF(label.PageSizeMm.width() / kMmPerInch * kPdfResolution,
                             label.PageSizeMm.height() / kMmPerInch * kPdfResolution));
    Outcome outcome = Render(painter, page, label, data);
    // Ending the painter completes the document, so writing can still fail here. An earlier
    // failure from Render keeps its own reason.
    if (!painter.end() && outcome.Result.Success) {
        outcome.Result =
            TvykReportResult::Failed(QStringLiteral("PDF kann nicht geschrieben werden"));
    }
    return outcome;
}

TvykLabelRenderer::Outcome TvykLabelRenderer::RenderToPdf(const TvykLabelTemplate& label,
                                                          const TvykLabelData& data,
                                                          const QString& fileName) {
    QFile file(fileName);
    // An existing file is emptied before drawing starts, so its old content is gone even if the
    // outcome is a failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return {
            TvykReportResult::Failed(QStringLiteral("PDF-Datei %1 kann nicht angelegt werden: %2")
                                         .arg(fileName, file.errorString())),
            {}};
    }
    return RenderToPdf(label, data, file);
}
