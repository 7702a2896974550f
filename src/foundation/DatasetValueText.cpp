#include "foundation/DatasetValueText.h"

#include "foundation/StreamFunctions.h"
#include "foundation/TypUmwandlung.h"
#include "platform/memtable/FieldValue.h"

#include <QBuffer>
#include <QRegularExpression>

#include <cstdlib>

namespace {

const QDate kZeroDate(1899, 12, 30);

QString OffsetText(int seconds) {
    if (seconds == 0) {
        return QStringLiteral("Z");
    }
    const QChar sign = seconds < 0 ? u'-' : u'+';
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(sign)
        .arg(minutes / 60, 2, 10, QChar(u'0'))
        .arg(minutes % 60, 2, 10, QChar(u'0'));
}

int Milliseconds(const QString& fraction) {
    return fraction.isEmpty() ? 0 : (fraction + QStringLiteral("00")).left(3).toInt();
}

QString BytesToBase64(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return TvykStreamFunctions::StreamToBase64String(&buffer);
}

}  // namespace

QString TvykDatasetValueText::DateTimeToXml(const QDateTime& value) {
    const QDateTime local = value.toLocalTime();
    return local.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")) +
           OffsetText(local.offsetFromUtc());
}

std::optional<QDateTime> TvykDatasetValueText::XmlToDateTime(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(-?\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:[.,](\d+))?(Z|[+-]\d{2}:\d{2})?\s*$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     Milliseconds(m.captured(7)));
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    const QString zone = m.captured(8);
    if (zone.isEmpty()) {
        return QDateTime(date, time);  // no zone: local clock time
    }
    int offset = 0;
    if (zone != u"Z") {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        if (hours > 14 || minutes > 59) {
            return std::nullopt;
        }
        offset = (hours * 60 + minutes) * 60 * (zone.startsWith(u'-') ? -1 : 1);
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime();
}

std::optional<QTime> TvykDatasetValueText::XmlToTime(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{2}):(\d{2}):(\d{2})(?:[.,](\d+))?\s*$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (m.hasMatch()) {
        const QTime time(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                         Milliseconds(m.captured(4)));
        return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
    }
    const auto dateTime = XmlToDateTime(text);
    return dateTime ? std::optional<QTime>(dateTime->time()) : std::nullopt;
}

std::optional<bool> TvykDatasetValueText::TextToBoolean(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    double number = 0;
    if (TvykTypUmwandlungFunction::vykStrToFloatTry(trimmed, number)) {
        return number != 0.0;
    }
    return std::nullopt;
}

QString TvykDatasetValueText::FieldText(const QString& text) {
    return text.size() > 40 ? text.left(40) + QStringLiteral("...") : text;
}

QString TvykDatasetValueText::InvalidValueMessage(const TvykFieldDef& def, const QString& text) {
    return QStringLiteral("Ungültiger Wert '%1' für Feld '%2' (Typ %3)")
        .arg(FieldText(text), def.Name, vykFieldTypeName(def.DataType));
}

QString TvykDatasetValueText::ToText(const TvykFieldDef& def, const QVariant& value) {
    const bool isNull = !value.isValid();
    switch (vykFieldValueKind(def.DataType)) {
        case TvykValueKind::Integer:
            return QString::number(value.toLongLong());
        case TvykValueKind::Float:
            return TvykTypUmwandlungFunction::vykFloatToStr(value.toDouble());
        case TvykValueKind::Boolean:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case TvykValueKind::Date:
            return (isNull ? kZeroDate : value.toDate()).toString(QStringLiteral("yyyy-MM-dd"));
        case TvykValueKind::Time:
            return (isNull ? QTime(0, 0) : value.toTime()).toString(QStringLiteral("hh:mm:ss.zzz"));
        case TvykValueKind::DateTime:
            return DateTimeToXml(isNull ? QDateTime(kZeroDate, QTime(0, 0)) : value.toDateTime());
        case TvykValueKind::Bytes:
            return isNull ? QString() : BytesToBase64(value.toByteArray());
        case TvykValueKind::Text:
        case TvykValueKind::None:
            break;
    }
    return value.toString();
}

bool TvykDatasetValueText::FromText(const TvykFieldDef& def, const QString& text, QVariant& value,
                                    QString& error) {
    const TvykValueKind kind = vykFieldValueKind(def.DataType);
    if (kind == TvykValueKind::Text) {
        value = text;
        return true;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        value = QVariant();
        return true;
    }
    std::optional<QVariant> parsed;
    switch (kind) {
        case TvykValueKind::Integer: {
            bool ok = false;
            const qlonglong number = trimmed.toLongLong(&ok);
            if (ok) {
                parsed = number;
            }
            break;
        }
        case TvykValueKind::Float: {
            double number = 0;
            if (TvykTypUmwandlungFunction::vykStrToFloatTry(trimmed, number)) {
                parsed = number;
            }
            break;
        }
        case TvykValueKind::Boolean:
            if (const auto flag = TextToBoolean(trimmed)) {
                parsed = *flag;
            }
            break;
        case TvykValueKind::Date: {
            const QDate date = TvykTypUmwandlungFunction::StrToDateYYYY_MM_DD(trimmed);
            if (date.isValid()) {
                parsed = date;
            }
            break;
        }
        case TvykValueKind::Time:
            if (const auto time = XmlToTime(trimmed)) {
                parsed = *time;
            }
            break;
        case TvykValueKind::DateTime:
            if (const auto dateTime = XmlToDateTime(trimmed)) {
                parsed = *dateTime;
            }
            break;
        case TvykValueKind::Bytes: {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (TvykStreamFunctions::Base64StringToStream(trimmed, &buffer)) {
                parsed = bytes;
            }
            break;
        }
        case TvykValueKind::Text:
        case TvykValueKind::None:
            break;
    }
    if (!parsed) {
        error = InvalidValueMessage(def, text);
        return false;
    }
    try {
        value = vykConvertFieldValue(def, *parsed);  // range of the integer types
    } catch (const TvykDataSetError& e) {
        error = e.Message();
        return false;
    }
    return true;
}
