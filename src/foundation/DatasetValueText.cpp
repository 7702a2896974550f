#include "foundation/DatasetValueText.h"

#include "foundation/StreamFunctions.h"
#include "foundation/TypUmwandlung.h"
#include "platform/memtable/FieldValue.h"

#include <QBuffer>
#include <QTimeZone>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

const QDate kZeroDate(1899, 12, 30);

// The system's time zone, looked up again only when TZ changes. Converting through
// it avoids asking the C library (and the file system) once per value.
const QTimeZone& LocalZone() {
    static thread_local std::string key("\x01");
    static thread_local QTimeZone zone;
    const char* tz = std::getenv("TZ");
    const char* current = tz != nullptr ? tz : "";
    if (key != current) {
        key = current;
        zone = QTimeZone::systemTimeZone();
    }
    return zone;
}

// The local offset of an instant. Offsets change only at transitions, which lie
// on quarter hours, so the answer is kept per quarter hour of UTC: asking the zone
// for every value of a large dataset would cost more than the whole parse.
int LocalOffsetAt(qint64 msecsSinceEpoch) {
    static thread_local QTimeZone cachedZone;
    static thread_local std::unordered_map<qint64, int> offsets;
    const QTimeZone& zone = LocalZone();
    if (!(zone == cachedZone) || offsets.size() > 100000) {
        cachedZone = zone;
        offsets.clear();
    }
    const qint64 quarter =
        msecsSinceEpoch >= 0 ? msecsSinceEpoch / 900000 : (msecsSinceEpoch - 899999) / 900000;
    const auto found = offsets.find(quarter);
    if (found != offsets.end()) {
        return found->second;
    }
    const int offset =
        zone.isValid()
            ? zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(quarter * 900000, Qt::UTC))
            : QDateTime::fromMSecsSinceEpoch(quarter * 900000, Qt::UTC)
                  .toLocalTime()
                  .offsetFromUtc();
    offsets.emplace(quarter, offset);
    return offset;
}

// The instant as local clock time with the offset that applies to it.
QDateTime ToLocal(const QDateTime& value) {
    const qint64 msecs = value.toMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, LocalOffsetAt(msecs));
}

QString OffsetText(int seconds) {
    if (seconds == 0) {
        return QStringLiteral("Z");
    }
    const int minutes = std::abs(seconds) / 60;
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d:%02d", seconds < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return QString::fromLatin1(text);
}

// Reads count digits at pos; false when there are fewer.
bool Digits(QStringView text, qsizetype pos, int count, int& value) {
    if (pos + count > text.size()) {
        return false;
    }
    value = 0;
    for (qsizetype i = pos; i < pos + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return false;
        }
        value = value * 10 + (c - u'0');
    }
    return true;
}

bool Is(QStringView text, qsizetype pos, char16_t c) {
    return pos < text.size() && text[pos] == c;
}

// Fraction after "." or ","; pos moves past it. Milliseconds from its first digits.
bool Fraction(QStringView text, qsizetype& pos, int& ms) {
    ms = 0;
    if (!Is(text, pos, u'.') && !Is(text, pos, u',')) {
        return true;
    }
    const qsizetype first = ++pos;
    int scale = 100;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        ms += (text[pos].unicode() - u'0') * scale;
        scale /= 10;
        ++pos;
    }
    return pos > first;
}

// [sign]digits[.digits][(E|e)[sign]digits], nothing else.
template <typename Text>
bool IsDotNumber(const Text& text) {
    const auto size = static_cast<qsizetype>(text.size());
    qsizetype pos = 0;
    const auto at = [&](char c) { return pos < size && text[pos] == c; };
    const auto digits = [&] {
        const qsizetype first = pos;
        while (pos < size && text[pos] >= '0' && text[pos] <= '9') {
            ++pos;
        }
        return pos > first;
    };
    const auto sign = [&] {
        if (at('+') || at('-')) {
            ++pos;
        }
    };
    sign();
    if (!digits()) {
        return false;
    }
    if (at('.')) {
        ++pos;
        if (!digits()) {
            return false;
        }
    }
    if (at('e') || at('E')) {
        ++pos;
        sign();
        if (!digits()) {
            return false;
        }
    }
    return pos == size;
}

std::optional<double> DotNumber(std::string_view ascii) {
    if (!IsDotNumber(ascii)) {
        return std::nullopt;
    }
    // from_chars refuses a leading "+", which the number form allows.
    if (ascii.front() == '+') {
        ascii.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> DotNumber(QStringView text) {
    if (text.isEmpty() || text.size() > 64) {
        return std::nullopt;
    }
    char ascii[64];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        ascii[i] = c < 128 ? static_cast<char>(c) : '?';
    }
    return DotNumber(std::string_view(ascii, std::size_t(text.size())));
}

QString BytesToBase64(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return TvykStreamFunctions::StreamToBase64String(&buffer);
}

}  // namespace

QString TvykDatasetValueText::DateTimeToXml(const QDateTime& value) {
    const QDateTime local = ToLocal(value);
    const QDate d = local.date();
    const QTime t = local.time();
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year(), d.month(),
                  d.day(), t.hour(), t.minute(), t.second(), t.msec());
    return QString::fromLatin1(text) + OffsetText(local.offsetFromUtc());
}

std::optional<QDateTime> TvykDatasetValueText::XmlToDateTime(const QString& text) {
    const QStringView v = QStringView(text).trimmed();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    qsizetype pos = 19;
    const bool shape = Digits(v, 0, 4, year) && Is(v, 4, u'-') && Digits(v, 5, 2, month) &&
                       Is(v, 7, u'-') && Digits(v, 8, 2, day) && Is(v, 10, u'T') &&
                       Digits(v, 11, 2, hour) && Is(v, 13, u':') && Digits(v, 14, 2, minute) &&
                       Is(v, 16, u':') && Digits(v, 17, 2, second) && Fraction(v, pos, ms);
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, ms);
    if (!shape || !date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    if (pos == v.size()) {
        // No zone: local clock time.
        return ToLocal(LocalZone().isValid() ? QDateTime(date, time, LocalZone())
                                             : QDateTime(date, time));
    }
    int offset = 0;
    if (Is(v, pos, u'Z') && pos + 1 == v.size()) {
        offset = 0;
    } else {
        int hours = 0, minutes = 0;
        const bool sign = Is(v, pos, u'+') || Is(v, pos, u'-');
        if (!sign || pos + 6 != v.size() || !Digits(v, pos + 1, 2, hours) ||
            !Is(v, pos + 3, u':') || !Digits(v, pos + 4, 2, minutes) || hours > 14 ||
            minutes > 59) {
            return std::nullopt;
        }
        offset = (hours * 60 + minutes) * 60 * (Is(v, pos, u'-') ? -1 : 1);
    }
    return ToLocal(QDateTime(date, time, Qt::OffsetFromUTC, offset));
}

std::optional<QTime> TvykDatasetValueText::XmlToTime(const QString& text) {
    const QStringView v = QStringView(text).trimmed();
    int hour = 0, minute = 0, second = 0, ms = 0;
    qsizetype pos = 8;
    if (Digits(v, 0, 2, hour) && Is(v, 2, u':') && Digits(v, 3, 2, minute) && Is(v, 5, u':') &&
        Digits(v, 6, 2, second) && Fraction(v, pos, ms) && pos == v.size()) {
        const QTime time(hour, minute, second, ms);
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
    if (const auto number = DotNumber(trimmed)) {
        return *number != 0.0;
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

bool TvykDatasetValueText::FromUtf8(const TvykFieldDef& def, const char* text, QVariant& value,
                                    QString& error) {
    const TvykValueKind kind = vykFieldValueKind(def.DataType);
    if (kind == TvykValueKind::Integer || kind == TvykValueKind::Float) {
        std::string_view bytes(text);
        while (!bytes.empty() && (bytes.front() == ' ' || bytes.front() == '\t')) {
            bytes.remove_prefix(1);
        }
        while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\t')) {
            bytes.remove_suffix(1);
        }
        if (bytes.empty()) {
            value = QVariant();
            return true;
        }
        if (kind == TvykValueKind::Float) {
            if (const auto number = DotNumber(bytes)) {
                value = *number;
                return true;
            }
        } else if (bytes.front() != '+') {
            qint64 number = 0;
            const auto [end, failure] =
                std::from_chars(bytes.data(), bytes.data() + bytes.size(), number);
            if (failure == std::errc() && end == bytes.data() + bytes.size()) {
                try {
                    value = vykConvertFieldValue(def, QVariant::fromValue<qlonglong>(number));
                    return true;
                } catch (const TvykDataSetError& e) {
                    error = e.Message();
                    return false;
                }
            }
        }
    }
    return FromText(def, QString::fromUtf8(text), value, error);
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
            if (const auto number = DotNumber(trimmed)) {
                parsed = *number;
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
