#include "platform/opcua/UaWorkerClient.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

namespace {

// Slack for the worker's hand-over beyond its own time-outs.
constexpr int kHandOverMs = 250;

// The answer when the worker did not hand one over within the bound.
TvykUaResult NoAnswer() {
    return TvykUaResult::Bad(UaStatus::BadTimeout,
                             QStringLiteral("No answer from the OPC UA worker"));
}

// The same for a service call, whose answer carries the service result.
template <typename Result>
Result NoServiceAnswer() {
    Result result;
    result.Service = NoAnswer();
    return result;
}

// The answer of one job, shared by the worker and the waiting caller.
template <typename Result>
struct Job {
    std::mutex mutex;
    bool done = false;
    Result result{};
    QEventLoop* waiting = nullptr;  // touched on the calling thread only
};

}  // namespace

TvykUaWorkerClient::TvykUaWorkerClient(TvykUaClientSettings settings, TvykUaTransportLimits limits)
    : m_settings(settings),
      m_client(std::make_unique<TvykUaClient>(std::move(settings), limits)),
      m_receiver(std::make_unique<QObject>()),
      m_worker([this] { RunWorker(); }) {}

TvykUaWorkerClient::~TvykUaWorkerClient() {
    Post([this] { m_client->Disconnect(); });
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

void TvykUaWorkerClient::Post(std::function<void()> job) {
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void TvykUaWorkerClient::RunWorker() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty()) {
                return;  // stopping, and every job is done
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
        m_connected = m_client->IsConnected();
    }
}

template <typename Result>
Result TvykUaWorkerClient::Call(std::function<Result(TvykUaClient&)> work, int boundMs,
                                Result givenUp) {
    auto job = std::make_shared<Job<Result>>();
    QObject* receiver = m_receiver.get();
    Post([this, job, receiver, work = std::move(work)] {
        Result result = work(*m_client);
        // Known before the caller has the answer: a caller that goes on at once
        // must not take a fresh connection for a lost one.
        m_connected = m_client->IsConnected();
        {
            const std::lock_guard lock(job->mutex);
            job->result = std::move(result);
            job->done = true;
        }
        // Hand the answer to the calling thread; a caller that gave up has
        // cleared its loop.
        QMetaObject::invokeMethod(
            receiver,
            [job] {
                if (job->waiting != nullptr) {
                    job->waiting->quit();
                }
            },
            Qt::QueuedConnection);
    });
    const auto isDone = [&job] {
        const std::lock_guard lock(job->mutex);
        return job->done;
    };
    if (!isDone()) {
        QEventLoop loop;
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        bound.start(boundMs);
        job->waiting = &loop;
        // The worker's answer or the bound ends the wait.
        while (!isDone() && bound.isActive()) {
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        job->waiting = nullptr;
    }
    const std::lock_guard lock(job->mutex);
    return job->done ? std::move(job->result) : givenUp;
}

TvykUaResult TvykUaWorkerClient::Connect() {
    m_wanted = true;
    return Call<TvykUaResult>([](TvykUaClient& client) { return client.Connect(); },
                              m_settings.ConnectTimeoutMs + kHandOverMs, NoAnswer());
}

void TvykUaWorkerClient::Disconnect() {
    m_wanted = false;
    m_connected = false;
    Post([this] { m_client->Disconnect(); });
}

// A service call may connect again first (bounded by the connect time-out).
int TvykUaWorkerClient::ServiceBoundMs() const {
    return m_settings.ConnectTimeoutMs + m_settings.ServiceTimeoutMs + kHandOverMs;
}

void TvykUaWorkerClient::ReconnectInBackground() {
    if (m_reconnecting.exchange(true)) {
        return;
    }
    Post([this] {
        m_client->ReconnectIfDue();
        m_reconnecting = false;
    });
}

template <typename Result>
Result TvykUaWorkerClient::Service(std::function<Result(TvykUaClient&)> work) {
    if (m_wanted && !m_connected) {
        ReconnectInBackground();
        Result result;
        result.Service =
            TvykUaResult::Bad(UaStatus::BadServerNotConnected,
                              QStringLiteral("Not connected to %1; connecting in the background")
                                  .arg(m_settings.EndpointUrl));
        return result;
    }
    return Call<Result>(std::move(work), ServiceBoundMs(), NoServiceAnswer<Result>());
}

TvykUaReadResult TvykUaWorkerClient::Read(const std::vector<TvykUaReadValueId>& nodes,
                                          TvykUaTimestampsToReturn timestamps) {
    return Service<TvykUaReadResult>(
        [nodes, timestamps](TvykUaClient& client) { return client.Read(nodes, timestamps); });
}

TvykUaWriteResult TvykUaWorkerClient::Write(const TvykUaNodeId& node, std::uint32_t attributeId,
                                            const TvykUaVariant& value) {
    return Service<TvykUaWriteResult>([node, attributeId, value](TvykUaClient& client) {
        return client.Write(node, attributeId, value);
    });
}
