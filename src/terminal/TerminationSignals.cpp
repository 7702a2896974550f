#include "terminal/TerminationSignals.h"

#include <QSocketNotifier>
#include <QString>

#include <cerrno>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Read end [0] and write end [1] of the self-pipe; made once per process.
int g_pipe[2] = {-1, -1};

bool PipeReady() {
    static const bool ready = ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0;
    return ready;
}

void OnTerminationSignal(int ASignal) {
    // Only async-signal-safe work here: one byte into a non-blocking pipe.
    const int savedErrno = errno;
    const char code = static_cast<char>(ASignal);
    (void)!::write(g_pipe[1], &code, 1);
    errno = savedErrno;
}

// Reads every byte waiting in the pipe.
template <class TOnSignal>
void DrainPipe(TOnSignal AOnSignal) {
    char codes[16];
    for (ssize_t count = ::read(g_pipe[0], codes, sizeof(codes)); count > 0;
         count = ::read(g_pipe[0], codes, sizeof(codes))) {
        for (ssize_t i = 0; i < count; ++i) {
            AOnSignal(static_cast<unsigned char>(codes[i]));
        }
    }
}

}  // namespace

TTerminationSignals::TTerminationSignals(QObject* AParent) : QObject(AParent) {
    if (!PipeReady()) {
        return;
    }
    DrainPipe([](int) {});  // left over from an earlier object: not for this one
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TTerminationSignals::ReadPipe);
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], nullptr, &m_previous[i]);
        m_caught[i] = !StaysIgnored(kSignals[i], m_previous[i]);
        if (m_caught[i]) {
            sigaction(kSignals[i], &action, nullptr);
        }
    }
}

TTerminationSignals::~TTerminationSignals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (m_caught[i]) {
            sigaction(kSignals[i], &m_previous[i], nullptr);
        }
    }
}

bool TTerminationSignals::StaysIgnored(int ASignal, const struct sigaction& AInherited) {
    // A start under nohup or as a background job ignores SIGHUP or SIGINT on
    // purpose: the program must outlive its terminal. SIGTERM always ends it.
    return ASignal != SIGTERM && (AInherited.sa_flags & SA_SIGINFO) == 0 &&
           AInherited.sa_handler == SIG_IGN;
}

QString TTerminationSignals::SignalName(int ASignal) {
    switch (ASignal) {
        case SIGTERM:
            return QStringLiteral("SIGTERM");
        case SIGINT:
            return QStringLiteral("SIGINT");
        case SIGHUP:
            return QStringLiteral("SIGHUP");
        default:
            return QStringLiteral("Signal %1").arg(ASignal);
    }
}

void TTerminationSignals::ReadPipe() {
    DrainPipe([this](int ASignal) { emit Requested(ASignal); });
}
