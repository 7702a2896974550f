/*
 * Converts numbers, dates and times to and from fixed text forms. Number output meets in
 * vykFloatToChars, which settles NaN, infinities, zero and the sign and leaves the digits to
 * MagnitudeToChars; the QString forms wrap that result and at most swap the separator. Number
 * input must match a grammar before std::from_chars sees it. The date parsers cut parts at fixed
 * positions and let QDate decide whether they form a date, so a failure comes back as an invalid
 * value, for which the formatters write a placeholder text.
 */
#include "foundation/TypUmwandlung.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace {

constexpr int kSignificantDigits = 15;

// Digits (the "." left out) and the exponent text of a scientific form.
int ScientificDigits(const char* begin, const char* end, char* digits, const char*& exponent) {
    // "1.25e+02" gives the digits "125", count 3 and exponent text "+02". The digits get no
    // terminator, so callers must use the count.
    const char* ePos = std::find(begin, end, 'e');
    int count = 0;
    for (const char* c = begin; c < ePos; ++c) {
        if (*c != '.') {
            digits[count++] = *c;
        }
    }
    exponent = ePos + 1;
    return count;
}

// The text of a finite, non-zero magnitude rounded to 15 significant digits, with
// "." as separator: fixed form for decimal exponents -4 .. 14, else "d.dddE<exp>".
int MagnitudeToChars(double magnitude, char* out) {
    // The shortest form has at most 17 digits, so both buffers leave room to spare.
    char scientific[40];
    char digits[24];
    const char* expText = nullptr;
    // to_chars never looks at the locale, unlike printf. The shortest form that
    // reads back is quick to make; when it has at most 15 digits it is also the
    // value rounded to 15 digits, because a normal double lies far closer to it
    // than half a unit of the 15th digit (subnormal ones are less precise).
    // Otherwise round explicitly: "d.dddddddddddddde+XX".
    auto result = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                std::chars_format::scientific);
    int count = ScientificDigits(scientific, result.ptr, digits, expText);
    if (count > kSignificantDigits || !std::isnormal(magnitude)) {
        // The precision counts digits after the point, so 14 here makes 15 in all.
        result = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                               std::chars_format::scientific, kSignificantDigits - 1);
        count = ScientificDigits(scientific, result.ptr, digits, expText);
    }
    // Explicit rounding pads with zeros: 0.1 + 0.2 arrives as "3.00000000000000e-01" and shrinks
    // to the single digit "3". One digit must remain, because the code below reads digits[0].
    while (count > 1 && digits[count - 1] == '0') {
        --count;
    }
    int exponent = 0;
    // from_chars accepts a minus but no plus. With the plus left in, the exponent would stay 0 and
    // 1e20 would be written as "1".
    if (*expText == '+') {
        ++expText;
    }
    std::from_chars(expText, result.ptr, exponent);

    char* p = out;
    // The exponent is the one after rounding: 999999999999999.9 rounds up to 1e+15 and so takes
    // the exponent form "1E15".
    if (exponent >= -4 && exponent < kSignificantDigits) {
        if (exponent >= 0) {
            const int integerDigits = exponent + 1;
            // Stripped zeros before the point are put back here: 1200 has digits "12" and exponent
            // 3, which gives "1200". For 12.5, digits "125" and exponent 1 give "12", then ".5"
            // follows below.
            for (int i = 0; i < integerDigits; ++i) {
                *p++ = i < count ? digits[i] : '0';
            }
            if (count > integerDigits) {
                *p++ = '.';
                p = std::copy(digits + integerDigits, digits + count, p);
            }
        } else {
            *p++ = '0';
            *p++ = '.';
            // 0.00012 has digits "12" and exponent -4, so three zeros follow the point.
            p = std::fill_n(p, -exponent - 1, '0');
            p = std::copy(digits, digits + count, p);
        }
    } else {
        *p++ = digits[0];
        if (count > 1) {
            *p++ = '.';
            p = std::copy(digits + 1, digits + count, p);
        }
        *p++ = 'E';
        // to_chars writes neither a plus nor leading zeros, which gives "1E20" and "1.5E-7".
        p = std::to_chars(p, out + TvykTypUmwandlungFunction::vykFloatTextCapacity, exponent).ptr;
    }
    return static_cast<int>(p - out);
}

// Integer read from a cut-out part of a date text; nullopt when it is no number.
std::optional<int> PartToInt(const QString& text, qsizetype pos, qsizetype len) {
    // mid() past the end yields an empty text, which toInt refuses, so callers need no length
    // check. toInt skips surrounding blanks: " 3" reads as 3.
    bool ok = false;
    const int value = text.mid(pos, len).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QDate DateFromParts(std::optional<int> year, std::optional<int> month, std::optional<int> day) {
    // A single unreadable part makes the whole date invalid; no part is replaced by a default.
    if (!year || !month || !day) {
        return {};
    }
    return QDate(*year, *month, *day);  // invalid for an impossible date
}

int PartOrZero(const QString& text, qsizetype pos, qsizetype len) {
    // Lets a time without seconds pass: "12:30" becomes 12:30:00.
    return PartToInt(text, pos, len).value_or(0);
}

}  // namespace

QString TvykTypUmwandlungFunction::vykFloatToStr(double AValue) {
    return vykFloatToStrSeperator(AValue, u'.');
}

QString TvykTypUmwandlungFunction::vykFloatToStrSeperator(double AValue, QChar ADecimalSeparator,
                                                          QChar /*AThousandSeparator*/) {
    char buffer[vykFloatTextCapacity];
    QString text = QString::fromLatin1(buffer, vykFloatToChars(AValue, buffer));
    // The text holds at most one point and no grouping, so replacing every point is enough. "NAN"
    // and "INF" pass through unchanged.
    if (ADecimalSeparator != u'.') {
        text.replace(u'.', ADecimalSeparator);
    }
    return text;
}

int TvykTypUmwandlungFunction::vykFloatToChars(double AValue, char* buffer) {
    // Writes no terminating zero; the returned length is the only mark of the end.
    const auto put = [&](std::string_view text) {
        std::copy(text.begin(), text.end(), buffer);
        return static_cast<int>(text.size());
    };
    // The special values must go first, since MagnitudeToChars handles only finite, non-zero
    // magnitudes. vykStrToFloatTry does not read "NAN" or "INF" back.
    if (std::isnan(AValue)) {
        return put("NAN");
    }
    if (std::isinf(AValue)) {
        return put(AValue > 0 ? "INF" : "-INF");
    }
    if (AValue == 0.0) {
        return put("0");  // also for -0
    }
    if (AValue < 0) {
        *buffer = '-';
        // The digits start behind the sign, and the added 1 counts it.
        return 1 + MagnitudeToChars(-AValue, buffer + 1);
    }
    return MagnitudeToChars(AValue, buffer);
}

bool TvykTypUmwandlungFunction::vykStrToFloatTry(const QString& AString, double& AValue) {
    // Digits are required on both sides of a point, so ".5" and "5." fail, as do "1,5", "inf" and
    // hexadecimal forms.
    static const QRegularExpression grammar(
        QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
    const QString text = AString.trimmed();
    if (!grammar.match(text).hasMatch()) {
        return false;
    }
    std::string ascii = text.toStdString();
    const char* begin = ascii.data();
    if (*begin == '+') {
        ++begin;  // from_chars takes no plus sign
    }
    double value = 0.0;
    const auto result = std::from_chars(begin, ascii.data() + ascii.size(), value);
    // A text can fit the grammar and still exceed the range of a double, such as "1E999". AValue
    // is written only on success, so the caller's value survives a failure.
    if (result.ec != std::errc() || !std::isfinite(value)) {
        return false;
    }
    AValue = value;
    return true;
}

double TvykTypUmwandlungFunction::vykStrToFloatDef(const QString& AString, double ADefault) {
    double value = ADefault;
    return vykStrToFloatTry(AString, value) ? value : ADefault;
}

double TvykTypUmwandlungFunction::vykStrToFloatDefExt(const QString& AString, double ADefault,
                                                      QChar ADecimalSeparator,
                                                      QChar /*AThousandSeparator*/) {
    QString text = AString;
    if (ADecimalSeparator != u'.') {
        // A point must be refused before the swap. With a comma as separator, "1.234" would
        // otherwise pass as 1.234 although its point is not the decimal separator. A repeated
        // separator, as in "1,2,3", becomes "1.2.3" and fails the grammar.
        if (text.contains(u'.')) {
            return ADefault;
        }
        text.replace(ADecimalSeparator, u'.');
    }
    return vykStrToFloatDef(text, ADefault);
}

QDate TvykTypUmwandlungFunction::StrToDateYYYY_MM_DD(const QString& AString) {
    // "2024-02-30" has readable parts but is refused by QDate. The placeholder "0000-00-00" also
    // reads back as an invalid date.
    return DateFromParts(PartToInt(AString, 0, 4), PartToInt(AString, 5, 2),
                         PartToInt(AString, 8, 2));
}

QDate TvykTypUmwandlungFunction::StrToDateDD_MM_YYYY(const QString& AString) {
    return DateFromParts(PartToInt(AString, 6, 4), PartToInt(AString, 3, 2),
                         PartToInt(AString, 0, 2));
}

QDate TvykTypUmwandlungFunction::StrToDateYYYYMMDD(const QString& AStr) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // toLongLong returns 0 on overflow, so an overlong digit text is refused together with
    // "00000000". Digits after the eighth are otherwise ignored.
    if (!digits.match(AStr).hasMatch() || AStr.toLongLong() <= 0) {
        return {};
    }
    return DateFromParts(PartToInt(AStr, 0, 4), PartToInt(AStr, 4, 2), PartToInt(AStr, 6, 2));
}

QTime TvykTypUmwandlungFunction::TimeStringToDateTime(const QString& ATime) {
    // QTime has no hour 24, so the end of the day needs its own value. "24:30" does not match and
    // gives an invalid time.
    if (ATime.startsWith(QStringLiteral("24:00"))) {
        return QTime(23, 59, 59, 999);
    }
    return QTime(PartOrZero(ATime, 0, 2), PartOrZero(ATime, 3, 2), PartOrZero(ATime, 6, 2));
}

QDate TvykTypUmwandlungFunction::WeekYearToDate(const QString& AWeekYear) {
    // The week takes two characters: "03/2024" and " 3/2024" are read, "3/2024" is not, because
    // its first two characters are "3/".
    const auto week = PartToInt(AWeekYear, 0, 2);
    if (AWeekYear.isEmpty() || !week) {
        return {};
    }
    const int year = PartToInt(AWeekYear, 3, 4).value_or(QDate::currentDate().year());
    // 4 January always lies in ISO week 1.
    const QDate fourthOfJanuary(year, 1, 4);
    // dayOfWeek() is 1 for Monday. 4 January 2024 is a Thursday (4), so three days are taken off,
    // which gives 1 January.
    const QDate mondayOfWeek1 = fourthOfJanuary.addDays(1 - fourthOfJanuary.dayOfWeek());
    // The week is not checked against the year: "53/2023" runs on to 1 January 2024, the Monday
    // after week 52.
    return mondayOfWeek1.addDays(7 * (*week - 1));
}

QString TvykTypUmwandlungFunction::DateToStrYYYY_MM_DD(const QDate& ADate) {
    return ADate.isValid() ? ADate.toString(QStringLiteral("yyyy-MM-dd"))
                           : QStringLiteral("0000-00-00");
}

QString TvykTypUmwandlungFunction::DateToStrYYYY_MM_DD_Quoted(const QDate& ADate) {
    // The placeholder for an invalid date is quoted as well.
    return u'\'' + DateToStrYYYY_MM_DD(ADate) + u'\'';
}

QString TvykTypUmwandlungFunction::DateToStrYYYYMMDD(const QDate& ADate) {
    return ADate.isValid() ? ADate.toString(QStringLiteral("yyyyMMdd"))
                           : QStringLiteral("00000000");
}

QString TvykTypUmwandlungFunction::DateTimeToStrYYYY_MM_DD(const QDateTime& ADate) {
    return ADate.isValid() ? ADate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                           : QStringLiteral("0000-00-00 00:00:00.000");
}

QString TvykTypUmwandlungFunction::DateToStrForMemTableFilter(const QDate& ADate) {
    return ADate.isValid() ? u'\'' + ADate.toString(QStringLiteral("dd.MM.yyyy")) + u'\''
                           : QStringLiteral("00.00.0000");
}

QString TvykTypUmwandlungFunction::DateWeekOfYearStringWeekYear(const QDate& ADate) {
    if (!ADate.isValid()) {
        return QStringLiteral("0");
    }
    int year = 0;
    // weekNumber also supplies the year the ISO week belongs to, which can differ from the
    // calendar year: 30 December 2024 gives " 1/2025". The week is padded with a blank, not a
    // zero, and WeekYearToDate can read that.
    const int week = ADate.weekNumber(&year);
    return QStringLiteral("%1/%2").arg(week, 2).arg(year, 4);
}

QString TvykTypUmwandlungFunction::DateWeekOfYearStringYearWeek(const QDate& ADate) {
    if (!ADate.isValid()) {
        return QStringLiteral("0");
    }
    int year = 0;
    // The year must again be that of the ISO week; 30 December 2024 gives "2025/ 1".
    const int week = ADate.weekNumber(&year);
    return QStringLiteral("%1/%2").arg(year, 4).arg(week, 2);
}

bool TvykTypUmwandlungFunction::vykStrToBoolean(const QString& AValue) {
    return AValue.compare(QStringLiteral("J"), Qt::CaseInsensitive) == 0;
}

QString TvykTypUmwandlungFunction::vykIntTo8BitBinaerStr(int AValue) {
    if (AValue <= 0) {
        return QStringLiteral("00000000");
    }
    // The last argument permits the cut: 5 gives "00000101", while 300 (binary 100101100) keeps
    // its leading digits, "10010110".
    return QString::number(AValue, 2).rightJustified(8, u'0', true);
}
