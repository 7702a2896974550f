#pragma once

#include <QObject>

#include <csignal>
#include <memory>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread while an
// object of this class exists, so that the program can end as the operator's
// "Beenden" does. The handler itself only writes the signal's number into a
// pipe (async-signal-safe); the main loop reads it from there. SIGINT and
// SIGHUP that were ignored when the object came about stay ignored. One object
// at a time; its end restores the handling that was there before.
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
    // Whether a signal whose handling was AInherited is left alone.
    static bool StaysIgnored(int ASignal, const struct sigaction& AInherited);

    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous[3] = {};
    bool m_caught[3] = {};
};
