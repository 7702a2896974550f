#include "foundation/TypUmwandlung.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr int kSignificantDigits = 15;

// Decimal digits (without trailing zeros) and exponent of a finite, non-zero
// value rounded to 15 significant digits: value = 0.d1d2d3... * 10^(exponent+1).
struct DecimalDigits {
    std::string digits;
    int exponent = 0;
};

DecimalDigits ToDecimalDigits(double magnitude) {
    char buffer[64];
    // to_chars never looks at the locale, unlike printf.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                      std::chars_format::scientific, kSignificantDigits - 1);
    const std::string text(buffer, result.ptr);
    const auto ePos = text.find('e');
    DecimalDigits out;
    for (char c : text.substr(0, ePos)) {
        if (c != '.') {
            out.digits += c;
        }
    }
    out.exponent = std::stoi(text.substr(ePos + 1));
    while (out.digits.size() > 1 && out.digits.back() == '0') {
        out.digits.pop_back();
    }
    return out;
}

QString FixedForm(const DecimalDigits& d, QChar decimalSeparator) {
    QString text;
    if (d.exponent >= 0) {
        const auto integerDigits = static_cast<std::size_t>(d.exponent) + 1;
        std::string integerPart = d.digits.substr(0, integerDigits);
        integerPart.resize(integerDigits, '0');
        text = QString::fromLatin1(integerPart);
        if (d.digits.size() > integerDigits) {
            text += decimalSeparator + QString::fromLatin1(d.digits.substr(integerDigits));
        }
    } else {
        text = QStringLiteral("0") + decimalSeparator + QString(-d.exponent - 1, u'0') +
               QString::fromLatin1(d.digits);
    }
    return text;
}

QString ExponentForm(const DecimalDigits& d, QChar decimalSeparator) {
    QString text = QString::fromLatin1(d.digits.substr(0, 1));
    if (d.digits.size() > 1) {
        text += decimalSeparator + QString::fromLatin1(d.digits.substr(1));
    }
    return text + u'E' + QString::number(d.exponent);
}

// Integer read from a cut-out part of a date text; nullopt when it is no number.
std::optional<int> PartToInt(const QString& text, qsizetype pos, qsizetype len) {
    bool ok = false;
    const int value = text.mid(pos, len).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QDate DateFromParts(std::optional<int> year, std::optional<int> month, std::optional<int> day) {
    if (!year || !month || !day) {
        return {};
    }
    return QDate(*year, *month, *day);  // invalid for an impossible date
}

int PartOrZero(const QString& text, qsizetype pos, qsizetype len) {
    return PartToInt(text, pos, len).value_or(0);
}

}  // namespace

QString TvykTypUmwandlungFunction::vykFloatToStr(double AValue) {
    return vykFloatToStrSeperator(AValue, u'.');
}

QString TvykTypUmwandlungFunction::vykFloatToStrSeperator(double AValue, QChar ADecimalSeparator,
                                                          QChar /*AThousandSeparator*/) {
    if (std::isnan(AValue)) {
        return QStringLiteral("NAN");
    }
    if (std::isinf(AValue)) {
        return AValue > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    }
    if (AValue == 0.0) {
        return QStringLiteral("0");  // also for -0
    }
    const DecimalDigits d = ToDecimalDigits(std::fabs(AValue));
    const bool fixed = d.exponent >= -4 && d.exponent < kSignificantDigits;
    const QString text =
        fixed ? FixedForm(d, ADecimalSeparator) : ExponentForm(d, ADecimalSeparator);
    return AValue < 0 ? u'-' + text : text;
}

bool TvykTypUmwandlungFunction::vykStrToFloatTry(const QString& AString, double& AValue) {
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
        if (text.contains(u'.')) {
            return ADefault;
        }
        text.replace(ADecimalSeparator, u'.');
    }
    return vykStrToFloatDef(text, ADefault);
}

QDate TvykTypUmwandlungFunction::StrToDateYYYY_MM_DD(const QString& AString) {
    return DateFromParts(PartToInt(AString, 0, 4), PartToInt(AString, 5, 2),
                         PartToInt(AString, 8, 2));
}

QDate TvykTypUmwandlungFunction::StrToDateDD_MM_YYYY(const QString& AString) {
    return DateFromParts(PartToInt(AString, 6, 4), PartToInt(AString, 3, 2),
                         PartToInt(AString, 0, 2));
}

QDate TvykTypUmwandlungFunction::StrToDateYYYYMMDD(const QString& AStr) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(AStr).hasMatch() || AStr.toLongLong() <= 0) {
        return {};
    }
    return DateFromParts(PartToInt(AStr, 0, 4), PartToInt(AStr, 4, 2), PartToInt(AStr, 6, 2));
}

QTime TvykTypUmwandlungFunction::TimeStringToDateTime(const QString& ATime) {
    if (ATime.startsWith(QStringLiteral("24:00"))) {
        return QTime(23, 59, 59, 999);
    }
    return QTime(PartOrZero(ATime, 0, 2), PartOrZero(ATime, 3, 2), PartOrZero(ATime, 6, 2));
}

QDate TvykTypUmwandlungFunction::WeekYearToDate(const QString& AWeekYear) {
    const auto week = PartToInt(AWeekYear, 0, 2);
    if (AWeekYear.isEmpty() || !week) {
        return {};
    }
    const int year = PartToInt(AWeekYear, 3, 4).value_or(QDate::currentDate().year());
    // 4 January always lies in ISO week 1.
    const QDate fourthOfJanuary(year, 1, 4);
    const QDate mondayOfWeek1 = fourthOfJanuary.addDays(1 - fourthOfJanuary.dayOfWeek());
    return mondayOfWeek1.addDays(7 * (*week - 1));
}

QString TvykTypUmwandlungFunction::DateToStrYYYY_MM_DD(const QDate& ADate) {
    return ADate.isValid() ? ADate.toString(QStringLiteral("yyyy-MM-dd"))
                           : QStringLiteral("0000-00-00");
}

QString TvykTypUmwandlungFunction::DateToStrYYYY_MM_DD_Quoted(const QDate& ADate) {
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
    const int week = ADate.weekNumber(&year);
    return QStringLiteral("%1/%2").arg(week, 2).arg(year, 4);
}

QString TvykTypUmwandlungFunction::DateWeekOfYearStringYearWeek(const QDate& ADate) {
    if (!ADate.isValid()) {
        return QStringLiteral("0");
    }
    int year = 0;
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
    return QString::number(AValue, 2).rightJustified(8, u'0', true);
}
