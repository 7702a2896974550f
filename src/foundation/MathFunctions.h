#pragma once

#include <cstdint>

// Rounding and small arithmetic on plain numbers. Every weight that is compared
// with stock or a tolerance, or saved on the server, goes through Round first.
class TvykMathFunctions {
public:
    TvykMathFunctions() = delete;

    // Rounds half away from zero to ADigits decimals, after absorbing the binary
    // representation error by rounding to three more decimals (2.675 -> 2.68).
    // Magnitudes up to 1e-12 give 0; a value too large to scale comes back as is.
    static double Round(double AValue, std::int32_t ADigits);
    // AValue / 100 * AProz, in that order.
    static double GetProzWert(double AValue, double AProz);
    // AValue2 as a percentage of AValue100Proz; 0 when AValue100Proz is 0.
    static double GetProzente(double AValue100Proz, double AValue2);

    // Floor or ceiling at ADigits decimals; ADigits < 1 leaves the value as is,
    // and so does a value too large to scale.
    static double RoundDown(double AValue, std::int32_t ADigits);
    static double RoundUp(double AValue, std::int32_t ADigits);
    // Remainder computed on millionths (sign of the numerator). Throws EvykFehler
    // when the denominator is below one millionth in magnitude.
    static double FMod(double ANumerator, double ADenominator);
    static bool IsEqual(double ANumber1, double ANumber2, double AMargin);
    // AWert, raised to the next multiple of ATeiler when it is none.
    static double MachZahlTeilbar(double AWert, double ATeiler);
    // ABasis after up to five discounts in percent, rounded to AAnzNachkomma.
    static double NachRabatt(double ABasis, double AR1, double AR2, double AR3, double AR4,
                             double AR5, std::int32_t AAnzNachkomma);
    static std::uint16_t WrappingAdd(std::uint16_t ALeft, std::uint16_t ARight);
    static std::uint16_t WrappingMul(std::uint16_t ALeft, std::uint16_t ARight);
};
