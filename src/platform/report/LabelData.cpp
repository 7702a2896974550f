/*
 * Gathers field values from datasets into a label's data and turns texts with placeholders into
 * the strings that are drawn. A pipeline copies its dataset's current record through AddTo, which
 * has to happen before a text is expanded against that data. Expand cuts out each placeholder,
 * looks it up with Find and writes the value through FormatValue. Numbers, dates and times share
 * one German locale. A name that Find does not know is no failure: it goes to the caller's list
 * and leaves a gap in the text.
 */
#include "platform/report/LabelData.h"

#include "platform/memtable/MemTable.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

void TvykLabelData::AddPipeline(const QString& name,
                                const QList<QPair<QString, QVariant>>& fields) {
    m_pipelines.append(Pipeline{name, fields});
}

// The first match in the order of adding wins. The search goes on after a pipeline that lacks the
// field, so two pipelines of the same name act as one. value is untouched when the result is
// false.
bool TvykLabelData::Find(const QString& pipeline, const QString& field, QVariant& value) const {
    for (const Pipeline& candidate : m_pipelines) {
        if (candidate.Name.compare(pipeline, Qt::CaseInsensitive) != 0) {
            continue;
        }
        for (const auto& [name, fieldValue] : candidate.Fields) {
            if (name.compare(field, Qt::CaseInsensitive) == 0) {
                value = fieldValue;
                return true;
            }
        }
    }
    return false;
}

QStringList TvykLabelData::FieldPaths() const {
    QStringList paths;
    for (const Pipeline& pipeline : m_pipelines) {
        for (const auto& field : pipeline.Fields) {
            paths << pipeline.Name + QLatin1Char('.') + field.first;
        }
    }
    return paths;
}

void TvykLabelDataPipeline::AddTo(TvykLabelData& data) const {
    QList<QPair<QString, QVariant>> fields;
    if (m_dataSet != nullptr) {
        // Without a current record the fields are still added, with invalid values. Find then
        // succeeds, so the placeholder prints as nothing and is not reported as missing.
        const bool hasRecord = m_dataSet->Active() && m_dataSet->RecNo() > 0;
        for (const TvykFieldDef& def : m_dataSet->FieldDefs()) {
            const int index = m_dataSet->FindField(def.Name);
            fields.append(
                {def.Name, hasRecord && index >= 0 ? m_dataSet->Value(index) : QVariant()});
        }
    }
    data.AddPipeline(m_userName, fields);
}

namespace {

const QLocale& German() {
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

bool IsNumber(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::UShort:
            return true;
        default:
            return false;
    }
}

QString FormatNumber(const QVariant& value, const QString& format) {
    // Group 2 holds the zeros after the point, and its length is the number of decimals: 1234.5
    // gives "1.234,50" with "#,##0.00" and "1234,500" with "0.000". Characters before the point do
    // not pad, so 7 with "000" stays "7".
    static const QRegularExpression pattern(QStringLiteral("^[#0,]*(\\.(0+))?$"));
    const QRegularExpressionMatch match = pattern.match(format);
    const bool integral = value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float;
    // A copy, because the option set below would otherwise change the shared locale for every
    // later call.
    QLocale locale = German();
    if (!format.contains(QLatin1Char(','))) {
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    }
    if (format.isEmpty() || !match.hasMatch()) {
        // An integer's own text: through a signed 64-bit value the largest
        // unsigned ones would come out negative.
        return integral ? value.toString() : locale.toString(value.toDouble(), 'g', 15);
    }
    return locale.toString(value.toDouble(), 'f', static_cast<int>(match.capturedLength(2)));
}

}  // namespace

QString TvykLabelFieldText::FormatValue(const QVariant& value, const QString& format) {
    if (!value.isValid() || value.isNull()) {
        return QString();
    }
    if (IsNumber(value)) {
        return FormatNumber(value, format);
    }
    switch (value.typeId()) {
        case QMetaType::QDate:
            return German().toString(value.toDate(),
                                     format.isEmpty() ? QStringLiteral("dd.MM.yyyy") : format);
        case QMetaType::QDateTime:
            return German().toString(
                value.toDateTime(), format.isEmpty() ? QStringLiteral("dd.MM.yyyy hh:mm") : format);
        case QMetaType::QTime:
            return German().toString(value.toTime(),
                                     format.isEmpty() ? QStringLiteral("hh:mm:ss") : format);
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("Ja") : QStringLiteral("Nein");
        case QMetaType::QByteArray:
            return QString::fromUtf8(value.toByteArray());
        default:
            return value.toString();
    }
}

QString TvykLabelFieldText::Expand(const QString& text, const TvykLabelData& data,
                                   QStringList* missing) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Doubled braces have to be tested before placeholders, otherwise the first brace of
        // "{{a}}" would open one. This way the text comes out as "{a}".
        if ((c == QLatin1Char('{') || c == QLatin1Char('}')) && i + 1 < text.size() &&
            text.at(i + 1) == c) {
            result += c;
            ++i;
            continue;
        }
        // An opening brace without a closing one, like a single closing brace, is kept as ordinary
        // text.
        const qsizetype close = c == QLatin1Char('{') ? text.indexOf(QLatin1Char('}'), i) : -1;
        if (close < 0) {
            result += c;
            continue;
        }
        const QString inner = text.mid(i + 1, close - i - 1);
        // Only the first colon separates the format, so "{A.b:hh:mm}" keeps "hh:mm" whole.
        const qsizetype colon = inner.indexOf(QLatin1Char(':'));
        const QString path = colon < 0 ? inner : inner.left(colon);
        const QString format = colon < 0 ? QString() : inner.mid(colon + 1);
        const qsizetype dot = path.indexOf(QLatin1Char('.'));
        QVariant value;
        if (dot > 0 && data.Find(path.left(dot).trimmed(), path.mid(dot + 1).trimmed(), value)) {
            result += FormatValue(value, format);
        } else if (missing != nullptr) {
            missing->append(path);
        }
        // Continues after the closing brace. The inserted value is not scanned again, so braces
        // inside the data print as they are.
        i = close;
    }
    return result;
}
