/*
 * Pins the results of TvykMathFunctions for decimal rounding, percentages, remainders and 16-bit
 * wrapping arithmetic. The Round tests compare with EXPECT_EQ, so a result must be the very double
 * of the expected decimal text; EXPECT_DOUBLE_EQ elsewhere allows a few units in the last place.
 */
#include "foundation/MathFunctions.h"

#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using M = TvykMathFunctions;

struct RoundCase {
    double value;
    int digits;
    double expected;
};

TEST(Round, WorkedTable) {
    // Ties go away from zero, with a small margin below them: 1.0004999 at 3 digits scales to
    // 1000.4999 and rises to 1001, while 1.00049 scales to 1000.49 and falls to 1000. Digits of -2
    // round to hundreds.
    const RoundCase cases[] = {
        {2.675, 2, 2.68},
        {1.005, 2, 1.01},
        {0.125, 2, 0.13},
        {-0.125, 2, -0.13},
        {2.5, 0, 3},
        {-2.5, 0, -3},
        {12.34565, 4, 12.3457},
        {1.0004999, 3, 1.001},
        {1.00049, 3, 1.0},
        {0.00004999, 4, 0.0001},
        {0.000049, 4, 0},
        {999999.99995, 4, 1000000},
        {5e-13, 2, 0},
        {1e15, 4, 1e15},
        // negative values mirror the positive ones
        {-2.675, 2, -2.68},
        {-1.0004999, 3, -1.001},
        {-999999.99995, 4, -1000000},
        // results are the nearest doubles of the decimal text
        {0.285, 2, 0.29},
        {1.4994, 0, 1},
        {1.4995, 0, 2},  // within half a unit of the third extra decimal
        {1234.5678, 1, 1234.6},
        {1250, -2, 1300},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(M::Round(c.value, c.digits), c.expected) << c.value << " @" << c.digits;
    }
}

// With 0 decimals the scaling factor is 1/10. A single-precision 0.1 is slightly
// too large and pushes values just below .5 over the tie.
TEST(Round, ZeroDecimalsUseAnExactTenth) {
    const RoundCase cases[] = {
        {70750.4989, 0, 70750},   {-70750.4989, 0, -70750}, {999999.4994, 0, 999999},
        {123456.4995, 0, 123457}, {70750.5, 0, 70751},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(M::Round(c.value, c.digits), c.expected) << c.value;
    }
}

TEST(Round, ValuesThatCannotBeScaledComeBackUnchanged) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(M::Round(inf, 2), inf);
    EXPECT_EQ(M::Round(-inf, 2), -inf);
    EXPECT_TRUE(std::isnan(M::Round(std::nan(""), 2)));
    EXPECT_EQ(M::Round(1e300, 0), 1e300);
    // Zero and negative zero compare equal, so the sign of the result is left open.
    EXPECT_EQ(M::Round(1e-12, 2), 0.0);
    EXPECT_EQ(M::Round(-1e-12, 2), 0.0);
}

TEST(Percent, ProzWertAndProzente) {
    EXPECT_EQ(M::GetProzWert(80, 2.5), 2);
    // 2.5 percent of 80 is 2; a base of 0 gives 0 instead of a division by zero.
    EXPECT_EQ(M::GetProzente(0, 5), 0);
    EXPECT_DOUBLE_EQ(M::GetProzente(200, 50), 25);
}

TEST(LibraryArithmetic, DirectedRoundingAndRemainders) {
    EXPECT_DOUBLE_EQ(M::RoundDown(1.239, 2), 1.23);
    // Down means towards minus infinity, not towards zero.
    EXPECT_DOUBLE_EQ(M::RoundDown(-1.231, 2), -1.24);
    EXPECT_DOUBLE_EQ(M::RoundUp(1.231, 2), 1.24);
    EXPECT_DOUBLE_EQ(M::RoundUp(1.5, 0), 1.5);
    EXPECT_DOUBLE_EQ(M::RoundDown(3e15, 6), 3e15);  // too large for the scale: as is

    EXPECT_DOUBLE_EQ(M::FMod(7.5, 2), 1.5);
    EXPECT_DOUBLE_EQ(M::FMod(-7.5, 2), -1.5);
    EXPECT_THROW(M::FMod(1, 1e-7), EvykFehler);

    // 1.05 - 1.0 is not exactly 0.05 in binary, hence the small addition.
    EXPECT_TRUE(M::IsEqual(1.0, 1.05, 0.05 + 1e-12));
    EXPECT_FALSE(M::IsEqual(1.0, 1.2, 0.1));
    EXPECT_EQ(M::MachZahlTeilbar(7, 5), 10);
    EXPECT_EQ(M::MachZahlTeilbar(10, 5), 10);
    EXPECT_EQ(M::MachZahlTeilbar(7, 0), 7);
    // The discounts apply in turn: 100 becomes 90, then 81.
    EXPECT_DOUBLE_EQ(M::NachRabatt(100, 10, 0, 10, 0, 0, 2), 81);
    EXPECT_EQ(M::NachRabatt(0, 10, 0, 0, 0, 0, 2), 0);
    EXPECT_EQ(M::WrappingAdd(65535, 2), 1);
    EXPECT_EQ(M::WrappingMul(256, 256), 0);
    EXPECT_EQ(M::WrappingMul(300, 300), (300 * 300) % 65536);
}

}  // namespace
