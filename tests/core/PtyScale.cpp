/*
 * Plays a scale on the master end of a pseudo-terminal. Incoming bytes collect in m_pending until
 * CR LF completes a command, which is recorded and, if it is "SI", answered with the reply that is
 * set. Reading is triggered by the socket notifier, so commands appear only while the event loop
 * runs.
 */
#include "core/PtyScale.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

TPtyScale::TPtyScale() {
    std::array<char, 256> name{};
    if (openpty(&m_master, &m_slave, name.data(), nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    m_slaveName = QString::fromLocal8Bit(name.data());
    // Raw on both ends: no echo, no CR/LF translation, bytes pass as written.
    termios settings{};
    for (int fd : {m_slave, m_master}) {
        tcgetattr(fd, &settings);
        cfmakeraw(&settings);
        tcsetattr(fd, TCSANOW, &settings);
    }
    // Without O_NONBLOCK the read loop in ReadCommands would hang once the line is drained.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_notifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TPtyScale::ReadCommands);
}

TPtyScale::~TPtyScale() {
    Unplug();
}

void TPtyScale::Unplug() {
    // The notifier must go before the descriptor it watches is closed. The -1 left below makes a
    // second call, as from the destructor, do nothing.
    m_notifier.reset();
    for (int* fd : {&m_slave, &m_master}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

void TPtyScale::Send(const QByteArray& bytes) {
    if (m_master < 0) {
        return;  // unplugged: nothing reaches the device
    }
    if (write(m_master, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size()) {
        ADD_FAILURE() << "write to the pseudo-terminal failed";
    }
}

int TPtyScale::PendingForDevice() const {
    int count = 0;
    if (m_slave < 0) {
        return 0;
    }
    ioctl(m_slave, FIONREAD, &count);
    return count;
}

void TPtyScale::ReadCommands() {
    std::array<char, 256> buffer{};
    ssize_t count = 0;
    while ((count = read(m_master, buffer.data(), buffer.size())) > 0) {
        m_pending.append(buffer.data(), count);
    }
    // An unfinished command waits for the next read: "SI\r\nZ" records "SI" and keeps "Z".
    for (qsizetype end = m_pending.indexOf("\r\n"); end >= 0; end = m_pending.indexOf("\r\n")) {
        const QByteArray command = m_pending.left(end);
        m_pending.remove(0, end + 2);
        m_commands.append(command);
        if (command == "SI" && !m_pollReply.isEmpty()) {
            Send(m_pollReply);
        }
    }
}
