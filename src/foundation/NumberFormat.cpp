/*
 * Turns numbers into display text and typed text back into numbers. Format splits the pattern at
 * ";", ParseSection reduces the chosen part to a Section, and FormatAbs writes the magnitude from
 * it with the locale's symbols. The sign is decided in Format alone, so FormatAbs expects a value
 * that is not negative. Parse is independent of any pattern.
 */
#include "foundation/NumberFormat.h"

#include <QStringList>

#include <cmath>

namespace {

struct Section {
    QString prefix;
    QString suffix;
    bool grouping = false;
    int minDecimals = 0;
    int maxDecimals = 0;
    int minIntegerDigits = 0;
};

bool IsNumberChar(QChar c) {
    return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') ||
           c == QLatin1Char(',');
}

// The number spans the first to the last placeholder character, and the text around it becomes
// prefix and suffix. "#,##0.0# kg" gives grouping, one required integer digit, one to two decimals
// and the suffix " kg".
Section ParseSection(const QString& text) {
    Section section;
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsNumberChar(text.at(i))) {
            if (first < 0) {
                first = i;
            }
            last = i;
        }
    }
    if (first < 0) {
        section.prefix = text;
        return section;
    }
    section.prefix = text.left(first);
    section.suffix = text.mid(last + 1);
    bool afterPoint = false;
    for (QChar c : text.mid(first, last - first + 1)) {
        if (c == QLatin1Char(',')) {
            section.grouping = true;
        } else if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (afterPoint) {
            section.maxDecimals += 1;
            section.minDecimals += c == QLatin1Char('0') ? 1 : 0;
        } else if (c == QLatin1Char('0')) {
            section.minIntegerDigits += 1;
        }
    }
    return section;
}

QString FormatAbs(double value, const Section& section, const QLocale& locale) {
    QLocale numberLocale = locale;
    // Works on a copy because the options are part of the locale object.
    numberLocale.setNumberOptions(section.grouping ? QLocale::DefaultNumberOptions
                                                   : QLocale::OmitGroupSeparator);
    QString text = numberLocale.toString(value, 'f', section.maxDecimals);
    const QString point = locale.decimalPoint();
    if (section.maxDecimals > section.minDecimals) {
        // The counter stops at the required decimals and protects integer zeros: "#.##" turns
        // 10.00 into "10." and then "10", not "1".
        int removable = section.maxDecimals - section.minDecimals;
        while (removable-- > 0 && text.endsWith(QLatin1Char('0'))) {
            text.chop(1);
        }
        if (text.endsWith(point)) {
            text.chop(point.size());
        }
    }
    if (section.minIntegerDigits == 0 && text.startsWith(QLatin1Char('0')) && value < 1.0) {
        text.remove(0, 1);  // "#.##" writes ",5" for one half
    }
    return section.prefix + text + section.suffix;
}

}  // namespace

QString TvykNumberFormat::Format(double AValue, const QString& AFormat, const QLocale& ALocale) {
    const QStringList sections = AFormat.split(QLatin1Char(';'));
    const Section positive = ParseSection(sections.value(0));
    // NaN fails every comparison, so it is sent to the positive form explicitly.
    if (AValue >= 0.0 || std::isnan(AValue)) {
        return FormatAbs(AValue, positive, ALocale);
    }
    // The negative section brings its own marks, so no "-" is added: "0.00;(0.00)" shows -2.5 in
    // parentheses. An empty second section counts as none.
    if (sections.size() > 1 && !sections.at(1).isEmpty()) {
        return FormatAbs(-AValue, ParseSection(sections.at(1)), ALocale);
    }
    const QString text = FormatAbs(-AValue, positive, ALocale);
    // A value that rounds to zero carries no sign.
    return FormatAbs(0.0, positive, ALocale) == text ? text : QStringLiteral("-") + text;
}

std::optional<double> TvykNumberFormat::Parse(const QString& AText, const QLocale& ALocale) {
    QString text = AText;
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x00A0));
    if (text.isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    // The locale must come first: where "." groups digits, "1.234" means 1234, while the C locale
    // would read a fraction.
    double value = ALocale.toDouble(text, &ok);
    if (!ok) {
        value = QLocale::c().toDouble(text, &ok);
    }
    // A successful conversion can still yield infinity or NaN, for example from "inf".
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}
