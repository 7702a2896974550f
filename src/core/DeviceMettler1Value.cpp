/*
 * Turns an answer line of the scale into a typed reading, and a reading back into operator text.
 * Two code tables, indexed by the enumerations, map wire codes both ways, with an empty code as
 * the fallback. Parsing starts from a reset value and fills command, stability, range, number and
 * unit in turn; IsReading then judges the combination.
 */
#include "core/DeviceMettler1Value.h"

#include <QLocale>
#include <QRegularExpression>
#include "foundation/GermanLocale.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace {

// The order must match TvykDeviceCommandMettler1, since positions are cast to and from that
// enumeration. The empty code stays last because IndexOfCode falls back to the last entry.
const std::array<RDeviceData, 5> kCommands{{
    {QStringLiteral("Nullstellen"), QStringLiteral("Z")},
    {QStringLiteral("Tarieren"), QStringLiteral("T")},
    {QStringLiteral("Stabiles Ergebnis senden"), QStringLiteral("S")},
    {QStringLiteral("Ergebnis sofort senden"), QStringLiteral("SI")},
    {QStringLiteral("Unbekanntes Kommando"), QString()},
}};

// Same order as TvykDeviceMettler1Result, with the unknown entry last.
const std::array<RDeviceData, 3> kResults{{
    {QStringLiteral("Instabil"), QStringLiteral("D")},
    {QStringLiteral("Stabil"), QStringLiteral("S")},
    {QStringLiteral("Unbekannt"), QString()},
}};

// Index of the first entry whose code equals the text (letter case ignored); the
// last entry, the unknown one, has the empty code and is the fallback.
template <std::size_t N>
std::size_t IndexOfCode(const std::array<RDeviceData, N>& table, const QString& code) {
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i].Value.compare(code, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return N - 1;
}

bool CarriesWeight(TvykDeviceCommandMettler1 command) {
    return command != TvykDeviceCommandMettler1::dcUnknown;
}

// The ceiling decides, so 9.5 counts as 10 and gets 2 decimals, while -9.5 rounds up to -9 and
// keeps 3.
int DecimalsFor(double value) {
    const double magnitude = std::fabs(std::ceil(value));
    if (magnitude < 10) {
        return 3;
    }
    if (magnitude < 100) {
        return 2;
    }
    if (magnitude < 1000) {
        return 1;
    }
    return 0;
}

}  // namespace

const RDeviceData& DeviceCommandData(TvykDeviceCommandMettler1 command) {
    return kCommands.at(static_cast<std::size_t>(command));
}

const RDeviceData& DeviceResultData(TvykDeviceMettler1Result result) {
    return kResults.at(static_cast<std::size_t>(result));
}

// Cuts the line by fixed columns. "S S     134.72 kg" gives the command "S", the stability "S",
// the number 134.72 from the twelve characters at index 3, and the unit "kg" from index 15.
void TvykDeviceMettler1Value::Build(const QString& AData) {
    Reset();
    QString line = AData;
    line.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));

    FCommand =
        static_cast<TvykDeviceCommandMettler1>(IndexOfCode(kCommands, line.left(2).trimmed()));
    FResult = static_cast<TvykDeviceMettler1Result>(IndexOfCode(kResults, line.mid(2, 1)));
    if (!CarriesWeight(FCommand)) {
        return;
    }
    // With nothing after the third character, that character may be a range marker: "S +" sets
    // rgOverload. The empty weight then also leaves the result unknown, so such a line is no
    // reading.
    if (line.mid(3).trimmed().isEmpty()) {
        const QChar marker = line.mid(2, 1).isEmpty() ? QChar() : line.at(2);
        if (marker == QLatin1Char('+')) {
            FRange = TvykDeviceMettler1Range::rgOverload;
        } else if (marker == QLatin1Char('-')) {
            FRange = TvykDeviceMettler1Range::rgUnderload;
        }
    }
    // Exactly the scale's number form: "1e300" or "0x10" are no weights.
    static const QRegularExpression kWeight(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    const QString weight = line.mid(3, 12).trimmed();
    if (kWeight.match(weight).hasMatch()) {
        FValue = weight.toDouble();
    } else {
        FResult = TvykDeviceMettler1Result::drUnknown;
    }
    // The unit ends the line: "kgXYZ" names no unit.
    FUnit = TUnitUtils::WeightUnitFromString(line.mid(15).trimmed());
}

// FRange is kept as well as FResult. With the default command dcUnknown, IsReading is false for a
// value built this way.
void TvykDeviceMettler1Value::Build(TWeightUnit ALoadUnit, double AValue,
                                    TvykDeviceCommandMettler1 ACommand) {
    FUnit = ALoadUnit;
    FValue = AValue;
    FCommand = ACommand;
}

bool TvykDeviceMettler1Value::IsReading() const {
    return CarriesWeight(FCommand) && FResult != TvykDeviceMettler1Result::drUnknown &&
           FUnit != TWeightUnit::wuNone;
}

double TvykDeviceMettler1Value::ValueInUnit(TWeightUnit AUnit) const {
    // Preset, so that FValue is returned if ConvertUnit leaves the result untouched.
    double result = FValue;
    TUnitUtils::ConvertUnit(FValue, FUnit, AUnit, result);
    return result;
}

QString TvykDeviceMettler1Value::UnitText() const {
    return TUnitUtils::WeightUnit(FUnit).Caption;
}

QString TvykDeviceMettler1Value::FormatValue(TWeightUnit AUnit) const {
    const QLocale& german = vykGermanLocaleWithoutGrouping();
    // Converted before the decimals are chosen: 0.5 kg shown in grams is 500 and gets one decimal,
    // "500,0".
    const double value = ValueInUnit(AUnit);
    return german.toString(value, 'f', DecimalsFor(value));
}
