/*
 * Renders small labels and reads the result back: PDF files by their text and barcodes, an image
 * by single pixels. The renderer tests build a label from Text(), Barcode() or a box element and
 * fill its placeholders from Data(), so an expected string is a template text combined with those
 * records. Two further groups test parts on their own: the pipeline that copies a dataset's
 * current record into label data, and the encoder, which runs once for each symbology in a table.
 */
#include "platform/memtable/MemTable.h"
#include "platform/report/BarcodeSymbol.h"
#include "platform/report/LabelRenderer.h"
#include "support/LabelFiles.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <algorithm>

namespace {

// Kind stays at its default, so callers rely on a new element being a text element.
TvykLabelElement Text(const QString& text, const QRectF& rect) {
    TvykLabelElement element;
    element.RectMm = rect;
    element.Text = text;
    return element;
}

TvykLabelElement Barcode(const QString& data, const QString& symbology, const QRectF& rect) {
    TvykLabelElement element;
    element.Kind = TvykLabelElementKind::Barcode;
    element.RectMm = rect;
    element.Text = data;
    element.Symbology = symbology;
    return element;
}

// The records behind the placeholders: {Kopf.artbez} gives Weißwurst and
// {PosDetail.papd_menge:0.000} gives 5,349. The barcode is held as a string, the quantity as a
// number that a format can round.
TvykLabelData Data() {
    TvykLabelData data;
    data.AddPipeline(QStringLiteral("Kopf"),
                     {{QStringLiteral("artbez"), QStringLiteral("Weißwurst")}});
    data.AddPipeline(QStringLiteral("PosDetail"),
                     {{QStringLiteral("papd_barcode"), QStringLiteral("990000000003")},
                      {QStringLiteral("papd_menge"), 5.349}});
    return data;
}

class LabelRendererTest : public testing::Test {
protected:
    // Returns the path whether or not rendering worked, so a test has to check the outcome before
    // it reads the file. The file name is fixed: a second call in the same test aims at the same
    // path.
    QString Pdf(const TvykLabelTemplate& label, TvykLabelRenderer::Outcome* outcome = nullptr) {
        const QString file = m_dir.filePath(QStringLiteral("label.pdf"));
        const TvykLabelRenderer::Outcome done = TvykLabelRenderer::RenderToPdf(label, Data(), file);
        if (outcome != nullptr) {
            *outcome = done;
        }
        return file;
    }

    // GoogleTest builds a new fixture object for each test, so each test has its own folder, which
    // is removed with the object.
    QTemporaryDir m_dir;
};

TEST_F(LabelRendererTest, PdfCarriesTheExpandedTextsAndDecodableBarcodes) {
    TvykLabelTemplate label;
    label.PageSizeMm = QSizeF(100, 70);
    TvykLabelElement box;
    box.Kind = TvykLabelElementKind::Box;
    box.RectMm = QRectF(1, 1, 98, 68);
    // The QR code mixes fixed text with a placeholder, so it must read back as "Los 990000000003".
    label.Elements = {
        box, Text(QStringLiteral("Artikel: {Kopf.artbez}"), QRectF(3, 3, 90, 7)),
        Text(QStringLiteral("Menge: {PosDetail.papd_menge:0.000} kg"), QRectF(3, 10, 90, 7)),
        Barcode(QStringLiteral("{PosDetail.papd_barcode}"), QStringLiteral("code128"),
                QRectF(3, 20, 70, 20)),
        Barcode(QStringLiteral("Los {PosDetail.papd_barcode}"), QStringLiteral("qrcode"),
                QRectF(75, 45, 20, 20))};
    TvykLabelRenderer::Outcome outcome;
    const QString file = Pdf(label, &outcome);
    // ASSERT ends the test here, because the checks below need a PDF that was really written.
    ASSERT_TRUE(outcome.Result.Success) << outcome.Result.Info.toStdString();
    EXPECT_TRUE(outcome.MissingFields.isEmpty());

    const QString text = vykLabelFiles::PdfText(file);
    EXPECT_TRUE(text.contains(QStringLiteral("Artikel: Weißwurst"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Menge: 5,349 kg"))) << text.toStdString();
    const QStringList codes = vykLabelFiles::PdfBarcodes(file);
    EXPECT_TRUE(codes.contains(QStringLiteral("CODE-128:990000000003")))
        << codes.join(' ').toStdString();
    EXPECT_TRUE(codes.contains(QStringLiteral("QR-Code:Los 990000000003")))
        << codes.join(' ').toStdString();
}

// Three ways for a barcode to fail. One outcome variable serves all of them, which works because
// Pdf() overwrites it as a whole, so each step sees its own result.
TEST_F(LabelRendererTest, BarcodeThatCannotBeEncodedFailsTheLabel) {
    TvykLabelTemplate label;
    // EAN-13 codes digits only, but the field expands to Weißwurst. The message must name the text
    // that was refused.
    label.Elements = {
        Barcode(QStringLiteral("{Kopf.artbez}"), QStringLiteral("ean13"), QRectF(2, 2, 50, 20))};
    TvykLabelRenderer::Outcome outcome;
    Pdf(label, &outcome);
    EXPECT_FALSE(outcome.Result.Success);
    EXPECT_TRUE(outcome.Result.Info.contains(QStringLiteral("Weißwurst")))
        << outcome.Result.Info.toStdString();

    // A field that no record has expands to nothing, so the barcode has no content. The label
    // fails, and the field is reported by its full path.
    label.Elements = {
        Barcode(QStringLiteral("{Kopf.fehlt}"), QStringLiteral("code128"), QRectF(2, 2, 50, 20))};
    Pdf(label, &outcome);
    EXPECT_FALSE(outcome.Result.Success);
    EXPECT_EQ(outcome.MissingFields, QStringList{QStringLiteral("Kopf.fehlt")});

    // The symbology name is what fails here, and the message must quote it as it was given.
    label.Elements = {
        Barcode(QStringLiteral("1"), QStringLiteral("pdf417x"), QRectF(2, 2, 50, 20))};
    Pdf(label, &outcome);
    EXPECT_EQ(outcome.Result.Info, QStringLiteral("Unbekannte Barcode-Art \"pdf417x\""));
}

// At 254 dpi an inch of 25.4 mm has 254 dots, so 50 x 20 mm becomes 500 x 200 pixels. The box
// spans 100 to 300 across and 50 to 150 down. Its line is 10 pixels wide, so (100, 100) lies on
// the left edge, (200, 100) in the middle of the box and (5, 5) outside it.
TEST_F(LabelRendererTest, ImageRenderingDrawsInsideTheLabelOnly) {
    TvykLabelTemplate label;
    label.PageSizeMm = QSizeF(50, 20);
    TvykLabelElement box;
    box.Kind = TvykLabelElementKind::Box;
    box.RectMm = QRectF(10, 5, 20, 10);
    box.LineWidthMm = 1.0;
    label.Elements = {box};
    QImage image;
    ASSERT_TRUE(TvykLabelRenderer::RenderToImage(label, Data(), 254, image).Result.Success);
    EXPECT_EQ(image.size(), QSize(500, 200));                  // 10 dots per millimetre
    EXPECT_EQ(image.pixelColor(100, 100), QColor(Qt::black));  // left edge of the box
    EXPECT_EQ(image.pixelColor(200, 100), QColor(Qt::white));  // inside
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
}

TEST(LabelDataPipelineTest, DeliversOnlyTheCurrentRecordAndNullsWithoutOne) {
    TvykMemTable table;
    table.AddFieldDef(QStringLiteral("pak_nr"), TFieldType::ftString, 20);
    table.AddFieldDef(QStringLiteral("menge"), TFieldType::ftFloat);
    table.Open();
    for (const auto& [nr, menge] : {std::pair{"A1", 1.5}, std::pair{"A2", 2.5}}) {
        table.Append();
        table.FieldByName(QStringLiteral("pak_nr")).SetValue(QString::fromLatin1(nr));
        table.FieldByName(QStringLiteral("menge")).SetValue(menge);
        table.Post();
    }
    // Moves to the second record, A2 with 2.5, so a pipeline that took the first record would be
    // noticed.
    table.First();
    table.Next();
    TvykLabelDataPipeline pipeline(QStringLiteral("Kopf"));
    pipeline.SetDataSet(&table);
    TvykLabelData data;
    pipeline.AddTo(data);
    EXPECT_EQ(TvykLabelFieldText::Expand(QStringLiteral("{Kopf.pak_nr} {Kopf.menge:0.0}"), data),
              QStringLiteral("A2 2,5"));
    EXPECT_EQ(table.RecNo(), 2);  // the pipeline does not move the dataset

    // Without a record the pipeline still adds both fields, in the order of their definition, but
    // with null values. A null field expands to nothing and is not reported as missing, unlike a
    // field that is unknown.
    table.Close();
    TvykLabelData closed;
    pipeline.AddTo(closed);
    QStringList missing;
    EXPECT_EQ(TvykLabelFieldText::Expand(QStringLiteral("[{Kopf.pak_nr}]"), closed, &missing),
              QStringLiteral("[]"));
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_EQ(closed.FieldPaths(),
              (QStringList{QStringLiteral("Kopf.pak_nr"), QStringLiteral("Kopf.menge")}));
}

}  // namespace

namespace {

// The name serves twice: as the symbology passed to Encode() and, without its hyphens, as the name
// of the test case.
struct Symbology {
    const char* name;
    const char* data;
    bool twoDimensional;
};

class BarcodeSymbolTest : public testing::TestWithParam<Symbology> {};

TEST_P(BarcodeSymbolTest, EveryOfferedSymbologyEncodes) {
    TvykBarcodeSymbol symbol;
    const TvykReportResult result = symbol.Encode(QString::fromLatin1(GetParam().name),
                                                  QString::fromLatin1(GetParam().data), true);
    // A failed encoding ends the case with the encoder's message, before the bars are looked at.
    ASSERT_TRUE(result.Success) << result.Info.toStdString();
    EXPECT_FALSE(symbol.Bars().isEmpty());
    EXPECT_EQ(symbol.IsTwoDimensional(), GetParam().twoDimensional);
}

// The data follows the rules of each symbology: ean13 gets twelve digits, without the check digit
// that would be the thirteenth, interleaved2of5 codes digits in pairs and gets eight, and gs1-128
// has its application identifier in square brackets.
INSTANTIATE_TEST_SUITE_P(Cases, BarcodeSymbolTest,
                         testing::Values(Symbology{"code128", "990000000003", false},
                                         Symbology{"gs1-128", "[10]ABC123", false},
                                         Symbology{"ean13", "400638133393", false},
                                         Symbology{"code39", "ABC-123", false},
                                         Symbology{"interleaved2of5", "12345678", false},
                                         Symbology{"qrcode", "Größe", true},
                                         Symbology{"datamatrix", "100001000001", true}),
                         [](const testing::TestParamInfo<Symbology>& info) {
                             std::string name = info.param.name;
                             // GoogleTest accepts no hyphens in these names, so gs1-128 becomes
                             // gs1128; the shortened names must still differ from each other.
                             // remove() moves the kept characters forward and erase() cuts off
                             // what is left behind them.
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

}  // namespace
