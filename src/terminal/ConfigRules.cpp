/*
 * Turns a number typed in the configuration window into the value the setting stores, and
 * classifies server addresses. The factory functions pair a rounding with a range, and Apply
 * rounds first and checks the range afterwards. The two address tests parse with QUrl and share no
 * state with the number rules.
 */
#include "terminal/ConfigRules.h"

#include "foundation/GermanLocale.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

constexpr double kMaxInt = std::numeric_limits<int>::max();
// The views run their timers in milliseconds.
constexpr double kMaxSeconds = std::numeric_limits<int>::max() / 1000;
constexpr int kMaxDecimals = 6;

// Formats a limit for the error texts. The limits set in this code are whole numbers, so zero
// decimals lose nothing.
QString Number(double AValue) {
    return vykGermanLocale().toString(AValue, 'f', 0);
}

}  // namespace

TConfigNumberRule TConfigNumberRule::Id() {
    return {TRounding::Truncate, 0.0, kMaxInt};
}

TConfigNumberRule TConfigNumberRule::Seconds(TRounding ARounding) {
    // 2147483 s is 2147483000 ms; one second more would exceed the int limit of 2147483647.
    return {ARounding, 0.0, kMaxSeconds};
}

TConfigNumberRule TConfigNumberRule::Decimals() {
    return {TRounding::Truncate, 0.0, kMaxDecimals};
}

// The range applies to the rounded value. With Id(), -0.5 truncates to zero and is accepted as 0,
// while -1.2 becomes -1 and is refused. AError is left untouched on success.
std::optional<double> TConfigNumberRule::Apply(double AValue, QString& AError) const {
    double value = AValue;
    switch (Rounding) {
        case TRounding::AsEntered:
            break;
        case TRounding::Truncate:
            value = std::trunc(value);
            break;
        case TRounding::HalfEven: {
            // nearbyint follows the thread's current rounding mode, so the mode is set for this
            // call and then restored. 2.5 gives 2 and 3.5 gives 4.
            const int saved = std::fegetround();
            std::fesetround(FE_TONEAREST);
            value = std::nearbyint(value);
            std::fesetround(saved);
            break;
        }
    }
    // Must come before the range checks: comparisons with NaN are false, so NaN would pass both.
    if (!std::isfinite(value)) {
        AError = QStringLiteral("Der Wert ist keine gültige Zahl.");
        return std::nullopt;
    }
    if (Min && value < *Min) {
        AError = *Min == 0.0
                     ? QStringLiteral("Negative Werte sind nicht erlaubt.")
                     : QStringLiteral("Der Wert muss mindestens %1 sein.").arg(Number(*Min));
        return std::nullopt;
    }
    if (Max && value > *Max) {
        AError = QStringLiteral("Der Wert darf höchstens %1 sein.").arg(Number(*Max));
        return std::nullopt;
    }
    return value == 0.0 ? 0.0 : value;  // no "-0"
}

bool vykIsPlainHttpToRemoteHost(const QString& AAddress) {
    const QUrl url(AAddress.trimmed());
    // An address without a scheme has an empty one here and therefore returns false.
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) {
        return false;
    }
    // This computer: "localhost", 127.0.0.0/8 and ::1.
    static const QRegularExpression loopbackV4(
        QStringLiteral("^127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    const QString host = url.host();
    const bool loopback = host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
                          loopbackV4.match(host).hasMatch() || host == QLatin1String("::1");
    return !loopback;
}

bool vykIsOpcUaEndpoint(const QString& AAddress) {
    // Strict parsing refuses malformed input that the tolerant default would try to repair.
    const QUrl url(AAddress.trimmed(), QUrl::StrictMode);
    return url.isValid() &&
           url.scheme().compare(QLatin1String("opc.tcp"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}
