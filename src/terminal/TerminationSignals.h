#pragma once

#include <QObject>

#include <csignal>
#include <memory>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread while an
// object of this class exists, so that the program can end as the operator's
// "Beenden" does. The handler itself only writes the signal's number into a
// pipe (async-signal-safe); the main loop reads it from there. One object at a
// time; its end restores the handling that was there before.
class TTerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TTerminationSignals(QObject* AParent = nullptr);
    ~TTerminationSignals() override;
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    // The name of a termination signal, for the trace ("SIGTERM", ...).
    static QString SignalName(int ASignal);

signals:
    // A termination signal arrived (once per signal).
    void Requested(int ASignal);

private:
    void ReadPipe();

    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous[3] = {};
};
