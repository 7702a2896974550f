#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// Display formats of the numeric edits, in the form "<positive>;<negative>":
// "0" and "#" are digit places, "." the decimal point and "," anywhere in the
// number switches digit grouping on; text before and after the number is kept.
// Without a negative section a "-" is put before the positive form. The symbols
// of the given locale are used for the decimal point and grouping.
class TvykNumberFormat {
public:
    TvykNumberFormat() = delete;

    static QString Format(double AValue, const QString& AFormat, const QLocale& ALocale);
    // Reads a number typed in the locale's form (grouping optional, blanks
    // ignored); a text in the "." form is accepted when the locale cannot read it.
    // Empty optional for a text that is no number.
    static std::optional<double> Parse(const QString& AText, const QLocale& ALocale);
};
