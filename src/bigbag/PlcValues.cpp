/*
 * Turns the variants of a PLC read into bool, int, double or text by branching on the stored type,
 * so that an unsuitable type ends as false, 0 or empty text and not as an error. Parsing and
 * formatting of fractions go through two shared helpers, ParseNumber and ShortestText, which use
 * "." whatever the system's locale is.
 */
#include "bigbag/PlcValues.h"

#include <QDateTime>
#include <QLocale>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {

bool IsInteger(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Char:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return true;
        default:
            return false;
    }
}

bool IsFloating(const QVariant& value) {
    return value.typeId() == QMetaType::Float || value.typeId() == QMetaType::Double;
}

// Blanks around the number are ignored. nullopt keeps "not a number" apart from a real 0, and the
// callers choose the fallback.
std::optional<double> ParseNumber(const QString& text) {
    bool ok = false;
    const double number = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? std::optional(number) : std::nullopt;
}

template <typename T>
QString ShortestText(T value) {
    if (!std::isfinite(value)) {
        return std::isnan(value) ? QStringLiteral("NaN")
                                 : (value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
    }
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // the error code needs no test.
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

}  // namespace

QString vykFormatPlcNumber(double value) {
    return ShortestText(value);
}

QString vykFormatPlcNumber(float value) {
    return ShortestText(value);
}

bool vykPlcToBool(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    if (IsInteger(value) || IsFloating(value)) {
        return value.toDouble() != 0.0;
    }
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
            return true;
        }
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            return false;
        }
        // "0.5" gives true, "0" and "abc" give false.
        return ParseNumber(text).value_or(0.0) != 0.0;
    }
    return false;
}

int vykPlcToInt(const QVariant& value) {
    if (IsInteger(value) || value.typeId() == QMetaType::Bool) {
        const qlonglong number = value.toLongLong();
        // Out of range gives 0, not a cut-off number: an unsigned 3000000000 becomes 0.
        return number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()
                   ? 0
                   : static_cast<int>(number);
    }
    if (IsFloating(value)) {
        const double number = value.toDouble();
        // 3.0 gives 3 and 3.5 gives 0. NaN fails the first comparison and infinity the second, so
        // neither reaches the cast.
        return std::trunc(number) == number && std::abs(number) <= std::numeric_limits<int>::max()
                   ? static_cast<int>(number)
                   : 0;
    }
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        // Only integer text counts here: "12" gives 12, while "12.0" gives 0.
        const int number = value.toString().trimmed().toInt(&ok);
        return ok ? number : 0;
    }
    return 0;
}

// A Boolean is not taken as a number here and gives 0.0, whereas vykPlcToInt turns true into 1.
double vykPlcToDouble(const QVariant& value) {
    if (value.typeId() == QMetaType::Float) {
        // A PLC REAL of 453.85 means 453.85, not 453.850006...
        return ParseNumber(ShortestText(value.toFloat())).value_or(0.0);
    }
    if (IsInteger(value) || value.typeId() == QMetaType::Double) {
        return value.toDouble();
    }
    if (value.typeId() == QMetaType::QString) {
        return ParseNumber(value.toString()).value_or(0.0);
    }
    return 0.0;
}

QString vykPlcToText(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QString:
            return value.toString();
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::Float:
            return ShortestText(value.toFloat());
        case QMetaType::Double:
            return ShortestText(value.toDouble());
        case QMetaType::QDateTime:
            return value.toDateTime().toString(Qt::ISODateWithMs);
        case QMetaType::QByteArray:
            return QString::fromLatin1(value.toByteArray().toHex());
        default:
            return IsInteger(value) ? value.toString() : QString();
    }
}
