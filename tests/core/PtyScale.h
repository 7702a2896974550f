#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <memory>

// The scale's side of a serial line: a pseudo-terminal pair in raw mode whose
// slave end the device opens by name. Records every command line the device
// sends and, when a reply is set, answers each "SI" with it.
class TPtyScale : public QObject {
    Q_OBJECT

public:
    TPtyScale();
    ~TPtyScale() override;
    TPtyScale(const TPtyScale&) = delete;
    TPtyScale& operator=(const TPtyScale&) = delete;

    QString PortName() const { return m_slaveName; }
    // Writes bytes to the device as the scale would.
    void Send(const QByteArray& bytes);
    // Bytes written to the device that it has not read yet.
    int PendingForDevice() const;
    // Reply to every poll; empty: the scale stays silent.
    void SetPollReply(const QByteArray& reply) { m_pollReply = reply; }
    // Pulls the plug: the scale's end closes, the device's end of the line dies.
    void Unplug();
    // The command lines received so far, without CR LF.
    const QList<QByteArray>& Commands() const { return m_commands; }

private:
    void ReadCommands();

    int m_master = -1;
    int m_slave = -1;
    QString m_slaveName;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_pending;
    QByteArray m_pollReply;
    QList<QByteArray> m_commands;
};
