/*
 * Carries out label jobs with Qt's printing classes: straight to the default printer, in a print
 * preview, or in the designer. Print and Preview share SetLabelPage for the paper and PaintOn for
 * the drawing, so both lay out the label the same way. Print alone runs Preflight first and stops
 * on its failure, while Preview draws what it can and hands back the outcome afterwards.
 */
#include "platform/report/widgets/LabelWindowsOutput.h"

#include "platform/report/LabelRenderer.h"
#include "platform/report/widgets/LabelDesigner.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPicture>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

void SetLabelPage(QPrinter& printer, const TvykLabelJob& job) {
    // Full-page painting puts the origin at the corner of the paper instead of the printable area,
    // which PaintOn relies on when it draws from (0, 0).
    printer.setFullPage(true);
    printer.setDocName(job.Title);
    printer.setPageLayout(QPageLayout(QPageSize(job.Template.PageSizeMm, QPageSize::Millimeter),
                                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                      QPageLayout::Millimeter));
}

// Draws the label once without a device, so that an incomplete label (a barcode
// that cannot be encoded) is refused before a print job exists.
TvykReportResult Preflight(const TvykLabelJob& job) {
    // The picture merely records the drawing commands and is dropped; just the renderer's outcome
    // matters.
    QPicture picture;
    QPainter painter(&picture);
    return TvykLabelRenderer::Render(painter, QRectF(QPointF(0, 0), job.Template.PageSizeMm),
                                     job.Template, job.Data)
        .Result;
}

// The preview shows what could be drawn; its failure is reported when it closes.
TvykReportResult PaintOn(QPrinter& printer, const TvykLabelJob& job) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        return TvykReportResult::Failed(
            QStringLiteral("Drucker \"%1\" ist nicht bereit").arg(printer.printerName()));
    }
    // The page in device pixels: 100 mm at 600 dpi come to about 2362. The renderer scales the
    // label into this rectangle.
    const QRectF page = printer.pageLayout().fullRectPixels(printer.resolution());
    const TvykLabelRenderer::Outcome outcome = TvykLabelRenderer::Render(
        painter, QRectF(QPointF(0, 0), page.size()), job.Template, job.Data);
    if (!outcome.Result.Success) {
        painter.end();
        return outcome.Result;
    }
    // Some failures show only when the print job is closed, so the result of end() counts too.
    if (!painter.end()) {
        return TvykReportResult::Failed(
            QStringLiteral("Druck auf \"%1\" fehlgeschlagen").arg(printer.printerName()));
    }
    return TvykReportResult::Ok();
}

}  // namespace

TvykReportResult TvykLabelWindowsOutput::Print(const TvykLabelJob& job) {
    // Comes before the printer lookup, so an incomplete label is reported even where no default
    // printer is set up.
    const TvykReportResult complete = Preflight(job);
    if (!complete.Success) {
        return complete;
    }
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (defaultPrinter.isNull()) {
        return TvykReportResult::Failed(
            QStringLiteral("Kein Standarddrucker eingerichtet: Etikett \"%1\" nicht gedruckt")
                .arg(job.Title));
    }
    QPrinter printer(defaultPrinter, QPrinter::HighResolution);
    SetLabelPage(printer, job);
    return PaintOn(printer, job);
}

TvykReportResult TvykLabelWindowsOutput::Preview(const TvykLabelJob& job) {
    QPrinter printer(QPrinter::HighResolution);
    SetLabelPage(printer, job);
    TvykReportResult result = TvykReportResult::Ok();
    QPrintPreviewDialog dialog(&printer, m_parent);
    dialog.setWindowTitle(QStringLiteral("Vorschau: %1").arg(job.Title));
    // The dialog may ask for its pages more than once, and each pass overwrites the result, so the
    // last one is returned. Capturing by reference works because exec() returns before job and
    // result go out of scope.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&job, &result](QPrinter* target) { result = PaintOn(*target, job); });
    dialog.exec();
    return result;
}

TvykLabelDesignResult TvykLabelWindowsOutput::Design(const TvykLabelJob& job) {
    TvykLabelDesigner designer(job.Template, job.Data, m_parent);
    designer.setWindowTitle(QStringLiteral("Etikett gestalten: %1").arg(job.Title));
    // The dialog's return value is not needed: if nothing was saved, SavedTemplate still holds the
    // job's own template and Saved is false.
    designer.exec();
    TvykLabelDesignResult result;
    result.Result = TvykReportResult::Ok();
    result.Saved = designer.WasSaved();
    result.Template = designer.SavedTemplate();
    return result;
}
