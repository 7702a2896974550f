#pragma once

#include <QString>

// Kinds of unit and the units of each kind, smallest first; the order is the
// conversion order of the tables in Units.cpp.
enum class TUnitTyp { uNone, u_Volume, u_Weight, u_Length };
enum class TVolumeUnit { vuNone, vu_ml, vu_l };
enum class TWeightUnit { wuNone, wu_mg, wu_g, wu_kg, wu_T };
enum class TLengthUnit { luNone, lu_mm, lu_cm, lu_m };

// One unit of a table: its text and how many of it make one of the next larger
// unit of the same table (unused for the largest unit).
struct RUnitCaptionFactor {
    QString Caption;
    double Factor;
};

// Table-driven conversion between units of one kind and mapping of unit texts.
// Stateless. A conversion fails (false) when a unit is none, when both units are
// the same, or when two texts name units of different kinds; except for the
// text-to-text overload, aOutput then holds aInput.
class TUnitUtils {
public:
    static bool ConvertUnit(double aInput, TWeightUnit aInputUnit, TWeightUnit aOutputUnit,
                            double& aOutput);
    static bool ConvertUnit(double aInput, TVolumeUnit aInputUnit, TVolumeUnit aOutputUnit,
                            double& aOutput);
    static bool ConvertUnit(double aInput, TLengthUnit aInputUnit, TLengthUnit aOutputUnit,
                            double& aOutput);
    static bool ConvertUnit(double aInput, TWeightUnit aInputUnit, const QString& aOutputUnit,
                            double& aOutput);
    static bool ConvertUnit(double aInput, const QString& aInputUnit, TWeightUnit aOutputUnit,
                            double& aOutput);
    static bool ConvertUnit(double aInput, TVolumeUnit aInputUnit, const QString& aOutputUnit,
                            double& aOutput);
    static bool ConvertUnit(double aInput, const QString& aInputUnit, TVolumeUnit aOutputUnit,
                            double& aOutput);
    static bool ConvertUnit(double aInput, TLengthUnit aInputUnit, const QString& aOutputUnit,
                            double& aOutput);
    static bool ConvertUnit(double aInput, const QString& aInputUnit, TLengthUnit aOutputUnit,
                            double& aOutput);
    // Both texts must name units of the same kind; otherwise aOutput is left alone.
    static bool ConvertUnit(double aInput, const QString& aInputUnit, const QString& aOutputUnit,
                            double& aOutput);

    // Letter case is ignored; a text that names no unit (or "-") gives the none value.
    static TWeightUnit WeightUnitFromString(const QString& aString);
    static TVolumeUnit VolumeUnitFromString(const QString& aString);
    static TLengthUnit LenghtUnitFromString(const QString& aString);
    static TUnitTyp UnitTypFromString(const QString& aString);

    static const RUnitCaptionFactor& WeightUnit(TWeightUnit unit);
    static const RUnitCaptionFactor& VolumeUnit(TVolumeUnit unit);
    static const RUnitCaptionFactor& LengthUnit(TLengthUnit unit);
    static const QString& UnitTypCaption(TUnitTyp typ);
};
