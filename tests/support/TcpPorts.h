#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// A port on this machine that takes TCP connections (the system's backlog does)
// and never answers on them.
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    // 0 when no port could be opened.
    std::uint16_t Port() const { return m_port; }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

// Forwards the TCP connections on a port of this machine to another port of it,
// on a thread of its own: the code under test blocks the test's thread while it
// waits for an answer. Close() shuts the port as a server that went down does
// (a new connection is refused) while the connections already made go on;
// Cut() ends those too; Open() takes the same port again.
class TcpRelay {
public:
    explicit TcpRelay(std::uint16_t targetPort);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    // 0 when no port could be opened.
    std::uint16_t Port() const { return m_port; }
    bool Close() { return Command('c'); }
    // Closes the port and ends every connection made through it.
    bool Cut() { return Command('k'); }
    bool Open() { return Command('o'); }

private:
    struct Link {
        int client = -1;
        int server = -1;
    };

    // Runs one command on the relay's thread and waits for its outcome.
    bool Command(char command);
    void Run();
    bool Listen();
    void Accept();
    // Passes what arrived on from to to; false when the link has ended.
    static bool Pass(int from, int to);

    std::uint16_t m_targetPort;
    std::uint16_t m_port = 0;
    int m_listenFd = -1;
    int m_wake[2] = {-1, -1};
    std::vector<Link> m_links;
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_answered = false;
    bool m_answer = false;
    std::thread m_thread;
};
