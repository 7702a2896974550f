/*
 * Drives the simulator window for two scales through real key events and checks what arrives at
 * the devices. A number typed into one of the two fields becomes the simulated value of the scale
 * passed to Execute for that field, and the device then reports it through OnValue. The window is
 * a single shared instance that may be closed or outlive its devices, while the values stay in the
 * devices.
 */
#include "controls/CurrencyEdit.h"
#include "core/DeviceMettlerV1.h"
#include "core/windows/DeviceSimulator.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

class DeviceSimulatorTest : public ::testing::Test {
protected:
    // Runs after the locals of the test body are gone, so a window still open here has already
    // outlived its devices. Freeing it keeps the shared instance from leaking into the next test.
    void TearDown() override { TfrmDeviceSimulator::FreeInstance(); }

    // Selecting all first makes the typed text replace the old number instead of being inserted
    // into it. Key clicks send one character at a time, as a user would.
    static void Type(TvykcxCurrencyEdit& AEdit, const QString& AText) {
        AEdit.setFocus();
        AEdit.selectAll();
        QTest::keyClicks(&AEdit, AText);
    }
};

TEST_F(DeviceSimulatorTest, TypedQuantityBecomesTheSimulatedReading) {
    TvykDeviceMettlerV1 device1;
    device1.setObjectName(QStringLiteral("FDevice1"));
    TfrmDeviceSimulator* window = TfrmDeviceSimulator::Execute(&device1, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Waagen-Simulator"));
    // 1176 wide, and never wider than the screen: both fields stay on it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(window->width(), 1176);
    EXPECT_TRUE(screen.width() < 1200 || window->width() == 1176);
    EXPECT_LE(window->frameGeometry().right(), screen.right())
        << "on a screen of " << screen.width();

    QSignalSpy readings(&device1, &TvykDeviceMettlerV1::OnValue);
    ASSERT_TRUE(device1.Start(true));
    ASSERT_EQ(readings.count(), 1) << "simulation reports at once";
    EXPECT_EQ(readings.at(0).at(1).toDouble(), 0.0);

    Type(*window->edtMenge1(), QStringLiteral("12,3456"));
    // The next tick of the simulation (every 2.5 s) brings the typed quantity.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings.count() >= 2; },
                                TvykDeviceMettlerV1::kSimulatorIntervalMs + 2000));
    EXPECT_DOUBLE_EQ(readings.last().at(1).toDouble(), 12.3456);
    EXPECT_TRUE(device1.DeviceValue().Stable());

    // Typing into the field of a scale that does not exist changes nothing.
    Type(*window->edtMenge2(), QStringLiteral("99"));
    device1.Start(true);
    EXPECT_DOUBLE_EQ(readings.last().at(1).toDouble(), 12.3456);
}

TEST_F(DeviceSimulatorTest, OneWindowThatFreesItselfAndLeavesTheValues) {
    TvykDeviceMettlerV1 device1;
    TvykDeviceMettlerV1 device2;
    TfrmDeviceSimulator* first = TfrmDeviceSimulator::Execute(&device1, &device2);
    EXPECT_EQ(TfrmDeviceSimulator::Execute(&device1, &device2), first) << "one window at most";

    Type(*first->edtMenge2(), QStringLiteral("4,5"));
    // The QPointer turns null once the window is destroyed. The wait runs the event loop until
    // then, and first must not be used afterwards.
    QPointer<TfrmDeviceSimulator> watch(first);
    first->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }));
    EXPECT_EQ(TfrmDeviceSimulator::Instance(), nullptr);
    // A new window starts with what the scales report.
    TfrmDeviceSimulator* second = TfrmDeviceSimulator::Execute(&device1, &device2);
    EXPECT_EQ(second->edtMenge2()->text(), QStringLiteral("4,5000"));
    EXPECT_EQ(second->edtMenge1()->text(), QStringLiteral("0,0000"));
    EXPECT_DOUBLE_EQ(device2.SimulatedValue(), 4.5);

    QSignalSpy readings(&device2, &TvykDeviceMettlerV1::OnValue);
    device2.Start(true);
    ASSERT_EQ(readings.count(), 1);
    EXPECT_DOUBLE_EQ(readings.at(0).at(1).toDouble(), 4.5) << "the value stays in the device";

    EXPECT_NE(TfrmDeviceSimulator::Execute(&device1, &device2), nullptr) << "a new window";
}

TEST_F(DeviceSimulatorTest, ADeviceFreedBeforeTheWindowIsNotTouched) {
    auto device = std::make_unique<TvykDeviceMettlerV1>();
    TfrmDeviceSimulator* window = TfrmDeviceSimulator::Execute(device.get(), nullptr);
    device.reset();
    Type(*window->edtMenge1(), QStringLiteral("1"));  // must not reach the freed device
    // Nothing is compared: the test passes if typing with the device gone does not crash.
    SUCCEED();
}

}  // namespace
