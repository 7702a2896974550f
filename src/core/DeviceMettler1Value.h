#pragma once

#include "core/Units.h"

#include <QString>

// Commands of the scale's line protocol; the answer line echoes the command.
enum class TvykDeviceCommandMettler1 {
    dcSetNull,
    dcSetTara,
    dcSendValue,
    dcSendImmediateValue,
    dcUnknown
};
enum class TvykDeviceMettler1Result { drUnStable, drStable, drUnknown };
enum class TvykDeviceMettler1State { dsDisconnected, dsConnected, dsWorking };
// Whether the scale could weigh the load: an overload ("S +") or underload
// ("S -") answer carries no weight at all.
enum class TvykDeviceMettler1Range { rgInRange, rgOverload, rgUnderload };

// A protocol code with its text for people.
struct RDeviceData {
    QString Caption;
    QString Value;  // the code on the wire
};

const RDeviceData& DeviceCommandData(TvykDeviceCommandMettler1 command);
const RDeviceData& DeviceResultData(TvykDeviceMettler1Result result);

// One reading of the scale, parsed from an answer line such as
// "S S     134.72 kg": command echo (characters 1-2), stability (3),
// weight (4-15) and unit (16 to the end).
struct TvykDeviceMettler1Value {
    TvykDeviceCommandMettler1 FCommand = TvykDeviceCommandMettler1::dcUnknown;
    TWeightUnit FUnit = TWeightUnit::wuNone;
    double FValue = 0.0;  // in FUnit
    TvykDeviceMettler1Result FResult = TvykDeviceMettler1Result::drUnknown;
    TvykDeviceMettler1Range FRange = TvykDeviceMettler1Range::rgInRange;

    void Reset() { *this = TvykDeviceMettler1Value{}; }
    // Parses one answer line. The weight counts only in the form the scale sends
    // it (an optional sign, digits, at most one decimal point) followed by a known
    // unit and nothing else; otherwise the value stays 0 and the result unknown.
    // IsReading tells whether the line was usable.
    void Build(const QString& AData);
    // Sets unit, value and command; the result stays as it is.
    void Build(TWeightUnit ALoadUnit, double AValue = 0.0,
               TvykDeviceCommandMettler1 ACommand = TvykDeviceCommandMettler1::dcUnknown);

    // A weighing answer with known stability, a number and a known unit. Error
    // answers, overload and underload, garbage and unknown units are none.
    bool IsReading() const;
    // An overload or underload answer: the load cannot be weighed.
    bool OutOfRange() const { return FRange != TvykDeviceMettler1Range::rgInRange; }
    // Only a reading the scale calls stable is; an unknown state never is.
    bool Stable() const { return FResult == TvykDeviceMettler1Result::drStable; }
    // The value converted to AUnit; unchanged when either unit is none.
    double ValueInUnit(TWeightUnit AUnit) const;
    QString UnitText() const;
    // Operator text of the value in AUnit (German decimal comma, no grouping),
    // with fewer decimals the larger the value: 3 below 10, 2 below 100, 1 below
    // 1000, else none (judged by the absolute value of the ceiling).
    QString FormatValue(TWeightUnit AUnit) const;
    QString ValueText() const { return FormatValue(FUnit); }
    const RDeviceData& CommandData() const { return DeviceCommandData(FCommand); }
    const RDeviceData& ResultData() const { return DeviceResultData(FResult); }
};
