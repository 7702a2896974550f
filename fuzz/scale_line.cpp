// Answer lines of the serial scale, parsed and shown as the scale view shows them.
#include "core/DeviceMettler1Value.h"

#include <QByteArrayList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Splitting keeps empty pieces, so "a\n\nb" gives three lines and an empty input gives one;
    // Build therefore also meets empty text.
    for (const QByteArray& line : bytes.split('\n')) {
        TvykDeviceMettler1Value value;
        value.Build(QString::fromUtf8(line));
        value.IsReading();
        value.UnitText();
        value.ValueText();
        // Each unit is asked for whatever the line held, wuNone included, so unsuitable pairings
        // are exercised too.
        for (TWeightUnit unit : {TWeightUnit::wuNone, TWeightUnit::wu_mg, TWeightUnit::wu_g,
                                 TWeightUnit::wu_kg, TWeightUnit::wu_T}) {
            value.ValueInUnit(unit);
            value.FormatValue(unit);
        }
    }
    return 0;
}
