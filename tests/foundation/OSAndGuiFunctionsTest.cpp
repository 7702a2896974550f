/*
 * Checks scaling between 96 pixels per inch and a device's density, the removal of 32 or 64 from
 * file names, and that machine and user names are not empty.
 */
#include "foundation/GuiFunctions.h"
#include "foundation/OSFunctions.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

namespace {

// QImage keeps its density in whole dots per metre: 144 becomes 5669, which is about 143.99 when
// converted back, and the helpers must still arrive at 144.
QImage DeviceAt(int pixelsPerInch) {
    QImage image(1, 1, QImage::Format_RGB32);
    const int dotsPerMeter = static_cast<int>(std::lround(pixelsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

TEST(GuiFunctionsTest, ScalesFrom96PixelsPerInchTruncating) {
    // 30 * 120 / 96 is 37.5 and gives 37, and -37.5 gives -37, so the cut is towards zero.
    const struct {
        int value;
        int ppi;
        int scaled;
    } cases[] = {{30, 144, 45}, {30, 120, 37}, {-30, 120, -37}, {30, 96, 30}, {7, 72, 5}};
    for (const auto& c : cases) {
        const QImage device = DeviceAt(c.ppi);
        EXPECT_EQ(TvykGuiFunctions::GetRealVallue4CurrentPPI(c.value, &device), c.scaled)
            << c.value << " at " << c.ppi;
    }
    const QImage device = DeviceAt(144);
    EXPECT_EQ(TvykGuiFunctions::GetRealValue4DefaultPPI(45, &device), 30);
    // Without a device the result is 0, not the unscaled value.
    EXPECT_EQ(TvykGuiFunctions::GetRealVallue4CurrentPPI(30, nullptr), 0);
    EXPECT_EQ(TvykGuiFunctions::GetRealValue4DefaultPPI(30, nullptr), 0);
}

TEST(OSFunctionsTest, FileNameWithoutBitness) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"/opt/vyk/vyklanguage64.dll", "/opt/vyk/vyklanguage.dll"},
        {"vyklanguage.de32.dll", "vyklanguage.de.dll"},
        {"vykPesoraDormak64", "vykPesoraDormak"},
        {"vyklanguage.dll", "vyklanguage.dll"},
        {"/opt/64/lib.so", "/opt/64/lib.so"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TvykOSFunctions::vykGetFileNameWithoutBitness(c.name), c.expected) << c.name;
    }
}

TEST(OSFunctionsTest, MachineAndUserNamesAreKnown) {
    EXPECT_FALSE(TvykOSFunctions::GetPCName().isEmpty());
    EXPECT_FALSE(TvykOSFunctions::GetPCUserName().isEmpty());
}

}  // namespace
