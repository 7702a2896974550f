/*
 * Decimal arithmetic on doubles, built on two helpers: ScaleByPowerOfTen shifts the decimal point
 * and FitsInt64 tells whether a scaled value may be treated as a 64-bit integer. Round, RoundDown
 * and RoundUp scale the value, drop the fraction and scale back, and return the input when that
 * check fails. MachZahlTeilbar and NachRabatt rely on Round for their result. No state is kept
 * between calls.
 */
#include "foundation/MathFunctions.h"

#include "foundation/Exceptions.h"

#include <QString>

#include <cmath>

namespace {

// 10^k is exact in a double for k up to 22.
constexpr int kExactPowers = 22;
// Smallest magnitude that no longer fits a signed 64-bit integer.
constexpr double kInt64Limit = 9223372036854775808.0;

double PowerOfTen(int k) {
    if (k > kExactPowers) {
        return std::pow(10.0, k);
    }
    double power = 1.0;
    for (int i = 0; i < k; ++i) {
        power *= 10.0;  // every step is exact up to 10^22
    }
    return power;
}

// value * 10^k. A negative k divides by the exact 10^-k instead of multiplying by
// an inexact 10^k: 0.1 has no exact binary form, 10 has.
double ScaleByPowerOfTen(double value, int k) {
    return k >= 0 ? value * PowerOfTen(k) : value / PowerOfTen(-k);
}

// NaN and infinity fail as well, which keeps the integer casts behind this check defined. The
// bound is strict because 2^63 itself is one past the largest value.
bool FitsInt64(double value) {
    return std::isfinite(value) && std::fabs(value) < kInt64Limit;
}

}  // namespace

double TvykMathFunctions::Round(double AValue, std::int32_t ADigits) {
    if (std::fabs(AValue) <= 1e-12) {
        return 0.0;
    }
    const int d = ADigits;
    // Value in units of 10^-(d+3), rounded ties-to-even (the default FP mode).
    const double scaled = std::nearbyint(ScaleByPowerOfTen(AValue, d - 1) * 10000.0);
    if (!FitsInt64(scaled)) {
        return AValue;
    }
    const auto fine = static_cast<std::int64_t>(scaled);
    // Half away from zero at d decimals; exact in integers, no overflow because
    // |fine| is at most 2^63 - 1024.
    const std::int64_t units = fine >= 0 ? (fine + 500) / 1000 : (fine - 500) / 1000;
    // For 2.675 at two digits, units is 268 and back becomes 2.68. The divisions can leave a tiny
    // error, so the next two lines snap to the whole number 268 again before the last division.
    const double back = ScaleByPowerOfTen(static_cast<double>(units * 1000), -(d - 1)) / 10000.0;
    const double shifted = ScaleByPowerOfTen(back, d);
    const double result = std::trunc(shifted >= 0 ? shifted + 0.5 : shifted - 0.5);
    return ScaleByPowerOfTen(result, -d);
}

double TvykMathFunctions::GetProzWert(double AValue, double AProz) {
    return AValue / 100.0 * AProz;
}

double TvykMathFunctions::GetProzente(double AValue100Proz, double AValue2) {
    return AValue100Proz == 0.0 ? 0.0 : AValue2 / AValue100Proz * 100.0;
}

// Floor moves negative values away from zero: -1.25 at one digit scales to -12.5, becomes -13 and
// gives -1.3.
double TvykMathFunctions::RoundDown(double AValue, std::int32_t ADigits) {
    if (ADigits < 1) {
        return AValue;
    }
    const double scaled = std::floor(ScaleByPowerOfTen(AValue, ADigits));
    return FitsInt64(scaled) ? ScaleByPowerOfTen(scaled, -ADigits) : AValue;
}

// Ceiling moves negative values towards zero: -1.25 at one digit gives -1.2.
double TvykMathFunctions::RoundUp(double AValue, std::int32_t ADigits) {
    if (ADigits < 1) {
        return AValue;
    }
    const double scaled = std::ceil(ScaleByPowerOfTen(AValue, ADigits));
    return FitsInt64(scaled) ? ScaleByPowerOfTen(scaled, -ADigits) : AValue;
}

// For 7.5 and 2 the remainder is 7500000 % 2000000 = 1500000, so 1.5. Digits beyond the sixth
// decimal are cut off first.
double TvykMathFunctions::FMod(double ANumerator, double ADenominator) {
    const double numerator = std::trunc(ANumerator * 1e6);
    const double denominator = std::trunc(ADenominator * 1e6);
    if (denominator == 0.0) {
        throw EvykFehler(QStringLiteral("FMod: Division durch Null"));
    }
    if (!FitsInt64(numerator) || !FitsInt64(denominator)) {
        return std::fmod(ANumerator, ADenominator);
    }
    const auto remainder =
        static_cast<std::int64_t>(numerator) % static_cast<std::int64_t>(denominator);
    return static_cast<double>(remainder) / 1e6;
}

bool TvykMathFunctions::IsEqual(double ANumber1, double ANumber2, double AMargin) {
    return std::fabs(ANumber1 - ANumber2) <= AMargin;
}

// For 7 and 5 the quotient 1.4 differs from its whole part 1, so the result is 5 * 2 = 10.
// Comparing at two decimals lets a quotient such as 2.001 pass as whole, and AWert then stays
// unchanged.
double TvykMathFunctions::MachZahlTeilbar(double AWert, double ATeiler) {
    if (ATeiler == 0.0) {
        return AWert;
    }
    const double quotient = AWert / ATeiler;
    const double whole = std::trunc(quotient);
    return Round(quotient, 2) != whole ? ATeiler * (whole + 1.0) : AWert;
}

double TvykMathFunctions::NachRabatt(double ABasis, double AR1, double AR2, double AR3, double AR4,
                                     double AR5, std::int32_t AAnzNachkomma) {
    if (std::fabs(ABasis) <= 1e-12) {
        return ABasis;
    }
    double value = ABasis;
    // Each discount applies to what the one before left: 100 with 10 and 5 percent gives 90, then
    // 85.5, not 85.
    for (double percent : {AR1, AR2, AR3, AR4, AR5}) {
        if (percent != 0.0) {
            value = value * (100.0 - percent) / 100.0;
        }
    }
    return Round(value, AAnzNachkomma);
}

std::uint16_t TvykMathFunctions::WrappingAdd(std::uint16_t ALeft, std::uint16_t ARight) {
    return static_cast<std::uint16_t>((ALeft + ARight) & 0xFFFF);
}

std::uint16_t TvykMathFunctions::WrappingMul(std::uint16_t ALeft, std::uint16_t ARight) {
    // Without the cast both operands would be promoted to int, and 65535 * 65535 overflows a
    // 32-bit int.
    return static_cast<std::uint16_t>((static_cast<std::uint32_t>(ALeft) * ARight) & 0xFFFF);
}
