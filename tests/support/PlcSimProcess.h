#pragma once

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

// Runs the stand-in PLC (tools/plc-sim) for a test or a benchmark: starts it on
// a free (or a given) port, waits for its LISTENING line and talks to its
// control channel.
class PlcSimProcess {
public:
    explicit PlcSimProcess(QStringList extraArgs = {}) : m_extraArgs(std::move(extraArgs)) {}
    ~PlcSimProcess() { Stop(); }
    PlcSimProcess(const PlcSimProcess&) = delete;
    PlcSimProcess& operator=(const PlcSimProcess&) = delete;

    // port 0: the simulator picks a free one. Simulators started side by side
    // by parallel tests may race for a probed port or for their shared
    // certificate store on the first start; a simulator that ends before it
    // listens is therefore started again, a few times.
    bool Start(int port = 0) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (StartOnce(port)) {
                return true;
            }
        }
        return false;
    }

private:
    bool StartOnce(int port) {
        Stop();
        m_url.clear();
        QStringList args{QStringLiteral(VYK_SOURCE_DIR "/tools/plc-sim/plc-sim.js"),
                         QStringLiteral("--quiet")};
        if (port != 0) {
            args << QStringLiteral("--port") << QString::number(port);
        }
        args << m_extraArgs;
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("node"), args);
        if (!m_process.waitForStarted(10000)) {
            m_error = QStringLiteral("node did not start: ") + m_process.errorString();
            return false;
        }
        // The server's libraries may print warnings on stdout before it is ready.
        const QString line = ReadLineStartingWith(QStringLiteral("LISTENING "), 60000);
        if (line.isEmpty()) {
            m_error = QStringLiteral("plc-sim did not report LISTENING (run scripts/install-deps)");
            Stop();
            return false;
        }
        m_url = line.mid(10).trimmed();
        m_port = m_url.section(QLatin1Char(':'), -1).toInt();
        return true;
    }

public:
    void Stop() {
        if (m_process.state() != QProcess::NotRunning) {
            Resume();  // a stopped process would not take the kill at once
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    // Stalls the PLC: its process stops, so connections stay open and no
    // request is answered, until Resume.
    bool Pause() { return Signal(SIGSTOP); }
    bool Resume() { return Signal(SIGCONT); }

    // A TCP port of the loopback address that is free now (for a PLC that
    // starts later on a known address).
    static int FreePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
        }
        ::close(fd);
        return port;
    }

    const QString& Url() const { return m_url; }
    int Port() const { return m_port; }
    const QString& Error() const { return m_error; }

    // Sends one command of the control channel and returns its reply.
    QJsonObject Command(const QJsonObject& command) {
        m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        const QString reply = ReadLineStartingWith(QStringLiteral("{"), 10000);
        return QJsonDocument::fromJson(reply.toUtf8()).object();
    }

    QJsonObject Fault(const QString& name, bool on) {
        return Command({{"cmd", "fault"}, {"name", name}, {"on", on}});
    }
    QJsonObject Get(const QString& node) { return Command({{"cmd", "get"}, {"node", node}}); }
    QJsonObject Set(const QString& node, const QJsonValue& value) {
        return Command({{"cmd", "set"}, {"node", node}, {"value", value}});
    }
    QJsonObject MarkBad(const QString& node, bool on) {
        return Command({{"cmd", "bad"}, {"node", node}, {"on", on}});
    }

private:
    bool Signal(int signal) {
        const qint64 pid = m_process.processId();
        return pid > 0 && ::kill(static_cast<pid_t>(pid), signal) == 0;
    }

    QString ReadLineStartingWith(const QString& start, int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(start)) {
                    return line;
                }
            }
            if (m_process.state() == QProcess::NotRunning ||
                !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
                return QString();
            }
        }
    }

    QStringList m_extraArgs;
    QProcess m_process;
    QString m_url;
    QString m_error;
    int m_port = 0;
};
