/*
 * Converts quantities between units of the same kind and finds units by their caption. Each kind
 * has a table whose index is the enum value, so table and enum must keep the same order. The text
 * overloads first turn captions into enum values and end in ConvertInTable, which steps through
 * the table one unit at a time. An unknown caption becomes the none entry, and the conversion then
 * returns false.
 */
#include "core/Units.h"

#include <array>
#include <cstddef>
#include <span>

namespace {

// Factor tells how many of this unit make one of the next: 1000 ml are 1 l. The factor of the last
// row is not used by a conversion, as there is no larger unit to reach.
const std::array<RUnitCaptionFactor, 3> kVolumeUnits{{
    {QStringLiteral("-"), 1},
    {QStringLiteral("ml"), 1000},
    {QStringLiteral("l"), 1000},
}};

const std::array<RUnitCaptionFactor, 5> kWeightUnits{{
    {QStringLiteral("-"), 1},
    {QStringLiteral("mg"), 1000},
    {QStringLiteral("g"), 1000},
    {QStringLiteral("kg"), 1000},
    {QStringLiteral("T"), 1000},
}};

// The steps differ here: 10 mm make 1 cm and 100 cm make 1 m.
const std::array<RUnitCaptionFactor, 4> kLengthUnits{{
    {QStringLiteral("-"), 1},
    {QStringLiteral("mm"), 10},
    {QStringLiteral("cm"), 100},
    {QStringLiteral("m"), 1000},
}};

// Indexed by TUnitTyp, so the captions must stay in the order none, volume, weight, length.
const std::array<QString, 4> kUnitTypCaptions{QStringLiteral("---"), QStringLiteral("Volumen"),
                                              QStringLiteral("Gewicht"), QStringLiteral("Länge")};

using Table = std::span<const RUnitCaptionFactor>;

// Index 0 of every table is the none entry.
bool ConvertInTable(Table table, double input, std::size_t from, std::size_t to, double& output) {
    // Set before any test, so the caller holds the unchanged input even when the result is false.
    // Equal units also return false: the value is right, but nothing was converted.
    output = input;
    if (from == 0 || to == 0 || from == to) {
        return false;
    }
    // Towards larger units each step divides by the factor of the unit being left: 2500 g to T is
    // 2500 / 1000 / 1000 = 0.0025.
    for (std::size_t i = from; i < to; ++i) {
        output /= table[i].Factor;
    }
    // Towards smaller units each step multiplies by the factor of the unit being entered: 2 m to
    // mm is 2 * 100 * 10 = 2000. At most one of the two loops runs.
    for (std::size_t i = from; i > to; --i) {
        output *= table[i - 1].Factor;
    }
    return true;
}

// Both units share one enum type, so kinds cannot be mixed; choosing the table that belongs to it
// is up to the caller.
template <typename Unit>
bool Convert(Table table, double input, Unit from, Unit to, double& output) {
    return ConvertInTable(table, input, static_cast<std::size_t>(from),
                          static_cast<std::size_t>(to), output);
}

// Case does not matter, so "KG" finds kg. A caption that is not in the table gives the value 0,
// the none entry.
template <typename Unit>
Unit UnitFromString(Table table, const QString& text) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].Caption.compare(text, Qt::CaseInsensitive) == 0) {
            return static_cast<Unit>(i);
        }
    }
    return Unit{};
}

}  // namespace

bool TUnitUtils::ConvertUnit(double aInput, TWeightUnit aInputUnit, TWeightUnit aOutputUnit,
                             double& aOutput) {
    return Convert(kWeightUnits, aInput, aInputUnit, aOutputUnit, aOutput);
}

bool TUnitUtils::ConvertUnit(double aInput, TVolumeUnit aInputUnit, TVolumeUnit aOutputUnit,
                             double& aOutput) {
    return Convert(kVolumeUnits, aInput, aInputUnit, aOutputUnit, aOutput);
}

bool TUnitUtils::ConvertUnit(double aInput, TLengthUnit aInputUnit, TLengthUnit aOutputUnit,
                             double& aOutput) {
    return Convert(kLengthUnits, aInput, aInputUnit, aOutputUnit, aOutput);
}

bool TUnitUtils::ConvertUnit(double aInput, TWeightUnit aInputUnit, const QString& aOutputUnit,
                             double& aOutput) {
    // An unknown caption arrives as the none unit, so the result is false and aOutput equals
    // aInput.
    return ConvertUnit(aInput, aInputUnit, WeightUnitFromString(aOutputUnit), aOutput);
}

bool TUnitUtils::ConvertUnit(double aInput, const QString& aInputUnit, TWeightUnit aOutputUnit,
                             double& aOutput) {
    return ConvertUnit(aInput, WeightUnitFromString(aInputUnit), aOutputUnit, aOutput);
}

bool TUnitUtils::ConvertUnit(double aInput, TVolumeUnit aInputUnit, const QString& aOutputUnit,
                             double& aOutput) {
    return ConvertUnit(aInput, aInputUnit, VolumeUnitFromString(aOutputUnit), aOutput);
}

bool TUnitUtils::ConvertUnit(double aInput, const QString& aInputUnit, TVolumeUnit aOutputUnit,
                             double& aOutput) {
    return ConvertUnit(aInput, VolumeUnitFromString(aInputUnit), aOutputUnit, aOutput);
}

bool TUnitUtils::ConvertUnit(double aInput, TLengthUnit aInputUnit, const QString& aOutputUnit,
                             double& aOutput) {
    return ConvertUnit(aInput, aInputUnit, LenghtUnitFromString(aOutputUnit), aOutput);
}

bool TUnitUtils::ConvertUnit(double aInput, const QString& aInputUnit, TLengthUnit aOutputUnit,
                             double& aOutput) {
    return ConvertUnit(aInput, LenghtUnitFromString(aInputUnit), aOutputUnit, aOutput);
}

bool TUnitUtils::ConvertUnit(double aInput, const QString& aInputUnit, const QString& aOutputUnit,
                             double& aOutput) {
    const TUnitTyp kind = UnitTypFromString(aInputUnit);
    // Units of different kinds, such as kg and ml, are refused here. aOutput is not written on
    // this path, unlike in the enum overloads.
    if (kind == TUnitTyp::uNone || kind != UnitTypFromString(aOutputUnit)) {
        return false;
    }
    // Only the input caption is resolved here; the call then picks the overload with one enum and
    // one text, which resolves the other.
    switch (kind) {
        case TUnitTyp::u_Volume:
            return ConvertUnit(aInput, VolumeUnitFromString(aInputUnit), aOutputUnit, aOutput);
        case TUnitTyp::u_Weight:
            return ConvertUnit(aInput, WeightUnitFromString(aInputUnit), aOutputUnit, aOutput);
        case TUnitTyp::u_Length:
            return ConvertUnit(aInput, LenghtUnitFromString(aInputUnit), aOutputUnit, aOutput);
        case TUnitTyp::uNone:
            break;
    }
    return false;
}

TWeightUnit TUnitUtils::WeightUnitFromString(const QString& aString) {
    return UnitFromString<TWeightUnit>(kWeightUnits, aString);
}

TVolumeUnit TUnitUtils::VolumeUnitFromString(const QString& aString) {
    return UnitFromString<TVolumeUnit>(kVolumeUnits, aString);
}

TLengthUnit TUnitUtils::LenghtUnitFromString(const QString& aString) {
    return UnitFromString<TLengthUnit>(kLengthUnits, aString);
}

// The first table that knows the caption decides. Captions other than "-" must therefore stay
// unique across the three tables, or the later kind could not be reached by text.
TUnitTyp TUnitUtils::UnitTypFromString(const QString& aString) {
    if (VolumeUnitFromString(aString) != TVolumeUnit::vuNone) {
        return TUnitTyp::u_Volume;
    }
    if (WeightUnitFromString(aString) != TWeightUnit::wuNone) {
        return TUnitTyp::u_Weight;
    }
    if (LenghtUnitFromString(aString) != TLengthUnit::luNone) {
        return TUnitTyp::u_Length;
    }
    return TUnitTyp::uNone;
}

// The reference points into a constant table and stays valid while the program runs. A value
// beyond the table makes at() throw std::out_of_range.
const RUnitCaptionFactor& TUnitUtils::WeightUnit(TWeightUnit unit) {
    return kWeightUnits.at(static_cast<std::size_t>(unit));
}

const RUnitCaptionFactor& TUnitUtils::VolumeUnit(TVolumeUnit unit) {
    return kVolumeUnits.at(static_cast<std::size_t>(unit));
}

const RUnitCaptionFactor& TUnitUtils::LengthUnit(TLengthUnit unit) {
    return kLengthUnits.at(static_cast<std::size_t>(unit));
}

const QString& TUnitUtils::UnitTypCaption(TUnitTyp typ) {
    return kUnitTypCaptions.at(static_cast<std::size_t>(typ));
}
