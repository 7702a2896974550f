/*
 * Gives tests two kinds of loopback TCP port: one that listens but never accepts, and a relay that
 * copies bytes between its clients and a target port. The relay's thread sleeps in poll on a wake
 * pipe, the listening socket and both ends of each link. A caller's command travels through the
 * pipe as one byte, and the caller blocks until the thread has answered. While that thread runs,
 * it alone touches the links and the listening socket, so the lock covers just the answer.
 */
#include "support/TcpPorts.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

// A socket listening on port (0: any free one) of 127.0.0.1; -1 on failure.
int ListenOn(std::uint16_t port, std::uint16_t& bound) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    // Lets Open take the old port again while connections once accepted on it still exist or
    // linger in TIME_WAIT; bind could otherwise refuse the address.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    bound = ntohs(address.sin_port);
    return fd;
}

int ConnectTo(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Nothing accepts here: the kernel completes the handshakes from the backlog. On failure ListenOn
// leaves m_port untouched, so it stays 0.
SilentPort::SilentPort() {
    m_fd = ListenOn(0, m_port);
}

SilentPort::~SilentPort() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

TcpRelay::TcpRelay(std::uint16_t targetPort) : m_targetPort(targetPort) {
    // If either step fails, no thread starts, and Command then returns false instead of waiting
    // for an answer.
    if (::pipe2(m_wake, O_CLOEXEC) != 0 || !Listen()) {
        return;
    }
    m_thread = std::thread([this] { Run(); });
}

TcpRelay::~TcpRelay() {
    if (m_thread.joinable()) {
        // The thread answers 'q' before it returns, so the join is still needed before the
        // descriptors are closed below.
        Command('q');
        m_thread.join();
    }
    for (const Link& link : m_links) {
        ::close(link.client);
        ::close(link.server);
    }
    for (int fd : {m_listenFd, m_wake[0], m_wake[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool TcpRelay::Listen() {
    std::uint16_t bound = 0;
    m_listenFd = ListenOn(m_port, bound);
    // A failed attempt keeps the old number, so a later Open tries the same port again.
    m_port = m_listenFd >= 0 ? bound : m_port;
    return m_listenFd >= 0;
}

bool TcpRelay::Command(char command) {
    if (!m_thread.joinable()) {
        return false;
    }
    // Held from the reset until the wait releases it. The thread needs this lock to answer, so an
    // answer cannot slip in between and be lost.
    std::unique_lock lock(m_lock);
    m_answered = false;
    if (::write(m_wake[1], &command, 1) != 1) {
        return false;
    }
    m_done.wait(lock, [this] { return m_answered; });
    return m_answer;
}

void TcpRelay::Run() {
    for (;;) {
        // Rebuilt each round in a fixed order: link i sits at 2 + 2i and 3 + 2i. A closed listener
        // is -1, which poll ignores.
        std::vector<pollfd> watched{{m_wake[0], POLLIN, 0}, {m_listenFd, POLLIN, 0}};
        for (const Link& link : m_links) {
            watched.push_back({link.client, POLLIN, 0});
            watched.push_back({link.server, POLLIN, 0});
        }
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            continue;
        }
        for (std::size_t i = 0; i < m_links.size(); ++i) {
            Link& link = m_links[i];
            const bool ended = ((watched[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
                                !Pass(link.client, link.server)) ||
                               ((watched[3 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
                                !Pass(link.server, link.client));
            if (ended) {
                ::close(link.client);
                ::close(link.server);
                // Marked now and erased after the loop, because erasing here would shift later
                // links away from their entries in watched.
                link = Link{};
            }
        }
        m_links.erase(std::remove_if(m_links.begin(), m_links.end(),
                                     [](const Link& link) { return link.client < 0; }),
                      m_links.end());
        // Accepting waits until the links are served, since a new link has no entry in watched
        // yet.
        if (m_listenFd >= 0 && (watched[1].revents & POLLIN) != 0) {
            Accept();
        }
        if ((watched[0].revents & POLLIN) != 0) {
            char command = 0;
            if (::read(m_wake[0], &command, 1) != 1) {
                continue;
            }
            bool answer = true;
            if ((command == 'c' || command == 'k') && m_listenFd >= 0) {
                ::close(m_listenFd);
                m_listenFd = -1;
            }
            if (command == 'k') {
                for (const Link& link : m_links) {
                    ::close(link.client);
                    ::close(link.server);
                }
                m_links.clear();
            } else if (command == 'o' && m_listenFd < 0) {
                answer = Listen();
            }
            {
                std::lock_guard lock(m_lock);
                m_answered = true;
                m_answer = answer;
            }
            m_done.notify_all();
            if (command == 'q') {
                return;
            }
        }
    }
}

void TcpRelay::Accept() {
    const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
        return;
    }
    // When the target refuses, the client sees an accepted connection that closes at once.
    const int server = ConnectTo(m_targetPort);
    if (server < 0) {
        ::close(client);
        return;
    }
    m_links.push_back({client, server});
}

bool TcpRelay::Pass(int from, int to) {
    char buffer[16384];
    const ssize_t count = ::read(from, buffer, sizeof(buffer));
    if (count <= 0) {
        return false;
    }
    // send may take less than offered: if 10000 of 16384 bytes go out, the next step sends the
    // remaining 6384.
    for (ssize_t written = 0; written < count;) {
        // No SIGPIPE from a peer that has gone: the link just ends.
        const ssize_t step =
            ::send(to, buffer + written, static_cast<size_t>(count - written), MSG_NOSIGNAL);
        if (step <= 0) {
            return false;
        }
        written += step;
    }
    return true;
}
