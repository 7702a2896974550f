/*
 * Checks how a scale's answer lines are turned into weights, and how the polling device behaves
 * against a pseudo-terminal that plays the scale. The value tests call Build directly and need no
 * event loop. The device tests put bytes on the line, run the event loop until a signal or command
 * count is reached, and then look at the recorded signals and the device's state. The played scale
 * reads and answers only while the event loop runs, so each step that depends on it waits through
 * WaitFor first.
 */
#include "core/DeviceMettlerV1.h"
#include "core/PtyScale.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

using Cmd = TvykDeviceCommandMettler1;
using Res = TvykDeviceMettler1Result;
using Range = TvykDeviceMettler1Range;

// Generous upper bound for anything that crosses the event loop; never a timing
// requirement.
constexpr int kPatienceMs = 15000;

// Runs the event loop until the condition holds; false when it never does.
template <typename Condition>
bool WaitFor(Condition condition) {
    // A condition that already holds returns at once, so a wait may be placed after the event it
    // waits for.
    return QTest::qWaitFor(condition, kPatienceMs);
}

// Argument 1 of a recorded OnValue signal is the weight in kilograms, whatever unit the scale
// sent; argument 0 is the sending device.
double Kilograms(const QSignalSpy& spy, qsizetype index) {
    return spy.at(index).at(1).toDouble();
}

// The rows also pin what Build leaves behind when a line is no reading. "S S     134.72 lb" still
// yields 134.72 and drStable, and only wuNone makes IsReading false. "S       134.72 kg" lacks the
// second letter, yet number and unit are found because they stand at their usual positions.
TEST(DeviceMettler1ValueTest, ParsesAnswerLinesByCharacterPosition) {
    struct Case {
        const char* line;
        Cmd command;
        Res result;
        double value;
        TWeightUnit unit;
        bool reading;
        Range range = Range::rgInRange;
    };
    // The accepted rows show the tolerated variations: a trailing CR or blank, lower-case letters,
    // an upper-case unit, an explicit plus and a number without decimals.
    const std::vector<Case> cases{
        {"S S     134.72 kg\r", Cmd::dcSendValue, Res::drStable, 134.72, TWeightUnit::wu_kg, true},
        {"S S     543.93 g", Cmd::dcSendValue, Res::drStable, 543.93, TWeightUnit::wu_g, true},
        {"s d      -0.25 KG", Cmd::dcSendValue, Res::drUnStable, -0.25, TWeightUnit::wu_kg, true},
        {"T S      25.00 g ", Cmd::dcSetTara, Res::drStable, 25, TWeightUnit::wu_g, true},
        {"ES", Cmd::dcUnknown, Res::drUnknown, 0, TWeightUnit::wuNone, false},
        {"S +", Cmd::dcSendValue, Res::drUnknown, 0, TWeightUnit::wuNone, false, Range::rgOverload},
        {"S -\r", Cmd::dcSendValue, Res::drUnknown, 0, TWeightUnit::wuNone, false,
         Range::rgUnderload},
        {"S S     +12.50 kg", Cmd::dcSendValue, Res::drStable, 12.5, TWeightUnit::wu_kg, true},
        {"S S        100 g", Cmd::dcSendValue, Res::drStable, 100, TWeightUnit::wu_g, true},
        // Only the scale's own number form followed by a unit and nothing else.
        {"S S      1e300 kg", Cmd::dcSendValue, Res::drUnknown, 0, TWeightUnit::wu_kg, false},
        {"S S        1.5 kgXYZ", Cmd::dcSendValue, Res::drStable, 1.5, TWeightUnit::wuNone, false},
        {"S S       1.5. kg", Cmd::dcSendValue, Res::drUnknown, 0, TWeightUnit::wu_kg, false},
        {"S S        0x1 kg", Cmd::dcSendValue, Res::drUnknown, 0, TWeightUnit::wu_kg, false},
        {"S S       1,50 kg", Cmd::dcSendValue, Res::drUnknown, 0, TWeightUnit::wu_kg, false},
        {"S S          . kg", Cmd::dcSendValue, Res::drUnknown, 0, TWeightUnit::wu_kg, false},
        {"S S     134.72 lb", Cmd::dcSendValue, Res::drStable, 134.72, TWeightUnit::wuNone, false},
        {"S S     13x.72 kg", Cmd::dcSendValue, Res::drUnknown, 0, TWeightUnit::wu_kg, false},
        {"S S        inf kg", Cmd::dcSendValue, Res::drUnknown, 0, TWeightUnit::wu_kg, false},
        {"S       134.72 kg", Cmd::dcSendValue, Res::drUnknown, 134.72, TWeightUnit::wu_kg, false},
        {"", Cmd::dcUnknown, Res::drUnknown, 0, TWeightUnit::wuNone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TvykDeviceMettler1Value value;
        value.Build(QString::fromLatin1(c.line));
        EXPECT_EQ(value.FCommand, c.command);
        EXPECT_EQ(value.FResult, c.result);
        EXPECT_DOUBLE_EQ(value.FValue, c.value);
        EXPECT_EQ(value.FUnit, c.unit);
        EXPECT_EQ(value.IsReading(), c.reading);
        EXPECT_EQ(value.FRange, c.range);
        // Stable follows FResult alone. The "lb" and "kgXYZ" rows are stable without being
        // readings, so a caller that needs a usable weight has to ask IsReading too.
        EXPECT_EQ(value.Stable(), c.result == Res::drStable);
    }
}

// The decimals follow the size of the value's ceiling in the shown unit: below 10 three, from 10
// two, from 100 one, from 1000 none. So 9.0 gives "9,000" but 9.5, with ceiling 10, gives "9,50".
// For -10.5 the ceiling is -10, whose size gives two decimals.
TEST(DeviceMettler1ValueTest, FormatValuePicksDecimalsByMagnitude) {
    struct Case {
        double value;
        TWeightUnit unit;
        TWeightUnit shownIn;
        const char* text;
    };
    const std::vector<Case> cases{
        {9.5, TWeightUnit::wu_kg, TWeightUnit::wu_kg, "9,50"},  // its ceiling is 10
        {9.0, TWeightUnit::wu_kg, TWeightUnit::wu_kg, "9,000"},
        {-0.5, TWeightUnit::wu_kg, TWeightUnit::wu_kg, "-0,500"},
        {-10.5, TWeightUnit::wu_kg, TWeightUnit::wu_kg, "-10,50"},
        {99.4, TWeightUnit::wu_kg, TWeightUnit::wu_kg, "99,4"},  // ceiling 100
        {999.5, TWeightUnit::wu_kg, TWeightUnit::wu_kg, "1000"},
        {12345.6, TWeightUnit::wu_kg, TWeightUnit::wu_kg, "12346"},
        {543.93, TWeightUnit::wu_g, TWeightUnit::wu_kg, "0,544"},
        {134.72, TWeightUnit::wu_kg, TWeightUnit::wu_g, "134720"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TvykDeviceMettler1Value value;
        value.Build(c.unit, c.value);
        // Conversion comes before the choice of decimals: 543.93 g becomes 0.54393 kg and is shown
        // as "0,544".
        EXPECT_EQ(value.FormatValue(c.shownIn), QString::fromLatin1(c.text));
    }
}

// Gives each test its own pseudo-terminal and a device set to its port name. Nothing is opened on
// the device's side yet, so a test can still change the port, the poll reply or the simulated
// value before it calls Start.
class DeviceMettlerV1Test : public testing::Test {
protected:
    DeviceMettlerV1Test() {
        device.SetPort(scale.PortName());
        device.SetBaudRate(9600);
    }

    // Opens the port and stops polling after the first "SI", so that the test
    // alone decides what the scale sends.
    void StartWithoutPolling() {
        ASSERT_TRUE(device.Start(false));
        device.StopStreaming();
        // Waiting for the first "SI" gets it out of the way, so it cannot turn up in the middle of
        // a later step. No reply is set at this point, so it stays unanswered.
        ASSERT_TRUE(WaitFor([&] { return scale.Commands().size() == 1; }));
    }

    // The order of these members matters. The spies need the device's address and go before it on
    // destruction, and the device goes before the line it has open.
    TPtyScale scale;
    TvykDeviceMettlerV1 device;
    QSignalSpy values{&device, &TvykDeviceMettlerV1::OnValue};
    QSignalSpy lost{&device, &TvykDeviceMettlerV1::OnValueLost};
    QSignalSpy outOfRange{&device, &TvykDeviceMettlerV1::OnOutOfRange};
};

TEST_F(DeviceMettlerV1Test, ReplySplitOverTwoReadsGivesOneReading) {
    StartWithoutPolling();
    scale.Send("S S     134.7");
    // The device must have taken the first half before the second is sent. Otherwise both could
    // arrive in one read and the split would not be tested.
    ASSERT_TRUE(WaitFor([&] { return scale.PendingForDevice() == 0; }));
    EXPECT_EQ(values.count(), 0);

    scale.Send("2 kg\r\n");
    ASSERT_TRUE(WaitFor([&] { return values.count() == 1; }));
    EXPECT_EQ(values.at(0).at(0).value<TvykDeviceMettlerV1*>(), &device);
    EXPECT_DOUBLE_EQ(Kilograms(values, 0), 134.72);
}

TEST_F(DeviceMettlerV1Test, TwoRepliesInOneReadGiveTwoReadingsInKilograms) {
    StartWithoutPolling();
    // Both lines go out in a single write. The signals keep one entry per line, while DeviceValue
    // afterwards holds the second line only: "S D" makes it unstable, and 12.5 is shown with two
    // decimals.
    scale.Send("S S     543.93 g\r\nS D      12.50 kg\r\n");
    ASSERT_TRUE(WaitFor([&] { return values.count() == 2; }));
    EXPECT_DOUBLE_EQ(Kilograms(values, 0), 0.54393);
    EXPECT_DOUBLE_EQ(Kilograms(values, 1), 12.5);
    EXPECT_FALSE(device.DeviceValue().Stable());
    EXPECT_EQ(device.DeviceValue().ValueText(), QStringLiteral("12,50"));
    EXPECT_EQ(device.DeviceValue().UnitText(), QStringLiteral("kg"));
}

TEST_F(DeviceMettlerV1Test, UnusableLinesAreDroppedAndKeepTheLastReading) {
    StartWithoutPolling();
    scale.Send("S S       2.00 kg\r\n");
    ASSERT_TRUE(WaitFor([&] { return values.count() == 1; }));

    // Error answer, unknown unit, garbage; then a marker line, which arrives
    // only after all of them were handled.
    scale.Send("ES\r\nS S     134.72 lb\r\n@@@@\r\nS S     1x.00 kg\r\nS S      1e300 kg\r\n");
    scale.Send("S S       3.00 kg\r\n");
    // The wait accepts more than two readings so that the exact count below can fail when one of
    // the bad lines was reported. The value 3.0 at index 1 then shows that the second reading is
    // the marker's.
    ASSERT_TRUE(WaitFor([&] { return values.count() >= 2; }));
    ASSERT_EQ(values.count(), 2);
    EXPECT_DOUBLE_EQ(Kilograms(values, 1), 3.0);
    EXPECT_TRUE(device.DeviceValue().Stable());
}

TEST_F(DeviceMettlerV1Test, OverloadAndUnderloadClearTheReadingAtOnce) {
    StartWithoutPolling();
    scale.Send("S S       2.00 kg\r\n");
    ASSERT_TRUE(WaitFor([&] { return values.count() == 1; }));
    ASSERT_TRUE(device.HasValue());

    scale.Send("S +\r\n");
    ASSERT_TRUE(WaitFor([&] { return outOfRange.count() == 1; }));
    EXPECT_EQ(outOfRange.at(0).at(1).value<Range>(), Range::rgOverload);
    EXPECT_FALSE(device.HasValue()) << "the last stable weight is gone at once";
    EXPECT_FALSE(device.DeviceValue().Stable());
    EXPECT_EQ(device.Range(), Range::rgOverload);

    // A repeated answer is no new report; a change to underload is.
    scale.Send("S +\r\nS -\r\n");
    ASSERT_TRUE(WaitFor([&] { return outOfRange.count() == 2; }));
    // Had the repeated "S +" been reported, this second entry would be an overload.
    EXPECT_EQ(outOfRange.at(1).at(1).value<Range>(), Range::rgUnderload);

    scale.Send("S S       3.00 kg\r\n");
    ASSERT_TRUE(WaitFor([&] { return values.count() == 2; }));
    EXPECT_TRUE(device.HasValue());
    EXPECT_EQ(device.Range(), Range::rgInRange);
    EXPECT_EQ(outOfRange.count(), 2);
    EXPECT_EQ(values.count(), 2) << "no reading was reported for the range answers";
    // Being out of range is not a loss: the reading is gone, but the scale still answers.
    EXPECT_EQ(lost.count(), 0);
}

TEST_F(DeviceMettlerV1Test, OverloadingScaleAnswersAndIsNotSilent) {
    scale.SetPollReply("S +\r\n");
    ASSERT_TRUE(device.Start(false));
    ASSERT_TRUE(WaitFor([&] { return outOfRange.count() == 1; }));
    // Counts from here because polling is already running. Twice kMaxMissedPolls further polls
    // pass, enough for a loss to be reported if range answers were taken for silence.
    const qsizetype polls = scale.Commands().size();
    ASSERT_TRUE(WaitFor([&] {
        return scale.Commands().size() >= polls + 2 * TvykDeviceMettlerV1::kMaxMissedPolls;
    }));
    EXPECT_EQ(lost.count(), 0);
    EXPECT_FALSE(device.ValueLost());
    EXPECT_FALSE(device.HasValue());
}

TEST_F(DeviceMettlerV1Test, UnpluggedPortIsReportedAndOpenedAgainWhenTheScaleIsBack) {
    // The port's name stays; the line behind it changes, as when a USB adapter
    // is pulled and plugged in again.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("ttyScale"));
    ASSERT_TRUE(QFile::link(scale.PortName(), link));
    // Replaces the port name from the fixture, so that the device opens the line through the link.
    device.SetPort(link);
    scale.SetPollReply("S S       5.00 kg\r\n");
    ASSERT_TRUE(device.Start(false));
    ASSERT_TRUE(WaitFor([&] { return values.count() >= 1; }));

    scale.Unplug();
    ASSERT_TRUE(WaitFor([&] { return lost.count() == 1; }));
    EXPECT_FALSE(device.HasValue());
    EXPECT_TRUE(device.ValueLost());

    auto back = std::make_unique<TPtyScale>();
    back->SetPollReply("S S       6.00 kg\r\n");
    // The old link has to go first, because a link cannot be created over an existing name.
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(back->PortName(), link));
    // Start is not called again: the device has to open the port anew by itself, and the name now
    // leads to the second scale.
    ASSERT_TRUE(WaitFor([&] { return device.HasValue(); }));
    EXPECT_DOUBLE_EQ(device.DeviceValue().FValue, 6.0);
    EXPECT_FALSE(device.ValueLost());
    EXPECT_EQ(lost.count(), 1);
    EXPECT_TRUE(back->Commands().contains("SI"));
}

TEST_F(DeviceMettlerV1Test, PollsWithSiAndReportsEveryAnswer) {
    scale.SetPollReply("S S     134.72 kg\r\n");
    ASSERT_TRUE(device.Start(false));
    EXPECT_EQ(device.State(), TvykDeviceMettler1State::dsWorking);
    // Three readings show that polling repeats; a single one could come from the "SI" sent at the
    // start.
    ASSERT_TRUE(WaitFor([&] { return values.count() >= 3; }));

    for (const QByteArray& command : scale.Commands()) {
        EXPECT_EQ(command, "SI");
    }
    EXPECT_DOUBLE_EQ(Kilograms(values, 2), 134.72);
    EXPECT_TRUE(device.DeviceValue().Stable());
    EXPECT_EQ(lost.count(), 0);
}

TEST_F(DeviceMettlerV1Test, ScaleFallingSilentIsReportedOnceAndRecovers) {
    scale.SetPollReply("S S       5.00 kg\r\n");
    ASSERT_TRUE(device.Start(false));
    ASSERT_TRUE(WaitFor([&] { return values.count() >= 1; }));
    EXPECT_TRUE(device.HasValue());

    // The played scale goes on recording commands and only stops answering, so the polls below can
    // still be counted.
    scale.SetPollReply({});
    ASSERT_TRUE(WaitFor([&] { return lost.count() == 1; }));
    EXPECT_EQ(lost.at(0).at(0).value<TvykDeviceMettlerV1*>(), &device);
    EXPECT_FALSE(device.HasValue());
    EXPECT_FALSE(device.DeviceValue().Stable());

    // Silence goes on for several more polls without a second report.
    const qsizetype polls = scale.Commands().size();
    ASSERT_TRUE(WaitFor([&] {
        return scale.Commands().size() >= polls + 2 * TvykDeviceMettlerV1::kMaxMissedPolls;
    }));
    EXPECT_EQ(lost.count(), 1);

    // Polling ran freely before the silence, so the number of readings is not known in advance and
    // recovery is measured against this count.
    const qsizetype readings = values.count();
    scale.SetPollReply("S S       6.00 kg\r\n");
    ASSERT_TRUE(WaitFor([&] { return values.count() > readings; }));
    EXPECT_TRUE(device.HasValue());
    EXPECT_DOUBLE_EQ(device.DeviceValue().FValue, 6.0);
}

TEST_F(DeviceMettlerV1Test, PortThatCannotBeOpenedFailsStartWithoutPolling) {
    device.SetPort(QStringLiteral("/dev/vyk-no-such-port"));
    // Starts as true so that a Start which throws, and so assigns nothing, fails the check below
    // as well.
    bool started = true;
    EXPECT_NO_THROW(started = device.Start(false));
    EXPECT_FALSE(started);
    EXPECT_EQ(device.State(), TvykDeviceMettler1State::dsDisconnected);
    EXPECT_TRUE(device.ValueLost());
    // A failed opening counts as a loss even though there never was a reading.
    EXPECT_EQ(lost.count(), 1);
}

TEST_F(DeviceMettlerV1Test, TareAnswerBecomesTheScaleTareAndZeroesTheReading) {
    StartWithoutPolling();
    scale.Send("T S      25.00 g\r\n");
    ASSERT_TRUE(WaitFor([&] { return values.count() == 1; }));
    EXPECT_DOUBLE_EQ(Kilograms(values, 0), 0.0);
    EXPECT_EQ(device.TaraValue().FUnit, TWeightUnit::wu_g);
    EXPECT_DOUBLE_EQ(device.TaraValue().FValue, 25.0);

    scale.Send("S S     750.00 g\r\n");
    ASSERT_TRUE(WaitFor([&] { return values.count() == 2; }));
    // Takes the current reading of 750 g as the tare, held in kilograms: 0.75.
    device.SetTara_vyk();
    EXPECT_DOUBLE_EQ(device.vykTaraWert(), 0.75);

    // Clears this tare and the one from the scale at once, whereas the "Z" command reaches the
    // scale only through the event loop, hence the wait.
    device.SetNull();
    EXPECT_DOUBLE_EQ(device.vykTaraWert(), 0.0);
    EXPECT_DOUBLE_EQ(device.TaraValue().FValue, 0.0);
    ASSERT_TRUE(WaitFor([&] { return scale.Commands().contains("Z"); }));
}

TEST_F(DeviceMettlerV1Test, SimulationReportsAtStartAndThenRepeatedlyWithoutThePort) {
    device.SetSimulatedValue(1.25);
    ASSERT_TRUE(device.Start(true));
    // There is no wait here: the first simulated value has to be reported inside Start itself. The
    // next one comes through the event loop.
    ASSERT_EQ(values.count(), 1);
    EXPECT_DOUBLE_EQ(Kilograms(values, 0), 1.25);
    EXPECT_TRUE(device.DeviceValue().Stable());

    device.SetSimulatedValue(2.5);
    ASSERT_TRUE(WaitFor([&] { return values.count() == 2; }));
    EXPECT_DOUBLE_EQ(Kilograms(values, 1), 2.5);
    EXPECT_EQ(device.DeviceValue().ValueText(), QStringLiteral("2,500"));
    EXPECT_TRUE(scale.Commands().isEmpty());
    EXPECT_EQ(lost.count(), 0);

    // Nothing holds the port: it is free for another user.
    QSerialPort other(scale.PortName());
    // QSerialPort opens a port for exclusive use, so this succeeds only if the simulating device
    // has not opened it.
    EXPECT_TRUE(other.open(QIODevice::ReadWrite)) << other.errorString().toStdString();
}

}  // namespace
