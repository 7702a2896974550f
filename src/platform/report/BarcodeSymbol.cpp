/*
 * Encodes text as a barcode with the Zint library and paints the result as vector shapes. Encode
 * has Zint lay out the symbol in its own units and copies the size, bars and captions into
 * members; Draw only reads these and scales them into the target rectangle. Encode must therefore
 * succeed before Draw has something to paint, and one encoded symbol can be drawn repeatedly at
 * different sizes.
 */
#include "platform/report/BarcodeSymbol.h"

#include <zint.h>

#include <QFont>
#include <QPainter>

#include <array>
#include <memory>

namespace {

struct SymbologyName {
    const char* Name;
    int Symbology;
};

// The accepted names, in the order SymbologyNames lists them. Encode finds its Zint id here, so a
// new linear code needs only an entry, while a new square one must also be added to the
// twoDimensional test there.
const std::array<SymbologyName, 7> kSymbologies{{
    {"code128", BARCODE_CODE128},
    {"gs1-128", BARCODE_GS1_128},
    {"ean13", BARCODE_EANX},
    {"code39", BARCODE_CODE39},
    {"interleaved2of5", BARCODE_C25INTER},
    {"qrcode", BARCODE_QRCODE},
    {"datamatrix", BARCODE_DATAMATRIX},
}};

// Quiet zone left and right of a linear code, in module widths.
constexpr int kQuietZone = 10;

struct ZintDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

}  // namespace

QStringList TvykBarcodeSymbol::SymbologyNames() {
    QStringList names;
    for (const SymbologyName& entry : kSymbologies) {
        names << QString::fromLatin1(entry.Name);
    }
    return names;
}

// Clears the former symbol first and fills the members only after the last check, so a failed call
// leaves a default-constructed object and not the previous barcode.
TvykReportResult TvykBarcodeSymbol::Encode(const QString& symbology, const QString& data,
                                           bool showText) {
    *this = TvykBarcodeSymbol();
    // Zint's ids start above 0, so 0 can stand for a name that was not found.
    int zintSymbology = 0;
    for (const SymbologyName& entry : kSymbologies) {
        if (symbology.compare(QLatin1String(entry.Name), Qt::CaseInsensitive) == 0) {
            zintSymbology = entry.Symbology;
        }
    }
    if (zintSymbology == 0) {
        return TvykReportResult::Failed(
            QStringLiteral("Unbekannte Barcode-Art \"%1\"").arg(symbology));
    }
    if (data.isEmpty()) {
        return TvykReportResult::Failed(QStringLiteral("Barcode ohne Daten"));
    }
    const std::unique_ptr<zint_symbol, ZintDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        return TvykReportResult::Failed(QStringLiteral("Barcode kann nicht erzeugt werden"));
    }
    symbol->symbology = zintSymbology;
    symbol->show_hrt = showText ? 1 : 0;
    // Tells Zint that the input is UTF-8, matching the conversion below.
    symbol->input_mode = UNICODE_MODE;
    const bool twoDimensional =
        zintSymbology == BARCODE_QRCODE || zintSymbology == BARCODE_DATAMATRIX;
    symbol->whitespace_width = twoDimensional ? 0 : kQuietZone;
    const QByteArray utf8 = data.toUtf8();
    const int error = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()),
        static_cast<int>(utf8.size()), 0);
    // Codes below ZINT_ERROR are warnings: the symbol was still made and is accepted.
    if (error >= ZINT_ERROR || symbol->vector == nullptr) {
        return TvykReportResult::Failed(
            QStringLiteral("Barcode \"%1\" kann nicht erzeugt werden: %2")
                .arg(data, QString::fromUtf8(symbol->errtxt)));
    }
    m_twoDimensional = twoDimensional;
    m_size = QSizeF(symbol->vector->width, symbol->vector->height);
    // The vector belongs to the Zint symbol and is freed with it on return, hence the copies of
    // its shapes and texts.
    for (const zint_vector_rect* rect = symbol->vector->rectangles; rect != nullptr;
         rect = rect->next) {
        m_bars.append(QRectF(rect->x, rect->y, rect->width, rect->height));
    }
    for (const zint_vector_string* text = symbol->vector->strings; text != nullptr;
         text = text->next) {
        m_texts.append(
            TextItem{QPointF(text->x, text->y), text->fsize, text->halign,
                     QString::fromUtf8(reinterpret_cast<const char*>(text->text), text->length)});
    }
    return TvykReportResult::Ok();
}

void TvykBarcodeSymbol::Draw(QPainter& painter, const QRectF& target) const {
    if (m_size.isEmpty() || target.isEmpty()) {
        return;
    }
    double scaleX = target.width() / m_size.width();
    double scaleY = target.height() / m_size.height();
    QPointF origin = target.topLeft();
    // Matrix codes keep their proportions and are centred: a 20 x 20 symbol in a 100 x 60 target
    // has scales 5 and 3, takes 3, and moves right by (100 - 60) / 2 = 20. Linear codes fill the
    // target, stretched separately in each direction, captions included.
    if (m_twoDimensional) {
        const double scale = std::min(scaleX, scaleY);
        scaleX = scale;
        scaleY = scale;
        origin += QPointF((target.width() - m_size.width() * scale) / 2,
                          (target.height() - m_size.height() * scale) / 2);
    }
    painter.save();
    painter.translate(origin);
    painter.scale(scaleX, scaleY);
    // An outline would widen the bars and narrow the gaps that a scanner measures.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF& bar : m_bars) {
        painter.drawRect(bar);
    }
    painter.setPen(Qt::black);
    // Pixel sizes are integers: draw at a large size and scale down.
    constexpr int kDrawSize = 100;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(kDrawSize);
    painter.setFont(font);
    for (const TextItem& text : m_texts) {
        // A caption of size 14 is drawn at 100 pixels and scaled by 0.14.
        const double factor = text.FontSize / kDrawSize;
        painter.save();
        painter.translate(text.Position);
        painter.scale(factor, factor);
        const double width = painter.fontMetrics().horizontalAdvance(text.Text);
        // Alignment 1 starts at the position, 2 ends there and other values centre on it. The
        // width is measured at the large size, before scaling: 500 wide and centred gives x =
        // -250, which is 35 symbol units at factor 0.14. The y of 0 puts the baseline on the
        // position.
        const double x = text.HAlign == 1 ? 0 : text.HAlign == 2 ? -width : -width / 2;
        painter.drawText(QPointF(x, 0), text.Text);
        painter.restore();
    }
    painter.restore();
}
