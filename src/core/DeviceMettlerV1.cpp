/*
 * Runs a scale on a serial port, or a simulated one, and emits its weight in kilograms. In live
 * operation a timer sends the immediate-value command, received bytes are cut into lines, and each
 * line is parsed before it may replace FDeviceValue. The simulation has its own timer and emits a
 * preset number instead. Silence, a lost port and loads out of range clear the stored reading and
 * are signalled separately. Zeroing and taring interrupt the polling, send their command and
 * resume at once, so answers arrive later through the receive path.
 */
#include "core/DeviceMettlerV1.h"

#include "foundation/Trace.h"

namespace {

const TvykTraceChannel& Trace() {
    return TvykTrace::Main();
}

// Fifteen significant digits keep the trace exact; the default of six would turn 1234.567 into
// 1234.57.
QString Describe(const TvykDeviceMettler1Value& value) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(value.CommandData().Value, QString::number(value.FValue, 'g', 15), value.UnitText(),
             value.ResultData().Caption);
}

// What went wrong at a serial port, for the operator.
QString GermanPortError(QSerialPort::SerialPortError error, qint32 baudRate) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return QStringLiteral("Die Schnittstelle ist nicht vorhanden");
        case QSerialPort::PermissionError:
            return QStringLiteral(
                "Kein Zugriff auf die Schnittstelle (von einem anderen Programm belegt oder "
                "keine Berechtigung)");
        case QSerialPort::OpenError:
            return QStringLiteral("Die Schnittstelle ist bereits geöffnet");
        case QSerialPort::NotOpenError:
            return QStringLiteral("Die Schnittstelle ist nicht geöffnet");
        case QSerialPort::WriteError:
            return QStringLiteral("Senden an die Waage fehlgeschlagen");
        case QSerialPort::ReadError:
            return QStringLiteral("Lesen von der Waage fehlgeschlagen");
        case QSerialPort::ResourceError:
            return QStringLiteral(
                "Die Schnittstelle ist nicht mehr verfügbar (Kabel oder Adapter abgezogen?)");
        case QSerialPort::UnsupportedOperationError:
            // The same error has two texts: without a positive baud rate the cause is the missing
            // speed, not the port.
            return baudRate > 0 ? QStringLiteral(
                                      "Die Schnittstelle unterstützt die Einstellungen nicht "
                                      "(Baudrate %1, 8N1)")
                                      .arg(baudRate)
                                : QStringLiteral("Keine gültige Baudrate gewählt");
        case QSerialPort::TimeoutError:
            return QStringLiteral("Zeitüberschreitung an der Schnittstelle");
        case QSerialPort::NoError:
            return {};
        case QSerialPort::UnknownError:
        default:
            return QStringLiteral("Unbekannter Fehler der Schnittstelle");
    }
}

}  // namespace

// Only sets intervals and connections; no timer runs and no port is opened before Start.
TvykDeviceMettlerV1::TvykDeviceMettlerV1(QObject* parent) : QObject(parent) {
    ResetTaraValue();
    FTimerSimulator.setInterval(kSimulatorIntervalMs);
    FTimerAbfrage.setInterval(kPollIntervalMs);
    connect(&FTimerSimulator, &QTimer::timeout, this, &TvykDeviceMettlerV1::TimerSimulatorTimer);
    connect(&FTimerAbfrage, &QTimer::timeout, this, &TvykDeviceMettlerV1::TimerAbfrageTimer);
    connect(&m_port, &QSerialPort::readyRead, this, &TvykDeviceMettlerV1::DoReceive);
    connect(&m_port, &QSerialPort::errorOccurred, this, &TvykDeviceMettlerV1::OnPortError);
}

TvykDeviceMettlerV1::~TvykDeviceMettlerV1() {
    Stop();
}

// Returns false only if the port cannot be opened; a simulated start always succeeds. A port that
// fails here is not retried by the polls, because m_reopen is set only when an open port is lost.
bool TvykDeviceMettlerV1::Start(bool ASimulate) {
    FState = TvykDeviceMettler1State::dsDisconnected;
    m_simulating = ASimulate;
    m_missedPolls = 0;
    m_range = TvykDeviceMettler1Range::rgInRange;
    m_reopen = false;
    // A reading from before this start may be long out of date.
    FDeviceValue.Reset();
    bool started = true;
    if (ASimulate) {
        FState = TvykDeviceMettler1State::dsConnected;
        // Called directly so that the first value is out before Start returns, not one interval
        // later.
        TimerSimulatorTimer();
    } else {
        started = OpenPort();
        if (started) {
            FState = TvykDeviceMettler1State::dsConnected;
            StartStreaming();
        } else {
            LoseValue();  // no scale behind the port: say so, as for a silent one
        }
    }
    if (ASimulate) {
        FTimerSimulator.start();
    } else {
        FTimerSimulator.stop();
    }
    return started;
}

// A port already open is kept as it is. Name and baud rate are not set here, so they must be in
// place beforehand. AReportFailure governs only the log entry below; m_portError is recorded
// either way.
bool TvykDeviceMettlerV1::OpenPort(bool AReportFailure) {
    if (m_port.isOpen()) {
        return true;
    }
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (m_port.open(QIODevice::ReadWrite)) {
        // An earlier failure no longer applies once the port is open.
        m_portError.clear();
        return true;
    }
    NotePortError(m_port.error());
    if (!AReportFailure) {
        return false;
    }
    Trace().LogError(QStringLiteral("TvykDeviceMettlerV1.Start: port %1 (%2 baud) not opened: %3")
                         .arg(m_port.portName())
                         .arg(m_port.baudRate())
                         .arg(m_port.errorString()));
    return false;
}

void TvykDeviceMettlerV1::StartStreaming() {
    FTimerAbfrage.start();
    FState = TvykDeviceMettler1State::dsWorking;
    // Sends the first poll at once; the call also restarts the timer itself.
    TimerAbfrageTimer();
}

// Halts both timers but leaves the port open, so that SetNull and SetTara can send their command
// between two runs of polling.
void TvykDeviceMettlerV1::StopStreaming() {
    FTimerAbfrage.stop();
    FTimerSimulator.stop();
}

// The timers stop first, so no tick can reopen or write to the port being closed. The last reading
// stays stored until the next Start clears it.
bool TvykDeviceMettlerV1::Stop() {
    StopStreaming();
    m_reopen = false;
    if (m_port.isOpen()) {
        m_port.close();
    }
    FReceiveBuffer.clear();
    return true;
}

// Takes the tare in the program alone; nothing is sent to the scale. A reading of 543.93 g is
// stored as 0.54393, and a cleared reading gives 0.
void TvykDeviceMettlerV1::SetTara_vyk() {
    TvykTraceScope scope(Trace(), QStringLiteral("TvykDeviceMettlerV1.SetTara_vyk"));
    FvykTaraWert = FDeviceValue.ValueInUnit(TWeightUnit::wu_kg);
    Trace().LogValue(QStringLiteral("FvykTaraWert"), FvykTaraWert);
}

// Both tare values are cleared without waiting for the scale's answer. "Z" and the first poll "SI"
// leave back to back.
void TvykDeviceMettlerV1::SetNull() {
    TvykTraceScope scope(Trace(), QStringLiteral("TvykDeviceMettlerV1.SetNull"));
    ResetTaraValue();
    StopStreaming();
    SendCommand(TvykDeviceCommandMettler1::dcSetNull);
    StartStreaming();
    FvykTaraWert = 0.0;
}

void TvykDeviceMettlerV1::SetTara() {
    TvykTraceScope scope(Trace(), QStringLiteral("TvykDeviceMettlerV1.SetTara"));
    Trace().LogMessage(QStringLiteral("before: tare %1, reading %2")
                           .arg(Describe(FTaraValue), Describe(FDeviceValue)));
    // A preset weight is tared without the scale: 2.5 kg moves into the tare, and the next
    // simulator tick reports 0.
    if (FSimulatedValue != 0.0) {
        FTaraValue.Build(FDeviceValue.FUnit, FSimulatedValue);
        FSimulatedValue = 0.0;
    } else {
        StopStreaming();
        // A negative reading is zeroed instead of tared, and the old tare is dropped.
        if (FDeviceValue.FValue < 0) {
            SendCommand(TvykDeviceCommandMettler1::dcSetNull);
            ResetTaraValue();
        } else {
            // The tare is not known yet; NewData stores it when the answer echoing "T" arrives.
            SendCommand(TvykDeviceCommandMettler1::dcSetTara);
        }
        StartStreaming();
    }
    // After a "T" this still shows the old tare, since the answer has not been read.
    Trace().LogMessage(QStringLiteral("after: tare %1, reading %2")
                           .arg(Describe(FTaraValue), Describe(FDeviceValue)));
}

// Feeds a fixed line through the normal parsing without a port. It ends in a carriage return, as
// the lines cut by DoReceive do.
void TvykDeviceMettlerV1::Test1() {
    NewData(QStringLiteral("S S     134.72 kg\r"));
}

// As Test1 but in grams, which exercises the conversion: OnValue carries 0.54393.
void TvykDeviceMettlerV1::Test2() {
    NewData(QStringLiteral("S S     543.93 g\r"));
}

void TvykDeviceMettlerV1::SendCommand(TvykDeviceCommandMettler1 command) {
    FLastCommand = command;
    SendCommandIntern(DeviceCommandData(command).Value);
}

void TvykDeviceMettlerV1::SendCommandIntern(const QString& code) {
    // The code of dcUnknown is empty, so that command sends nothing.
    if (!m_port.isOpen() || code.isEmpty()) {
        return;
    }
    // An answer to an earlier command that has not been completed is dropped,
    // so that each line read belongs to the command sent last. The output is
    // left alone: clearing it would discard a command still on its way, such as
    // the "Z" of SetNull followed at once by the first poll.
    m_port.clear(QSerialPort::Input);
    // A result of zero or more means only that the bytes were accepted for sending, not that the
    // scale received them.
    if (m_port.write((code + QStringLiteral("\r\n")).toUtf8()) < 0) {
        Trace().LogError(QStringLiteral("TvykDeviceMettler1.SendCommandIntern: %1 not written: %2")
                             .arg(code, m_port.errorString()));
    }
    Trace().LogMessage(QStringLiteral("TvykDeviceMettler1.SendCommandIntern: ") + code);
    // Old bytes can sit in the port's input and in this buffer, so both are emptied. A leftover "S
    // S     13" would otherwise be glued to the front of the next answer.
    FReceiveBuffer.clear();
}

void TvykDeviceMettlerV1::TimerAbfrageTimer() {
    TvykTraceScope scope(Trace(), QStringLiteral("TvykDeviceMettlerV1.TimerAbfrageTimer"));
    // The timer is off while sending, so that ticks never overlap.
    FTimerAbfrage.stop();
    // Applies only after OnPortError has closed a lost port. When the port opens again, the
    // command below already goes out in the same tick.
    if (m_reopen && !m_port.isOpen() && OpenPort(false)) {
        m_reopen = false;
        Trace().LogMessage(
            QStringLiteral("TvykDeviceMettlerV1: port %1 open again").arg(m_port.portName()));
    }
    // Counts the poll before sending it; a usable or out-of-range answer sets the count back to 0
    // in NewData.
    CountMissedPoll();
    SendCommand(TvykDeviceCommandMettler1::dcSendImmediateValue);
    FTimerAbfrage.start();
}

// If the limit were 3, three unanswered ticks would raise the count to 3 and the fourth would
// report the loss. LoseValue then sets 4, and later ticks neither count nor report.
void TvykDeviceMettlerV1::CountMissedPoll() {
    // The simulation gets no answers from a port, so there is no silence to measure.
    if (m_simulating) {
        return;
    }
    if (m_missedPolls == kMaxMissedPolls) {
        Trace().LogError(QStringLiteral("TvykDeviceMettlerV1: no reading from port %1 for %2 polls")
                             .arg(m_port.portName())
                             .arg(kMaxMissedPolls));
        LoseValue();
        return;
    }
    // Counting stops past the limit, so the loss is reported once per silence.
    if (m_missedPolls <= kMaxMissedPolls) {
        ++m_missedPolls;
    }
}

// Shared by a silent scale, a failed start and an unplugged port. The count is put past the limit
// to mark the loss as reported, and the range is reset so that a later overload is signalled anew.
// The signal comes last, so its receivers find the reading already cleared.
void TvykDeviceMettlerV1::LoseValue() {
    if (ValueLost()) {
        return;
    }
    m_missedPolls = kMaxMissedPolls + 1;
    m_range = TvykDeviceMettler1Range::rgInRange;
    FDeviceValue.Reset();
    emit OnValueLost(this);
}

void TvykDeviceMettlerV1::TimerSimulatorTimer() {
    Trace().LogMessage(QStringLiteral("TimerSimulatorTimer: ") + objectName());
    // Build leaves the result alone, so the stability has to be set separately below.
    FDeviceValue.Build(TWeightUnit::wu_kg, FSimulatedValue);
    // The simulated weight is what the operator typed: it does not move.
    FDeviceValue.FResult = TvykDeviceMettler1Result::drStable;
    emit OnValue(this, FSimulatedValue);
}

// A chunk from the port may hold part of a line or several lines. Complete ones are handled in
// order, and the rest waits in the buffer for the next chunk.
void TvykDeviceMettlerV1::DoReceive() {
    FReceiveBuffer.append(m_port.readAll());
    static const QByteArray kLineEnd("\r\n");
    for (qsizetype end = FReceiveBuffer.indexOf(kLineEnd); end >= 0;
         end = FReceiveBuffer.indexOf(kLineEnd)) {
        // Keeps the carriage return, which the parser strips. For "S S     134.72 kg" the line end
        // is found at index 17, so 18 bytes are taken and 19 removed.
        const QString received = QString::fromUtf8(FReceiveBuffer.left(end + 1));
        // Removed before NewData runs, because receivers of its signals may send a command, which
        // empties this buffer. The loop therefore also searches for the line end afresh each time.
        FReceiveBuffer.remove(0, end + kLineEnd.size());
        Trace().LogMessage(QStringLiteral("FReceived: ") + received +
                           QStringLiteral("   FReceiveBuffer: ") +
                           QString::fromUtf8(FReceiveBuffer));
        NewData(received);
    }
}

// Sorts a line into one of three outcomes: out of range clears the reading, an unusable line
// changes nothing, and a usable one replaces the reading and is emitted.
void TvykDeviceMettlerV1::NewData(const QString& line) {
    TvykDeviceMettler1Value value;
    value.Build(line);
    if (value.OutOfRange()) {
        // The scale answers, but what lies on it cannot be weighed: the last
        // reading must not stay bookable.
        m_missedPolls = 0;
        FDeviceValue.Reset();
        // Signalled only when the range changes: repeated overloads stay quiet, while a switch
        // from overload to underload is reported again.
        if (m_range != value.FRange) {
            m_range = value.FRange;
            Trace().LogError(QStringLiteral("TvykDeviceMettlerV1.NewData: out of range: ") +
                             line.trimmed());
            emit OnOutOfRange(this, m_range);
        }
        return;
    }
    // The missed-poll count is not reset here, so a scale that sends nothing but unusable lines
    // ends up reported as lost, like a silent one. Until then the previous reading stands.
    if (!value.IsReading()) {
        Trace().LogError(QStringLiteral("TvykDeviceMettlerV1.NewData: no reading, line dropped: ") +
                         line.trimmed());
        return;
    }
    m_missedPolls = 0;
    m_range = TvykDeviceMettler1Range::rgInRange;
    FDeviceValue = value;
    // For "T S     134.72 kg" the tare becomes 134.72 kg and OnValue carries 0. The rebuilt
    // reading keeps its stability but loses its command echo.
    if (FDeviceValue.FCommand == TvykDeviceCommandMettler1::dcSetTara) {
        // The scale answers a tare command with the tare; its reading is then 0.
        FTaraValue.Build(FDeviceValue.FUnit, FDeviceValue.FValue);
        FDeviceValue.Build(FDeviceValue.FUnit, 0.0);
    }
    Trace().LogMessage(
        QStringLiteral("TvykDeviceMettlerV1.NewData ABuffer: %1 reading: %2 tare: %3")
            .arg(line.trimmed(), Describe(FDeviceValue), Describe(FTaraValue)));
    DoValue();
}

void TvykDeviceMettlerV1::DoValue() {
    TvykTraceScope scope(Trace(), QStringLiteral("TvykDeviceMettler1.DoValue"));
    emit OnValue(this, FDeviceValue.ValueInUnit(TWeightUnit::wu_kg));
}

void TvykDeviceMettlerV1::OnPortError(QSerialPort::SerialPortError error) {
    // Without this return, NoError would overwrite m_portError with a message that has no reason.
    if (error == QSerialPort::NoError) {
        return;
    }
    Trace().LogError(QStringLiteral("TvykDeviceMettlerV1: port %1: %2")
                         .arg(m_port.portName(), m_port.errorString()));
    // Recorded before LoseValue emits, so receivers of that signal can already ask for the cause.
    NotePortError(error);
    // The device is gone (e.g. unplugged): close it instead of reading from a
    // dead handle, report the loss at once, and let the polls open it again.
    if (error == QSerialPort::ResourceError && m_port.isOpen()) {
        m_port.close();
        FReceiveBuffer.clear();
        // The next poll tick tries to open the port; a simulation does not need it.
        m_reopen = !m_simulating;
        LoseValue();
    }
}

void TvykDeviceMettlerV1::NotePortError(QSerialPort::SerialPortError error) {
    // Named by the port it happened on: the port may be changed afterwards.
    m_portError = QStringLiteral("Fehler an %1: %2")
                      .arg(m_portSetting, GermanPortError(error, m_port.baudRate()));
}

// Zero grams rather than a plain Reset, which would leave the tare without a unit.
void TvykDeviceMettlerV1::ResetTaraValue() {
    FTaraValue.Build(TWeightUnit::wu_g, 0.0);
}
