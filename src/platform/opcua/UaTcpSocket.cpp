/*
 * Gives callers blocking-style TCP calls that end by a deadline, on top of a non-blocking socket.
 * Connect resolves the host, tries its addresses in turn and keeps the descriptor in m_fd only on
 * success; SendAll and ReceiveExact then loop over partial transfers on it. When the kernel cannot
 * go on at once, they all fall back on WaitFor, which polls against the deadline and notes in
 * m_timedOut whether time ran out. A failed send or receive leaves the descriptor open until
 * Close, the next Connect or the destructor.
 */
#include "platform/opcua/UaTcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

QString ErrnoText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

struct AddrInfoDeleter {
    void operator()(addrinfo* info) const { freeaddrinfo(info); }
};

// One name look-up, shared by the thread that runs it and the caller that
// waits for it.
struct Resolution {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    // done and givenUp are never both true: whichever side sets its flag first under the mutex
    // decides who frees found.
    bool givenUp = false;
    int rc = 0;
    addrinfo* found = nullptr;
};

// getaddrinfo for a name cannot be interrupted and may take as long as the
// name servers do; it runs on a thread of its own and the caller waits no
// longer than the deadline (the thread then ends by itself and frees what it
// found). Numeric addresses are taken at once.
int ResolveBounded(const QByteArray& host, const QByteArray& service, addrinfo hints,
                   QDeadlineTimer deadline, addrinfo** found, bool* timedOut) {
    *timedOut = false;
    // AI_NUMERICHOST rules out a name server query, so this attempt needs no thread. A name fails
    // here and goes on to the look-up below.
    addrinfo numeric = hints;
    numeric.ai_flags |= AI_NUMERICHOST;
    if (::getaddrinfo(host.constData(), service.constData(), &numeric, found) == 0) {
        return 0;
    }
    auto lookUp = std::make_shared<Resolution>();
    // The thread may outlive this call, so it captures copies and a shared_ptr, no references.
    std::thread([lookUp, host, service, hints] {
        addrinfo* result = nullptr;
        const int rc = ::getaddrinfo(host.constData(), service.constData(), &hints, &result);
        const std::lock_guard lock(lookUp->mutex);
        if (lookUp->givenUp) {
            if (result != nullptr) {
                freeaddrinfo(result);
            }
            return;
        }
        lookUp->rc = rc;
        lookUp->found = result;
        lookUp->done = true;
        lookUp->finished.notify_one();
    }).detach();
    std::unique_lock lock(lookUp->mutex);
    // The predicate also catches a result stored before the wait begins, whose notification would
    // otherwise be missed.
    const auto isDone = [&lookUp] { return lookUp->done; };
    const qint64 remaining = deadline.remainingTime();
    // A negative remainder means a deadline that never expires.
    if (remaining < 0) {
        lookUp->finished.wait(lock, isDone);
    } else if (!lookUp->finished.wait_for(lock, std::chrono::milliseconds(remaining), isDone)) {
        // Set with the mutex held again after the wait, so the thread has either delivered already
        // or will see the flag and free its result.
        lookUp->givenUp = true;
        *timedOut = true;
        return EAI_AGAIN;
    }
    *found = lookUp->found;
    return lookUp->rc;
}

}  // namespace

TvykUaTcpSocket::~TvykUaTcpSocket() {
    Close();
}

void TvykUaTcpSocket::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        // Makes a second Close harmless: the number may by then belong to another descriptor.
        m_fd = -1;
    }
}

// Returns true for error and hang-up events too, since poll reports them unasked; the caller's
// next socket call then brings out the cause.
bool TvykUaTcpSocket::WaitFor(short events, QDeadlineTimer deadline, QString* error) {
    m_timedOut = false;
    for (;;) {
        const qint64 remaining = deadline.remainingTime();
        if (remaining == 0) {
            m_timedOut = true;
            *error = QStringLiteral("Time-out");
            return false;
        }
        pollfd pfd{m_fd, events, 0};
        // Long waits are cut into slices that fit an int: 150000 ms left polls for 60000, 60000
        // and 30000. A slice that ends without an event, or a signal, just goes round again with
        // the time recomputed.
        const int timeout =
            remaining < 0 ? -1 : static_cast<int>(std::min<qint64>(remaining, 60000));
        const int rc = ::poll(&pfd, 1, timeout);
        if (rc > 0) {
            return true;
        }
        if (rc < 0 && errno != EINTR) {
            *error = ErrnoText(errno);
            return false;
        }
    }
}

bool TvykUaTcpSocket::Connect(const QString& host, std::uint16_t port, QDeadlineTimer deadline,
                              QString* error) {
    Close();
    m_timedOut = false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    bool resolveTimedOut = false;
    const int rc = ResolveBounded(host.toUtf8(), QByteArray::number(port), hints, deadline, &found,
                                  &resolveTimedOut);
    if (resolveTimedOut) {
        m_timedOut = true;
        *error = QStringLiteral("Host %1 not resolved in time").arg(host);
        return false;
    }
    if (rc != 0) {
        *error = QStringLiteral("Host %1 not found: %2")
                     .arg(host, QString::fromLocal8Bit(gai_strerror(rc)));
        return false;
    }
    const std::unique_ptr<addrinfo, AddrInfoDeleter> addresses(found);
    *error = QStringLiteral("No address for %1").arg(host);
    // One deadline covers all addresses, and *error ends up with the reason of the last one tried.
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        m_fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                        address->ai_protocol);
        if (m_fd < 0) {
            *error = ErrnoText(errno);
            continue;
        }
        // Without this, small requests could be held back to be merged with later data.
        const int noDelay = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
        if (::connect(m_fd, address->ai_addr, address->ai_addrlen) == 0) {
            return true;
        }
        if (errno == EINPROGRESS && WaitFor(POLLOUT, deadline, error)) {
            // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
            int soError = 0;
            socklen_t length = sizeof(soError);
            ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &soError, &length);
            if (soError == 0) {
                return true;
            }
            *error = ErrnoText(soError);
        } else if (errno != EINPROGRESS) {
            *error = ErrnoText(errno);
        }
        Close();
        // With the deadline used up, the remaining addresses could not be waited for either.
        if (m_timedOut) {
            return false;
        }
    }
    return false;
}

bool TvykUaTcpSocket::SendAll(QByteArrayView data, QDeadlineTimer deadline, QString* error) {
    qsizetype sent = 0;
    while (sent < data.size()) {
        if (m_fd < 0) {
            *error = QStringLiteral("Not connected");
            return false;
        }
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return instead of a
        // SIGPIPE that would end the process.
        const ssize_t rc = ::send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (rc > 0) {
            // The kernel may take only part: of 1000 bytes it accepts 600, and the next round
            // sends 400 from offset 600.
            sent += rc;
            continue;
        }
        if (rc < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!WaitFor(POLLOUT, deadline, error)) {
                return false;
            }
            continue;
        }
        *error = rc < 0 ? ErrnoText(errno) : QStringLiteral("Connection closed");
        return false;
    }
    return true;
}

bool TvykUaTcpSocket::ReceiveExact(qsizetype count, QByteArray* out, QDeadlineTimer deadline,
                                   QString* error) {
    // Sized up front so recv can write in place. After a failure *out still has count bytes, of
    // which only the first received ones came from the peer.
    out->resize(count);
    qsizetype received = 0;
    while (received < count) {
        if (m_fd < 0) {
            *error = QStringLiteral("Not connected");
            return false;
        }
        const ssize_t rc = ::recv(m_fd, out->data() + received, count - received, 0);
        if (rc > 0) {
            received += rc;
            continue;
        }
        if (rc == 0) {
            *error = QStringLiteral("Connection closed by the server");
            return false;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            if (!WaitFor(POLLIN, deadline, error)) {
                return false;
            }
            continue;
        }
        *error = ErrnoText(errno);
        return false;
    }
    return true;
}
