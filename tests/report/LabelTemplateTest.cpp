/*
 * Checks the label template's JSON form and the expansion of placeholders, without drawing
 * anything. A sample template is written and read back, then a table of unreadable inputs is tried
 * against the same sample, which must come through untouched. The second half expands short texts
 * against SampleData() and compares both the result and the list of fields that were not found.
 * New cases for either half go into the tables, as the test bodies hold no case of their own.
 */
#include "platform/report/LabelData.h"
#include "platform/report/LabelTemplate.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDate>

namespace {

// Holds a text, a barcode, a line and an image, with some values set away from a new element's
// plain state, so that a property lost in the JSON shows up as a difference.
TvykLabelTemplate SampleTemplate() {
    TvykLabelTemplate label;
    label.PageSizeMm = QSizeF(100, 50);
    TvykLabelElement text;
    text.RectMm = QRectF(2, 3, 60, 6);
    // The dash and the umlauts lie outside ASCII, so the round trip also covers the text encoding.
    text.Text = QStringLiteral("Auftrag {Kopf.pak_nr} – Größe");
    text.Bold = true;
    text.Align = TvykLabelAlign::Center;
    TvykLabelElement barcode;
    barcode.Kind = TvykLabelElementKind::Barcode;
    barcode.RectMm = QRectF(2, 12, 80, 20);
    barcode.Text = QStringLiteral("{PosDetail.papd_barcode}");
    barcode.Symbology = QStringLiteral("code128");
    TvykLabelElement line;
    line.Kind = TvykLabelElementKind::Line;
    // A horizontal line has a height of zero, so zero must remain a valid size; the refusal table
    // below rejects negative ones.
    line.RectMm = QRectF(0, 10, 100, 0);
    TvykLabelElement image;
    image.Kind = TvykLabelElementKind::Image;
    image.RectMm = QRectF(90, 0, 10, 10);
    // The length is given explicitly. The bytes include one outside ASCII and a line break, so
    // picture data has to pass through the JSON unchanged.
    image.Png = QByteArray("\x89PNG\r\n", 6);
    label.Elements = {text, barcode, line, image};
    return label;
}

// Comparing the templates finds a value that was lost or altered. Comparing the bytes of a second
// ToJson() also finds output that changes from one writing to the next.
TEST(LabelTemplateTest, JsonRoundTripKeepsEveryElementAndGivesTheSameBytes) {
    const TvykLabelTemplate label = SampleTemplate();
    const QByteArray json = label.ToJson();
    EXPECT_TRUE(json.contains("\"format\": \"vykLabel\""));
    TvykLabelTemplate read;
    const TvykReportResult result = TvykLabelTemplate::FromJson(json, read);
    ASSERT_TRUE(result.Success) << result.Info.toStdString();
    EXPECT_EQ(read, label);
    EXPECT_EQ(read.ToJson(), json);
}

// The name becomes the test case's name, so it may hold only letters and digits and must be
// unique.
struct Refusal {
    const char* name;
    QByteArray json;
    const char* reason;  // part of the message
};

class LabelTemplateRefusalTest : public testing::TestWithParam<Refusal> {};

// The target starts filled rather than empty, so a reader that changes it before finding the error
// fails the last comparison.
TEST_P(LabelTemplateRefusalTest, IsRefusedWithItsReasonAndLeavesTheTarget) {
    TvykLabelTemplate target = SampleTemplate();
    const TvykReportResult result = TvykLabelTemplate::FromJson(GetParam().json, target);
    EXPECT_FALSE(result.Success);
    EXPECT_TRUE(result.Info.startsWith(QStringLiteral("Etikettenvorlage kann nicht gelesen")))
        << result.Info.toStdString();
    EXPECT_TRUE(result.Info.contains(QString::fromUtf8(GetParam().reason)))
        << result.Info.toStdString();
    EXPECT_EQ(target, SampleTemplate());
}

// A valid page without the surrounding braces, spliced into the cases below so that each fails for
// its own reason and not for its page.
const QByteArray kPage = R"("page": {"width_mm": 100, "height_mm": 50})";

// The expected reasons also fix details of the messages: a version that is absent is shown as "?",
// and elements are counted from 1, so the first one is "Element 1".
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelTemplateRefusalTest,
    testing::Values(
        Refusal{"NotJson", "TPF0 ppReport", "kein Etikettenformat"},
        Refusal{"Empty", "", "kein Etikettenformat"},
        Refusal{"OtherFormat", R"({"format": "rbReport", "version": 1, )" + kPage + "}",
                "unbekanntes Format \"rbReport\""},
        Refusal{"NewerVersion", R"({"format": "vykLabel", "version": 2, )" + kPage + "}",
                "Version 2 wird nicht unterstützt"},
        Refusal{"NoVersion", R"({"format": "vykLabel", )" + kPage + "}", "Version ?"},
        Refusal{"NoPage", R"({"format": "vykLabel", "version": 1})", "Seitengröße"},
        Refusal{
            "HugePage",
            R"({"format": "vykLabel", "version": 1, "page": {"width_mm": 5000, "height_mm": 50}})",
            "Seitengröße"},
        Refusal{"UnknownElement",
                R"({"format": "vykLabel", "version": 1, )" + kPage +
                    R"(, "elements": [{"type": "chart"}]})",
                "Element 1: unbekannte Elementart \"chart\""},
        Refusal{"TextAsNumber",
                R"({"format": "vykLabel", "version": 1, )" + kPage +
                    R"(, "elements": [{"type": "text", "text": 5}]})",
                "\"text\" ist kein Text"},
        Refusal{"NegativeSize",
                R"({"format": "vykLabel", "version": 1, )" + kPage +
                    R"(, "elements": [{"type": "box", "width_mm": -1}]})",
                "negative Größe"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// One field for each kind of value that is formatted differently, including a null. The counter is
// the largest unsigned 64-bit number; a detour through a signed integer or a double would change
// its digits.
TvykLabelData SampleData() {
    TvykLabelData data;
    data.AddPipeline(QStringLiteral("Kopf"), {{QStringLiteral("pak_nr"), QStringLiteral("1F20")},
                                              {QStringLiteral("pak_idnr"), 91869}});
    data.AddPipeline(
        QStringLiteral("Pos"),
        {{QStringLiteral("papd_menge"), 5.349},
         {QStringLiteral("big"), 1234567.5},
         {QStringLiteral("datum"), QDate(2026, 3, 4)},
         {QStringLiteral("leer"), QVariant()},
         {QStringLiteral("ok"), true},
         {QStringLiteral("zaehler"), QVariant::fromValue(quint64(18446744073709551615ULL))}});
    return data;
}

// The last member lists the unknown fields in the order they appear in the text, joined by commas;
// it is empty when all were found.
struct Expansion {
    const char* text;
    const char* expected;
    const char* missing;
};

class LabelFieldTextTest : public testing::TestWithParam<Expansion> {};

TEST_P(LabelFieldTextTest, ExpandsPlaceholdersTheGermanWay) {
    QStringList missing;
    EXPECT_EQ(
        TvykLabelFieldText::Expand(QString::fromUtf8(GetParam().text), SampleData(), &missing),
        QString::fromUtf8(GetParam().expected));
    EXPECT_EQ(missing.join(QLatin1Char(',')), QString::fromUtf8(GetParam().missing));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelFieldTextTest,
    testing::Values(Expansion{"Auftrag {Kopf.pak_nr}", "Auftrag 1F20", ""},
                    Expansion{"{kopf.PAK_NR}", "1F20", ""},
                    Expansion{"{Kopf.pak_idnr}", "91869", ""},
                    Expansion{"{Pos.papd_menge:0.000} kg", "5,349 kg", ""},
                    Expansion{"{Pos.papd_menge:0.0}", "5,3", ""},
                    Expansion{"{Pos.big:#,##0.00}", "1.234.567,50", ""},
                    Expansion{"{Pos.big}", "1234567,5", ""},
                    Expansion{"{Pos.zaehler}", "18446744073709551615", ""},
                    Expansion{"{Pos.datum}", "04.03.2026", ""},
                    Expansion{"{Pos.datum:yyyy-MM-dd}", "2026-03-04", ""},
                    Expansion{"[{Pos.leer:0.00}]", "[]", ""}, Expansion{"{Pos.ok}", "Ja", ""},
                    Expansion{"{{Kopf.pak_nr}}", "{Kopf.pak_nr}", ""},
                    Expansion{"a{Kopf.fehlt}b{User.name}", "ab", "Kopf.fehlt,User.name"},
                    Expansion{"offen {Kopf.pak_nr", "offen {Kopf.pak_nr", ""}));

}  // namespace
