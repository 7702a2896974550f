/*
 * Runs the ConvertUnit overloads through one table and then checks the text lookups they can be
 * fed with. Each row wraps one overload in a lambda, so units given as enum values and as texts
 * pass through the same loop. The loop presets the output with a marker value, which lets a row
 * state whether a refused conversion writes the output or leaves it alone.
 */
#include "core/Units.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using U = TUnitUtils;
using W = TWeightUnit;
using V = TVolumeUnit;
using L = TLengthUnit;

// A marker that no row expects as a converted value. An output still holding it after the call was
// not written.
constexpr double kUntouched = -777.0;

struct ConversionCase {
    const char* name;
    double input;
    // One signature for overloads that take enum or text on either side; the second parameter is
    // the output that ConvertUnit fills.
    std::function<bool(double, double&)> convert;
    bool converts;
    double expected;  // kUntouched: the output must not be written
};

// A false result has two forms. The text-to-text overload leaves the output as it was, while the
// overloads with an enum target copy the input into it, so 7 comes back as 7. Callers that ignore
// the return value therefore see different things depending on the overload.
TEST(UnitsTest, ConvertsAlongTheTablesAndRefusesWhatDoesNotMatch) {
    const std::vector<ConversionCase> cases{
        {"1500 g to kg", 1500,
         [](double in, double& out) { return U::ConvertUnit(in, W::wu_g, W::wu_kg, out); }, true,
         1.5},
        {"2 kg to mg", 2,
         [](double in, double& out) { return U::ConvertUnit(in, W::wu_kg, W::wu_mg, out); }, true,
         2000000},
        {"3 T to kg", 3,
         [](double in, double& out) { return U::ConvertUnit(in, W::wu_T, W::wu_kg, out); }, true,
         3000},
        {"5 cm to mm", 5,
         [](double in, double& out) { return U::ConvertUnit(in, L::lu_cm, L::lu_mm, out); }, true,
         50},
        {"250 cm to m", 250,
         [](double in, double& out) { return U::ConvertUnit(in, L::lu_cm, L::lu_m, out); }, true,
         2.5},
        {"1 m to mm", 1,
         [](double in, double& out) { return U::ConvertUnit(in, L::lu_m, L::lu_mm, out); }, true,
         1000},
        {"1 l to ml", 1,
         [](double in, double& out) { return U::ConvertUnit(in, V::vu_l, V::vu_ml, out); }, true,
         1000},
        {"unit to text", 543.93,
         [](double in, double& out) {
             // The text is matched without regard to case, so "KG" means kg: 543.93 g / 1000 =
             // 0.54393.
             return U::ConvertUnit(in, W::wu_g, QStringLiteral("KG"), out);
         },
         true, 0.54393},
        {"text to unit", 2500,
         [](double in, double& out) {
             return U::ConvertUnit(in, QStringLiteral("ml"), V::vu_l, out);
         },
         true, 2.5},
        {"length text to unit", 3,
         [](double in, double& out) {
             // "M" is read as metres, so 3 becomes 300 cm.
             return U::ConvertUnit(in, QStringLiteral("M"), L::lu_cm, out);
         },
         true, 300},
        {"\"KG\" to \"g\"", 1.25,
         [](double in, double& out) {
             return U::ConvertUnit(in, QStringLiteral("KG"), QStringLiteral("g"), out);
         },
         true, 1250},
        {"\"t\" to \"kg\"", 0.5,
         [](double in, double& out) {
             return U::ConvertUnit(in, QStringLiteral("t"), QStringLiteral("kg"), out);
         },
         true, 500},
        {"kinds differ", 1,
         [](double in, double& out) {
             // Both texts are known units, but one is a weight and the other a volume, so there is
             // no factor between them.
             return U::ConvertUnit(in, QStringLiteral("kg"), QStringLiteral("ml"), out);
         },
         false, kUntouched},
        {"\"-\" as input", 1,
         [](double in, double& out) {
             // "-" stands for no unit and is refused just like an unknown text.
             return U::ConvertUnit(in, QStringLiteral("-"), QStringLiteral("g"), out);
         },
         false, kUntouched},
        {"unknown output text", 1,
         [](double in, double& out) {
             return U::ConvertUnit(in, QStringLiteral("g"), QStringLiteral("xyz"), out);
         },
         false, kUntouched},
        {"from none", 7,
         [](double in, double& out) { return U::ConvertUnit(in, W::wuNone, W::wu_kg, out); }, false,
         7},
        {"same unit", 7,
         [](double in, double& out) { return U::ConvertUnit(in, W::wu_g, W::wu_g, out); }, false,
         7},
        {"unknown text to unit", 7,
         [](double in, double& out) {
             // "lb" maps to wuNone, so this behaves like the "from none" row and hands the 7
             // through unchanged.
             return U::ConvertUnit(in, QStringLiteral("lb"), W::wu_kg, out);
         },
         false, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each row; otherwise a value written by the previous row could pass for an
        // untouched output.
        double output = kUntouched;
        EXPECT_EQ(c.convert(c.input, output), c.converts);
        // Allows for the last bits of rounding, which results such as 0.54393 need; the marker
        // value compares equal in any case.
        EXPECT_DOUBLE_EQ(output, c.expected);
    }
}

TEST(UnitsTest, MapsTextsToUnitsAndKinds) {
    EXPECT_EQ(U::WeightUnitFromString(QStringLiteral("Kg")), W::wu_kg);
    EXPECT_EQ(U::WeightUnitFromString(QStringLiteral("t")), W::wu_T);
    EXPECT_EQ(U::WeightUnitFromString(QStringLiteral("-")), W::wuNone);
    // An unknown text and "-" both end in wuNone, so the caller cannot tell a typing error from a
    // deliberate "no unit".
    EXPECT_EQ(U::WeightUnitFromString(QStringLiteral("lb")), W::wuNone);
    EXPECT_EQ(U::VolumeUnitFromString(QStringLiteral("L")), V::vu_l);
    EXPECT_EQ(U::LenghtUnitFromString(QStringLiteral("cm")), L::lu_cm);

    // Finds the kind from the text alone, across weights, volumes and lengths. "-" and an empty
    // text give uNone, which is what makes a text-to-text conversion with "-" fail.
    EXPECT_EQ(U::UnitTypFromString(QStringLiteral("t")), TUnitTyp::u_Weight);
    EXPECT_EQ(U::UnitTypFromString(QStringLiteral("ML")), TUnitTyp::u_Volume);
    EXPECT_EQ(U::UnitTypFromString(QStringLiteral("mm")), TUnitTyp::u_Length);
    EXPECT_EQ(U::UnitTypFromString(QStringLiteral("-")), TUnitTyp::uNone);
    EXPECT_EQ(U::UnitTypFromString(QString()), TUnitTyp::uNone);
}

}  // namespace
