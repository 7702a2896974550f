#include "foundation/DatasetValueText.h"

#include "foundation/StreamFunctions.h"
#include "foundation/TypUmwandlung.h"
#include "platform/memtable/FieldValue.h"

#include <QBuffer>
#include <QTimeZone>

#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

// The system's time zone and the UTC offsets it gives, per thread, looked up again
// only when TZ changes. Asking the zone once per value, or the C library (which
// reads the zone file on every local-time conversion), would cost more than the
// whole parse of a large dataset.
class TvykLocalOffsets {
public:
    static TvykLocalOffsets& Current() {
        static thread_local TvykLocalOffsets offsets;
        const char* tz = std::getenv("TZ");
        const char* key = tz != nullptr ? tz : "";
        if (offsets.m_key != key) {
            offsets.Reset(key);
        }
        return offsets;
    }

    const QTimeZone& Zone() const { return m_zone; }

    // The local offset of an instant. Offsets change only at transitions, which lie
    // on quarter hours, so the answer is kept per quarter hour of UTC.
    int At(qint64 msecsSinceEpoch) {
        const qint64 quarter = FloorDiv(msecsSinceEpoch, kQuarter);
        if (quarter == m_lastQuarter) {
            return m_lastOffset;
        }
        if (m_offsets.size() > kMaxCached) {
            m_offsets.clear();
        }
        auto found = m_offsets.find(quarter);
        if (found == m_offsets.end()) {
            const QDateTime start = QDateTime::fromMSecsSinceEpoch(quarter * kQuarter, Qt::UTC);
            found = m_offsets
                        .emplace(quarter, m_zone.isValid() ? m_zone.offsetFromUtc(start)
                                                           : start.toLocalTime().offsetFromUtc())
                        .first;
        }
        m_lastQuarter = quarter;
        m_lastOffset = found->second;
        return m_lastOffset;
    }

    // The instant as local clock time with the offset that applies to it.
    QDateTime LocalAt(qint64 msecsSinceEpoch) {
        return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::OffsetFromUTC,
                                              At(msecsSinceEpoch));
    }
    QDateTime ToLocal(const QDateTime& value) { return LocalAt(value.toMSecsSinceEpoch()); }

    // Local clock time and offset of a value, as ToLocal gives them. For a value in
    // Qt::LocalTime, Qt asks the C library for the offset every time; where the
    // value's quarter hour of clock time lies a day away from any transition of
    // the zone, every clock time in it has one offset, which is kept.
    void LocalClock(const QDateTime& value, qint64& clockMsecs, int& offset) {
        if (value.timeSpec() != Qt::LocalTime || !value.isValid()) {
            const qint64 msecs = value.toMSecsSinceEpoch();
            offset = At(msecs);
            clockMsecs = msecs + qint64(offset) * 1000;
            return;
        }
        const qint64 clock = (value.date().toJulianDay() - kEpochJulianDay) * kDay +
                             value.time().msecsSinceStartOfDay();
        const qint64 quarter = FloorDiv(clock, kQuarter);
        if (m_clockOffsets.size() > kMaxCached) {
            m_clockOffsets.clear();
        }
        const auto known = m_clockOffsets.find(quarter);
        if (known != m_clockOffsets.end() && known->second) {
            clockMsecs = clock;
            offset = *known->second;
            return;
        }
        const qint64 msecs = value.toMSecsSinceEpoch();
        offset = At(msecs);
        clockMsecs = msecs + qint64(offset) * 1000;
        if (known == m_clockOffsets.end()) {
            const bool plain = clockMsecs == clock && FarFromTransitions(msecs);
            m_clockOffsets.emplace(quarter, plain ? std::optional<int>(offset) : std::nullopt);
        }
    }

    static qint64 FloorDiv(qint64 a, qint64 b) { return a >= 0 ? a / b : (a - b + 1) / b; }

    static constexpr qint64 kDay = 86400000;
    static constexpr qint64 kEpochJulianDay = 2440588;  // 1970-01-01

private:
    static constexpr qint64 kQuarter = 900000;
    static constexpr std::size_t kMaxCached = 100000;

    void Reset(const char* key) {
        m_key = key;
        m_zone = QTimeZone::systemTimeZone();
        m_offsets.clear();
        m_clockOffsets.clear();
        m_lastQuarter = std::numeric_limits<qint64>::min();
    }

    // No transition of the zone within 27 hours (more than the widest gap between
    // two offsets) of the instant.
    bool FarFromTransitions(qint64 msecs) const {
        constexpr qint64 margin = 27LL * 3600 * 1000;
        if (!m_zone.isValid()) {
            return false;
        }
        if (!m_zone.hasTransitions()) {
            return !m_zone.hasDaylightTime();
        }
        const QTimeZone::OffsetData next =
            m_zone.nextTransition(QDateTime::fromMSecsSinceEpoch(msecs - margin, Qt::UTC));
        return !next.atUtc.isValid() || next.atUtc.toMSecsSinceEpoch() > msecs + margin;
    }

    std::string m_key = "\x01";
    QTimeZone m_zone;
    std::unordered_map<qint64, int> m_offsets;
    qint64 m_lastQuarter = std::numeric_limits<qint64>::min();
    int m_lastOffset = 0;
    std::unordered_map<qint64, std::optional<int>> m_clockOffsets;  // nothing: not plain
};

namespace {

const QDate kZeroDate(1899, 12, 30);

QDateTime ToLocal(const QDateTime& value) {
    return TvykLocalOffsets::Current().ToLocal(value);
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

int Code(QChar c) {
    return c.unicode();
}

int Code(char c) {
    return static_cast<unsigned char>(c);
}

// Reads count digits at pos; false when there are fewer. Inlined, so that the loop
// unrolls for the fixed counts of a date-time (one of the reader's hot spots).
template <typename View>
[[gnu::always_inline]] inline bool Digits(const View& text, qsizetype pos, int count, int& value) {
    if (pos + count > qsizetype(text.size())) {
        return false;
    }
    value = 0;
    for (qsizetype i = pos; i < pos + count; ++i) {
        const int c = Code(text[i]);
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return true;
}

template <typename View>
[[gnu::always_inline]] inline bool Is(const View& text, qsizetype pos, char c) {
    return pos < qsizetype(text.size()) && Code(text[pos]) == c;
}

// Fraction after "." or ","; pos moves past it. Milliseconds from its first digits.
template <typename View>
bool Fraction(const View& text, qsizetype& pos, int& ms) {
    ms = 0;
    if (!Is(text, pos, '.') && !Is(text, pos, ',')) {
        return true;
    }
    const qsizetype first = ++pos;
    int scale = 100;
    while (pos < qsizetype(text.size()) && Code(text[pos]) >= '0' && Code(text[pos]) <= '9') {
        ms += (Code(text[pos]) - '0') * scale;
        scale /= 10;
        ++pos;
    }
    return pos > first;
}

// The numbers of an XML Schema date-time text, not yet checked as a calendar
// date and clock time; Zoned false when the text names no zone.
struct DateTimeFields {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Ms = 0;
    bool Zoned = false;
    int Offset = 0;  // seconds east of UTC
};

template <typename View>
std::optional<DateTimeFields> ParseDateTimeFields(const View& v) {
    DateTimeFields f;
    qsizetype pos = 19;
    const bool shape = Digits(v, 0, 4, f.Year) && Is(v, 4, '-') && Digits(v, 5, 2, f.Month) &&
                       Is(v, 7, '-') && Digits(v, 8, 2, f.Day) && Is(v, 10, 'T') &&
                       Digits(v, 11, 2, f.Hour) && Is(v, 13, ':') && Digits(v, 14, 2, f.Minute) &&
                       Is(v, 16, ':') && Digits(v, 17, 2, f.Second) && Fraction(v, pos, f.Ms);
    if (!shape) {
        return std::nullopt;
    }
    const qsizetype size = qsizetype(v.size());
    if (pos == size) {
        return f;
    }
    f.Zoned = true;
    if (Is(v, pos, 'Z') && pos + 1 == size) {
        return f;
    }
    int hours = 0, minutes = 0;
    const bool sign = Is(v, pos, '+') || Is(v, pos, '-');
    if (!sign || pos + 6 != size || !Digits(v, pos + 1, 2, hours) || !Is(v, pos + 3, ':') ||
        !Digits(v, pos + 4, 2, minutes) || hours > 14 || minutes > 59) {
        return std::nullopt;
    }
    f.Offset = (hours * 60 + minutes) * 60 * (Is(v, pos, '-') ? -1 : 1);
    return f;
}

// An XML Schema date-time as date and time; nothing for a day or clock time that
// does not exist.
struct DateTimeParts {
    QDate Date;
    QTime Time;
    bool Zoned = false;
    int Offset = 0;  // seconds east of UTC
};

template <typename View>
std::optional<DateTimeParts> ParseDateTime(const View& v) {
    const auto f = ParseDateTimeFields(v);
    if (!f) {
        return std::nullopt;
    }
    DateTimeParts parts{QDate(f->Year, f->Month, f->Day),
                        QTime(f->Hour, f->Minute, f->Second, f->Ms), f->Zoned, f->Offset};
    if (!parts.Date.isValid() || !parts.Time.isValid()) {
        return std::nullopt;
    }
    return parts;
}

// Days from 1970-01-01 of a date in the proleptic Gregorian calendar, as QDate
// counts them (H. Hinnant's days-from-civil).
qint64 DaysFromCivil(int year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return qint64(era) * 146097 + dayOfEra - 719468;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The instant of a zoned date-time text, worked out without QDate and QTime;
// nothing where QDate or QTime would refuse a part (year 0, Feb 30, 24:00, ...).
std::optional<qint64> ZonedInstant(const DateTimeFields& f) {
    const bool valid = f.Zoned && f.Year >= 1 && f.Month >= 1 && f.Month <= 12 && f.Day >= 1 &&
                       f.Day <= DaysInMonth(f.Year, f.Month) && f.Hour <= 23 && f.Minute <= 59 &&
                       f.Second <= 59 && f.Ms <= 999;
    if (!valid) {
        return std::nullopt;
    }
    const qint64 clock = DaysFromCivil(f.Year, f.Month, f.Day) * TvykLocalOffsets::kDay +
                         ((f.Hour * 60 + f.Minute) * 60 + f.Second) * 1000LL + f.Ms;
    return clock - qint64(f.Offset) * 1000;
}

qint64 InstantOf(const DateTimeParts& parts) {
    return (parts.Date.toJulianDay() - TvykLocalOffsets::kEpochJulianDay) * TvykLocalOffsets::kDay +
           parts.Time.msecsSinceStartOfDay() - qint64(parts.Offset) * 1000;
}

char* TwoDigits(char* out, int value) {
    *out++ = char('0' + value / 10);
    *out++ = char('0' + value % 10);
    return out;
}

// "yyyy-mm-ddThh:nn:ss.zzz" and "Z" or the offset ("+01:00"); nullptr for a year
// outside 1 .. 9999, whose text the general formatting gives.
char* FormatDateTime(qint64 clockMsecs, int offset, char* out) {
    const qint64 days = TvykLocalOffsets::FloorDiv(clockMsecs, TvykLocalOffsets::kDay);
    int msOfDay = int(clockMsecs - days * TvykLocalOffsets::kDay);
    // Civil date of a day count from 1970-01-01 in the proleptic Gregorian
    // calendar, as QDate counts (H. Hinnant's days-to-civil); its year 0 is 1 BC,
    // which lies outside the years written here.
    const qint64 shifted = days + 719468;
    const qint64 era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const qint64 dayOfEra = shifted - era * 146097;
    const qint64 yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthIndex = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1 || year > 9999) {
        return nullptr;
    }
    out = TwoDigits(out, int(year / 100));
    out = TwoDigits(out, int(year % 100));
    *out++ = '-';
    out = TwoDigits(out, month);
    *out++ = '-';
    out = TwoDigits(out, day);
    *out++ = 'T';
    out = TwoDigits(out, msOfDay / 3600000);
    msOfDay %= 3600000;
    *out++ = ':';
    out = TwoDigits(out, msOfDay / 60000);
    msOfDay %= 60000;
    *out++ = ':';
    out = TwoDigits(out, msOfDay / 1000);
    *out++ = '.';
    *out++ = char('0' + msOfDay % 1000 / 100);
    out = TwoDigits(out, msOfDay % 100);
    if (offset == 0) {
        *out++ = 'Z';
        return out;
    }
    const int minutes = std::abs(offset) / 60;
    *out++ = offset < 0 ? '-' : '+';
    out = TwoDigits(out, minutes / 60);
    *out++ = ':';
    return TwoDigits(out, minutes % 60);
}

// The general form, for years that FormatDateTime leaves out.
QString GeneralDateTimeText(const QDateTime& value) {
    const QDateTime local = ToLocal(value);
    const QDate d = local.date();
    const QTime t = local.time();
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year(), d.month(),
                  d.day(), t.hour(), t.minute(), t.second(), t.msec());
    return QString::fromLatin1(text) + OffsetText(local.offsetFromUtc());
}

// The date-time text of a value into buffer (at least 40 characters); its length,
// or -1 when only the general form can write it.
int DateTimeChars(TvykLocalOffsets& offsets, const QDateTime& value, char* buffer) {
    qint64 clock = 0;
    int offset = 0;
    offsets.LocalClock(value, clock, offset);
    const char* end = FormatDateTime(clock, offset, buffer);
    return end != nullptr ? int(end - buffer) : -1;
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

// [sign]digits[.digits] with at most 15 digits, read exactly without from_chars:
// such a mantissa and 10^k (k <= 22) are exact doubles, so one division rounds
// correctly (Clinger's fast case). Only where doubles are computed in double
// precision; with x87 extended precision it could round twice. Nothing for
// every other text.
std::optional<double> ShortDecimal(std::string_view text) {
#if FLT_EVAL_METHOD == 0
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::size_t pos = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        ++pos;
    }
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fractionDigits = 0;
    const auto readDigits = [&](int& count) {
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++count) {
            mantissa = mantissa * 10 + std::uint64_t(text[pos] - '0');  // > 15 digits: refused
        }
        return count;
    };
    if (readDigits(digits) == 0) {
        return std::nullopt;
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        if (readDigits(fractionDigits) == 0) {
            return std::nullopt;
        }
    }
    if (pos != text.size() || digits + fractionDigits > 15) {
        return std::nullopt;
    }
    const double value = double(mantissa) / kPowersOfTen[fractionDigits];
    return negative ? -value : value;
#else
    (void)text;
    return std::nullopt;
#endif
}

std::optional<double> DotNumber(std::string_view ascii) {
    if (const auto exact = ShortDecimal(ascii)) {
        return exact;
    }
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
    char text[64];
    const int length = DateTimeChars(TvykLocalOffsets::Current(), value, text);
    return length >= 0 ? QString::fromLatin1(text, length) : GeneralDateTimeText(value);
}

std::optional<QDateTime> TvykDatasetValueText::XmlToDateTime(const QString& text) {
    const auto parts = ParseDateTime(QStringView(text).trimmed());
    if (!parts) {
        return std::nullopt;
    }
    TvykLocalOffsets& offsets = TvykLocalOffsets::Current();
    if (!parts->Zoned) {
        // No zone: local clock time.
        return offsets.ToLocal(offsets.Zone().isValid()
                                   ? QDateTime(parts->Date, parts->Time, offsets.Zone())
                                   : QDateTime(parts->Date, parts->Time));
    }
    return offsets.LocalAt(InstantOf(*parts));
}

std::optional<QTime> TvykDatasetValueText::XmlToTime(const QString& text) {
    const QStringView v = QStringView(text).trimmed();
    int hour = 0, minute = 0, second = 0, ms = 0;
    qsizetype pos = 8;
    if (Digits(v, 0, 2, hour) && Is(v, 2, ':') && Digits(v, 3, 2, minute) && Is(v, 5, ':') &&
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

// ---------------------------------------------------------------- reader, writer

namespace {

bool IsAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The text without surrounding ASCII blanks. A text with other characters may
// hold further blanks that QString::trimmed removes; none of the forms read from
// ASCII accepts such a character, so these texts go the general way.
std::string_view TrimmedAscii(const char* text) {
    std::string_view view(text);
    while (!view.empty() && IsAsciiSpace(view.front())) {
        view.remove_prefix(1);
    }
    while (!view.empty() && IsAsciiSpace(view.back())) {
        view.remove_suffix(1);
    }
    return view;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((text[i] | 0x20) != lower[i]) {
            return false;
        }
    }
    return true;
}

// Puts a value into a slot. The reader mostly fills slots that are still empty:
// there the value is made in place, sparing the temporary, the move and the
// destructor calls of an assignment, which took a tenth of reading a large dataset.
// Texts and date-times are moved in (QVariant has no constructor that takes them
// by move, and copying one costs two atomic operations on its shared data).
template <typename T>
void Place(QVariant& slot, T&& value) {
    using Value = std::decay_t<T>;
    // metaType().iface() is inline, unlike isValid().
    if (slot.metaType().iface() == nullptr) {
        // A QVariant without a type owns nothing, so its storage is simply reused.
        if constexpr (!std::is_class_v<Value>) {
            new (&slot) QVariant(value);
            return;
        } else {
            new (&slot) QVariant(Value());
        }
    }
    slot.setValue(std::forward<T>(value));  // moves into a slot of the same type
}

}  // namespace

TvykDatasetValueReader::TvykDatasetValueReader() : m_offsets(TvykLocalOffsets::Current()) {}

bool TvykDatasetValueReader::FromUtf8(const TvykFieldDef& def, const char* text, QVariant& value,
                                      QString& error) {
    return FromUtf8(def, vykFieldValueKind(def.DataType), text, value, error);
}

bool TvykDatasetValueReader::FromUtf8(const TvykFieldDef& def, TvykValueKind kind, const char* text,
                                      QVariant& value, QString& error) {
    if (kind == TvykValueKind::Text) {
        Place(value, QString::fromUtf8(text));
        return true;
    }
    if (kind == TvykValueKind::Integer || kind == TvykValueKind::Float ||
        kind == TvykValueKind::Boolean || kind == TvykValueKind::DateTime) {
        const std::string_view trimmed = TrimmedAscii(text);
        if (trimmed.empty()) {
            value = QVariant();
            return true;
        }
        if (kind == TvykValueKind::Integer) {
            qint64 number = 0;
            const auto [end, failure] =
                std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
            // from_chars refuses a leading "+": such a text takes the general way.
            // A number outside the field's range takes the general way, which words the error.
            const auto [low, high] = vykIntegerFieldRange(def.DataType);
            if (failure == std::errc() && end == trimmed.data() + trimmed.size() && number >= low &&
                number <= high) {
                Place(value, qlonglong(number));
                return true;
            }
        } else if (FromAscii(kind, trimmed, value)) {
            return true;
        }
    }
    // Everything else, and every text that does not fit, takes the general way,
    // which also words the error.
    return TvykDatasetValueText::FromText(def, QString::fromUtf8(text), value, error);
}

bool TvykDatasetValueReader::FromAscii(TvykValueKind kind, std::string_view text,
                                       QVariant& value) const {
    switch (kind) {
        case TvykValueKind::Float:
            if (const auto number = DotNumber(text)) {
                Place(value, *number);
                return true;
            }
            return false;
        case TvykValueKind::Boolean:
            if (EqualsIgnoringCase(text, "true") || EqualsIgnoringCase(text, "false")) {
                Place(value, (text[0] | 0x20) == 't');
                return true;
            }
            if (const auto number = DotNumber(text)) {
                Place(value, *number != 0.0);
                return true;
            }
            return false;
        case TvykValueKind::DateTime: {
            // A local clock time, and every text that does not fit, takes the general way.
            const auto fields = ParseDateTimeFields(text);
            const auto instant = fields ? ZonedInstant(*fields) : std::nullopt;
            if (!instant) {
                return false;
            }
            Place(value, m_offsets.LocalAt(*instant));
            return true;
        }
        default:
            return false;
    }
}

TvykDatasetValueWriter::TvykDatasetValueWriter() : m_offsets(TvykLocalOffsets::Current()) {}

std::string_view TvykDatasetValueWriter::ToUtf8(const TvykFieldDef& def, const QVariant& value) {
    const auto chars = [&](char* end) {
        *end = '\0';
        return std::string_view(m_buffer, std::size_t(end - m_buffer));
    };
    switch (vykFieldValueKind(def.DataType)) {
        case TvykValueKind::Integer:
            return chars(
                std::to_chars(m_buffer, m_buffer + sizeof m_buffer, value.toLongLong()).ptr);
        case TvykValueKind::Float:
            static_assert(sizeof m_buffer >= TvykTypUmwandlungFunction::vykFloatTextCapacity);
            return chars(m_buffer +
                         TvykTypUmwandlungFunction::vykFloatToChars(value.toDouble(), m_buffer));
        case TvykValueKind::Boolean:
            return value.toBool() ? "True" : "False";
        case TvykValueKind::DateTime:
            if (value.typeId() == QMetaType::QDateTime) {
                const int length = DateTimeChars(
                    m_offsets, *static_cast<const QDateTime*>(value.constData()), m_buffer);
                if (length >= 0) {
                    return chars(m_buffer + length);
                }
            }
            break;
        case TvykValueKind::Text:
            if (value.typeId() == QMetaType::QString) {
                m_bytes = static_cast<const QString*>(value.constData())->toUtf8();
                return std::string_view(m_bytes.constData(), std::size_t(m_bytes.size()));
            }
            break;
        default:
            break;
    }
    m_bytes = TvykDatasetValueText::ToText(def, value).toUtf8();
    return std::string_view(m_bytes.constData(), std::size_t(m_bytes.size()));
}
