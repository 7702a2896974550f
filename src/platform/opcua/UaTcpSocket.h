#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QString>

#include <cstdint>

// A blocking TCP connection whose every operation, name look-up included, ends
// by a deadline: a call never waits longer than the time-out its caller set. It
// runs on the OPC UA client's worker thread (TvykUaWorkerClient).
class TvykUaTcpSocket {
public:
    TvykUaTcpSocket() = default;
    ~TvykUaTcpSocket();
    TvykUaTcpSocket(const TvykUaTcpSocket&) = delete;
    TvykUaTcpSocket& operator=(const TvykUaTcpSocket&) = delete;

    // Resolves host (numeric address or name) and connects. On failure returns
    // false with the reason in *error.
    bool Connect(const QString& host, std::uint16_t port, QDeadlineTimer deadline, QString* error);
    bool SendAll(QByteArrayView data, QDeadlineTimer deadline, QString* error);
    // Reads exactly count bytes; false on time-out, error or end of stream.
    bool ReceiveExact(qsizetype count, QByteArray* out, QDeadlineTimer deadline, QString* error);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // True when the last failure was a time-out.
    bool TimedOut() const { return m_timedOut; }

private:
    bool WaitFor(short events, QDeadlineTimer deadline, QString* error);

    int m_fd = -1;
    bool m_timedOut = false;
};
