/*
 * Converts label templates to JSON and back, checking everything on the way in. ToJson writes the
 * page and, for each element, only the fields its kind uses. FromJson checks the format marker,
 * then version, page and elements, and stops at the first problem with a message for the user.
 * Each element is read by its own ElementReader, which leaves defaults in place for absent keys
 * but refuses present ones of the wrong type. Both directions share the name tables, so what is
 * written can be recognised again.
 */
#include "platform/report/LabelTemplate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cmath>
#include <optional>

namespace {

// Upper bound of a page side; anything larger is a broken template, not a label.
constexpr double kMaxPageMm = 1000.0;

// These texts are stored in template files, so changing one makes existing templates unreadable. A
// new kind needs an entry here, a larger array size and its own case in ElementToJson and
// ElementReader::Read.
const std::array<std::pair<TvykLabelElementKind, const char*>, 5> kKindNames{{
    {TvykLabelElementKind::Text, "text"},
    {TvykLabelElementKind::Barcode, "barcode"},
    {TvykLabelElementKind::Line, "line"},
    {TvykLabelElementKind::Box, "box"},
    {TvykLabelElementKind::Image, "image"},
}};

const std::array<std::pair<TvykLabelAlign, const char*>, 3> kAlignNames{{
    {TvykLabelAlign::Left, "left"},
    {TvykLabelAlign::Center, "center"},
    {TvykLabelAlign::Right, "right"},
}};

// The comparison is exact, including case: "Text" is not "text". An empty name, as a missing type
// gives, matches nothing.
std::optional<TvykLabelElementKind> KindOf(const QString& name) {
    for (const auto& [kind, text] : kKindNames) {
        if (name == QLatin1String(text)) {
            return kind;
        }
    }
    return std::nullopt;
}

QString AlignName(TvykLabelAlign align) {
    for (const auto& [value, text] : kAlignNames) {
        if (value == align) {
            return QString::fromLatin1(text);
        }
    }
    // Reached only for a value outside the table; the written template then stays readable.
    return QStringLiteral("left");
}

std::optional<TvykLabelAlign> AlignOf(const QString& name) {
    for (const auto& [value, text] : kAlignNames) {
        if (name == QLatin1String(text)) {
            return value;
        }
    }
    return std::nullopt;
}

// Fields that belong to another kind are not written. After a round trip they are back at their
// defaults, so a box with a Text set does not compare equal to what is read back.
QJsonObject ElementToJson(const TvykLabelElement& element) {
    QJsonObject object;
    object.insert(QStringLiteral("type"), TvykLabelTemplate::KindName(element.Kind));
    object.insert(QStringLiteral("x_mm"), element.RectMm.x());
    object.insert(QStringLiteral("y_mm"), element.RectMm.y());
    object.insert(QStringLiteral("width_mm"), element.RectMm.width());
    object.insert(QStringLiteral("height_mm"), element.RectMm.height());
    switch (element.Kind) {
        case TvykLabelElementKind::Text:
            object.insert(QStringLiteral("text"), element.Text);
            object.insert(QStringLiteral("font_family"), element.FontFamily);
            object.insert(QStringLiteral("font_size_pt"), element.FontSizePt);
            object.insert(QStringLiteral("bold"), element.Bold);
            object.insert(QStringLiteral("align"), AlignName(element.Align));
            break;
        case TvykLabelElementKind::Barcode:
            // A barcode keeps its content in the same Text member as a text element, but under the
            // key "data". Read has to use the same key.
            object.insert(QStringLiteral("data"), element.Text);
            object.insert(QStringLiteral("symbology"), element.Symbology);
            object.insert(QStringLiteral("show_text"), element.ShowText);
            break;
        case TvykLabelElementKind::Line:
        case TvykLabelElementKind::Box:
            object.insert(QStringLiteral("line_width_mm"), element.LineWidthMm);
            break;
        case TvykLabelElementKind::Image:
            object.insert(QStringLiteral("png_base64"),
                          QString::fromLatin1(element.Png.toBase64()));
            break;
    }
    return object;
}

// Reads the element's fields; a field that is present but of the wrong kind
// refuses the element.
class ElementReader {
public:
    // The object is held by reference and must live until Read returns. FromJson creates the
    // reader and calls Read in one expression, which keeps its temporary object alive long enough.
    ElementReader(const QJsonObject& object, int index) : m_object(object), m_index(index) {}

    // Fills the element step by step, so after a failure it may be half changed and should be
    // dropped, as FromJson does.
    TvykReportResult Read(TvykLabelElement& element) {
        const std::optional<TvykLabelElementKind> kind =
            KindOf(m_object.value(QStringLiteral("type")).toString());
        if (!kind) {
            return Fail(QStringLiteral("unbekannte Elementart \"%1\"")
                            .arg(m_object.value(QStringLiteral("type")).toString()));
        }
        element.Kind = *kind;
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        // An absent coordinate or size counts as 0. The chain stops at the first bad key, so
        // m_error names that one.
        if (!Number("x_mm", x) || !Number("y_mm", y) || !Number("width_mm", width) ||
            !Number("height_mm", height)) {
            return Fail(m_error);
        }
        // Zero is allowed, because horizontal and vertical lines need it. Negative x and y are
        // accepted too: such an element starts outside the label.
        if (width < 0 || height < 0) {
            return Fail(QStringLiteral("negative Größe"));
        }
        element.RectMm = QRectF(x, y, width, height);
        bool ok = true;
        switch (element.Kind) {
            case TvykLabelElementKind::Text: {
                // Starts from the element's current alignment, so that an absent key yields a
                // known name and passes the check below.
                QString align = AlignName(element.Align);
                ok = Text("text", element.Text) && Text("font_family", element.FontFamily) &&
                     Number("font_size_pt", element.FontSizePt) && Bool("bold", element.Bold) &&
                     Text("align", align);
                if (ok && !AlignOf(align)) {
                    return Fail(QStringLiteral("unbekannte Ausrichtung \"%1\"").arg(align));
                }
                if (ok) {
                    element.Align = *AlignOf(align);
                }
                // Tested only when all fields were read; otherwise the message of the field that
                // failed is returned at the end.
                if (ok && element.FontSizePt <= 0) {
                    return Fail(QStringLiteral("Schriftgröße muss größer als 0 sein"));
                }
                break;
            }
            case TvykLabelElementKind::Barcode:
                ok = Text("data", element.Text) && Text("symbology", element.Symbology) &&
                     Bool("show_text", element.ShowText);
                break;
            case TvykLabelElementKind::Line:
            case TvykLabelElementKind::Box:
                ok = Number("line_width_mm", element.LineWidthMm);
                // A width of 0 is accepted; the renderer raises it to one device unit.
                if (ok && element.LineWidthMm < 0) {
                    return Fail(QStringLiteral("negative Linienstärke"));
                }
                break;
            case TvykLabelElementKind::Image: {
                QString base64;
                ok = Text("png_base64", base64);
                if (ok) {
                    // By default Qt skips invalid Base64 characters and would deliver damaged
                    // bytes; with this option decoding fails instead. Whether the bytes are a PNG
                    // is not checked here but shows when the label is drawn. An absent key gives
                    // an empty image.
                    const auto decoded = QByteArray::fromBase64Encoding(
                        base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                    if (!decoded) {
                        return Fail(QStringLiteral("Bilddaten sind kein gültiges Base64"));
                    }
                    element.Png = *decoded;
                }
                break;
            }
        }
        return ok ? TvykReportResult::Ok() : Fail(m_error);
    }

private:
    TvykReportResult Fail(const QString& reason) const {
        // The index counts from 0, the message from 1: the first element of the list is reported
        // as "Element 1".
        return TvykReportResult::Failed(
            QStringLiteral("Element %1: %2").arg(m_index + 1).arg(reason));
    }

    // True means that reading can go on, not that a value was found: an absent key leaves target
    // as it is. A JSON null is present and therefore refused, as is a number written as a string.
    // Text and Bool follow the same rule.
    bool Number(const char* key, double& target) {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined()) {
            return true;
        }
        if (!value.isDouble() || !std::isfinite(value.toDouble())) {
            m_error = QStringLiteral("\"%1\" ist keine Zahl").arg(QLatin1String(key));
            return false;
        }
        target = value.toDouble();
        return true;
    }
    bool Text(const char* key, QString& target) {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined()) {
            return true;
        }
        // No conversion takes place: a number where a text belongs is refused instead of being
        // turned into digits.
        if (!value.isString()) {
            m_error = QStringLiteral("\"%1\" ist kein Text").arg(QLatin1String(key));
            return false;
        }
        target = value.toString();
        return true;
    }
    bool Bool(const char* key, bool& target) {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined()) {
            return true;
        }
        // Only true and false count; 0, 1 and "true" are refused.
        if (!value.isBool()) {
            m_error = QStringLiteral("\"%1\" ist kein Wahrheitswert").arg(QLatin1String(key));
            return false;
        }
        target = value.toBool();
        return true;
    }

    const QJsonObject& m_object;
    int m_index;
    QString m_error;
};

}  // namespace

QString TvykLabelTemplate::KindName(TvykLabelElementKind kind) {
    for (const auto& [value, text] : kKindNames) {
        if (value == kind) {
            return QString::fromLatin1(text);
        }
    }
    // Empty for a value outside the table, which KindOf would not accept when reading.
    return QString();
}

// QJsonObject keeps its keys sorted, so the order of the insert calls has no effect on the bytes.
// The elements are an array and keep their order, which is also the order of drawing.
QByteArray TvykLabelTemplate::ToJson() const {
    QJsonObject page;
    page.insert(QStringLiteral("width_mm"), PageSizeMm.width());
    page.insert(QStringLiteral("height_mm"), PageSizeMm.height());
    QJsonArray elements;
    for (const TvykLabelElement& element : Elements) {
        elements.append(ElementToJson(element));
    }
    QJsonObject root;
    root.insert(QStringLiteral("format"), QString::fromLatin1(kFormat));
    root.insert(QStringLiteral("version"), kVersion);
    root.insert(QStringLiteral("page"), page);
    root.insert(QStringLiteral("elements"), elements);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Works on a local template and assigns it at the very end, so result is unchanged after any
// failure.
TvykReportResult TvykLabelTemplate::FromJson(const QByteArray& json, TvykLabelTemplate& result) {
    const QString refused = QStringLiteral("Etikettenvorlage kann nicht gelesen werden: ");
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return TvykReportResult::Failed(refused +
                                        QStringLiteral("kein Etikettenformat dieses Programms"));
    }
    const QJsonObject root = document.object();
    // Checked before the version, because a version number means nothing in a document of another
    // format. A missing or non-text marker reads as empty and is refused here too.
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(kFormat)) {
        return TvykReportResult::Failed(
            refused +
            QStringLiteral("unbekanntes Format \"%1\" (erwartet \"%2\")")
                .arg(root.value(QStringLiteral("format")).toString(), QLatin1String(kFormat)));
    }
    const QJsonValue version = root.value(QStringLiteral("version"));
    // Compared as a double, so 1.5 is refused and not cut down to 1. A version that is not a
    // number, such as "1" in quotes, appears as "?" in the message.
    if (!version.isDouble() || version.toDouble() != kVersion) {
        return TvykReportResult::Failed(
            refused +
            QStringLiteral("Version %1 wird nicht unterstützt (unterstützt: %2)")
                .arg(version.isDouble() ? QString::number(version.toDouble()) : QStringLiteral("?"))
                .arg(kVersion));
    }
    const QJsonObject page = root.value(QStringLiteral("page")).toObject();
    const QJsonValue width = page.value(QStringLiteral("width_mm"));
    const QJsonValue height = page.value(QStringLiteral("height_mm"));
    // A missing page gives an empty object and fails here, since neither side is a number. Both
    // sides must be above 0 and at most kMaxPageMm: 1000 passes, 1000.5 does not.
    if (!width.isDouble() || !height.isDouble() || !(width.toDouble() > 0) ||
        !(height.toDouble() > 0) || width.toDouble() > kMaxPageMm ||
        height.toDouble() > kMaxPageMm) {
        return TvykReportResult::Failed(refused + QStringLiteral("ungültige Seitengröße"));
    }
    TvykLabelTemplate read;
    read.PageSizeMm = QSizeF(width.toDouble(), height.toDouble());
    const QJsonValue elements = root.value(QStringLiteral("elements"));
    // An absent list is accepted and gives a label without elements; a list of the wrong type is
    // refused.
    if (!elements.isUndefined() && !elements.isArray()) {
        return TvykReportResult::Failed(refused + QStringLiteral("\"elements\" ist keine Liste"));
    }
    const QJsonArray list = elements.toArray();
    for (int i = 0; i < list.size(); ++i) {
        // Needed because toObject turns any other value into an empty object, which would then be
        // reported as an unknown element type.
        if (!list.at(i).isObject()) {
            return TvykReportResult::Failed(
                refused + QStringLiteral("Element %1 ist kein Objekt").arg(i + 1));
        }
        // A new element each time, so that absent keys get the defaults and not the values of the
        // element before.
        TvykLabelElement element;
        const TvykReportResult elementRead = ElementReader(list.at(i).toObject(), i).Read(element);
        if (!elementRead.Success) {
            return TvykReportResult::Failed(refused + elementRead.Info);
        }
        read.Elements.append(element);
    }
    result = read;
    return TvykReportResult::Ok();
}
