#pragma once

#include "core/DeviceMettler1Value.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

// One serial scale speaking the line protocol of DeviceMettler1Value.h: a
// command of one or two letters and CR LF, answered by one line per command.
// While streaming, the device asks for the current weight ("SI") every 250 ms and
// reports each reading in kilograms through OnValue. In simulation it opens no
// port and reports the simulated value every 2.5 s instead.
// A scale that stays silent (or sends only unusable lines) for a few polls, or
// whose port disappears, loses its reading: DeviceValue is reset and OnValueLost
// fires, so that no stale weight can be used. A port that disappeared is opened
// again by the polling until the scale is back. An overload or underload answer
// clears the reading at once and fires OnOutOfRange.
// The port is 8 data bits, no parity, 1 stop bit, no flow control; port name and
// baud rate are set before Start. Main thread only.
class TvykDeviceMettlerV1 : public QObject {
    Q_OBJECT

public:
    static constexpr int kPollIntervalMs = 250;
    static constexpr int kSimulatorIntervalMs = 2500;
    // Polls without a usable answer after which the reading counts as lost.
    static constexpr int kMaxMissedPolls = 4;

    explicit TvykDeviceMettlerV1(QObject* parent = nullptr);
    ~TvykDeviceMettlerV1() override;
    TvykDeviceMettlerV1(const TvykDeviceMettlerV1&) = delete;
    TvykDeviceMettlerV1& operator=(const TvykDeviceMettlerV1&) = delete;

    QString Port() const { return m_port.portName(); }
    void SetPort(const QString& portName) {
        m_portSetting = portName;
        m_port.setPortName(portName);
    }
    qint32 BaudRate() const { return m_port.baudRate(); }
    void SetBaudRate(qint32 baudRate) { m_port.setBaudRate(baudRate); }

    // Opens the port and starts polling, or with ASimulate starts the simulation
    // (reporting at once). False when the port cannot be opened; nothing polls then.
    bool Start(bool ASimulate);
    void StartStreaming();
    // Pauses polling and simulation; the port stays open.
    void StopStreaming();
    // Stops everything and closes the port.
    bool Stop();

    // The current reading (in kg) becomes the software tare.
    void SetTara_vyk();
    // The value (kg) the simulation reports.
    void SetSimulatedValue(double value) { FSimulatedValue = value; }
    double SimulatedValue() const { return FSimulatedValue; }
    // Zeroes the scale and clears both tares.
    void SetNull();
    // Lets the scale tare itself (zeroes it when the reading is negative).
    void SetTara();
    // Feed fixed answer lines as if the scale had sent them.
    void Test1();
    void Test2();

    const TvykDeviceMettler1Value& DeviceValue() const { return FDeviceValue; }
    // False before the first reading and after the scale fell silent.
    bool HasValue() const { return FDeviceValue.FUnit != TWeightUnit::wuNone; }
    // True from a loss (silence or a vanished port) until the next reading.
    bool ValueLost() const { return m_missedPolls > kMaxMissedPolls; }
    // The range of the last answer; out of range until the scale weighs again.
    TvykDeviceMettler1Range Range() const { return m_range; }
    // The tare the scale reported in its answer to a tare command.
    const TvykDeviceMettler1Value& TaraValue() const { return FTaraValue; }
    // The software tare in kg.
    double vykTaraWert() const { return FvykTaraWert; }
    TvykDeviceMettler1State State() const { return FState; }
    // Why the port failed last, in German and named by the port it happened on
    // ("Fehler an /dev/ttyS0: ..."); empty since the last successful opening.
    QString PortError() const { return m_portError; }
    TvykDeviceCommandMettler1 LastCommand() const { return FLastCommand; }

signals:
    // A reading, converted to kilograms.
    void OnValue(TvykDeviceMettlerV1* ADevice, double AValue);
    // The scale stopped delivering readings; DeviceValue holds none until it does again.
    void OnValueLost(TvykDeviceMettlerV1* ADevice);
    // The scale answers overload or underload; DeviceValue holds no reading.
    // Fired when the range changes, not for every such answer.
    void OnOutOfRange(TvykDeviceMettlerV1* ADevice, TvykDeviceMettler1Range ARange);

private:
    void SendCommand(TvykDeviceCommandMettler1 command);
    void SendCommandIntern(const QString& code);
    void TimerAbfrageTimer();
    void TimerSimulatorTimer();
    void DoReceive();
    void NewData(const QString& line);
    void DoValue();
    void CountMissedPoll();
    void LoseValue();
    bool OpenPort(bool AReportFailure = true);
    void OnPortError(QSerialPort::SerialPortError error);
    void NotePortError(QSerialPort::SerialPortError error);
    void ResetTaraValue();

    QSerialPort m_port;
    QByteArray FReceiveBuffer;  // received bytes not yet ending in CR LF
    TvykDeviceMettler1Value FTaraValue;
    double FSimulatedValue = 0.0;
    QTimer FTimerSimulator;
    QTimer FTimerAbfrage;
    TvykDeviceMettler1Value FDeviceValue;
    TvykDeviceCommandMettler1 FLastCommand = TvykDeviceCommandMettler1::dcUnknown;
    TvykDeviceMettler1State FState = TvykDeviceMettler1State::dsDisconnected;
    double FvykTaraWert = 0.0;
    bool m_simulating = false;
    int m_missedPolls = 0;  // polls sent since the last reading
    TvykDeviceMettler1Range m_range = TvykDeviceMettler1Range::rgInRange;
    bool m_reopen = false;  // the port vanished while streaming: the polls reopen it
    QString m_portSetting;  // the port as it was set ("/dev/ttyS0"), for messages
    QString m_portError;
};
