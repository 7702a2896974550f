#pragma once

#include "platform/opcua/UaClient.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The opc.tcp client with its blocking socket work on a worker thread of its
// own. A call hands its job to the worker and waits for the answer in a local
// event loop, so the calling (main) thread keeps running its timers, posted
// work and painting while the PLC is slow, stalled or unreachable. Operator
// input waits until the answer is in: no operator action starts in the middle
// of a call. The worker's own time-outs bound every job; the wait on the
// calling thread is bounded as well, in case the worker is still busy with an
// earlier job that was given up. While the connection is lost, a Read or Write
// does not wait for a new one: it fails at once and leaves the worker to
// connect again in the background, so a PLC that cannot be reached never holds
// the calling thread (nor the operator's input) for a connection attempt.
class TvykUaWorkerClient final : public IvykUaClient {
public:
    explicit TvykUaWorkerClient(TvykUaClientSettings settings, TvykUaTransportLimits limits = {});
    // Closes the session and waits for the worker, whose work is bounded by the
    // time-outs of the settings.
    ~TvykUaWorkerClient() override;
    TvykUaWorkerClient(const TvykUaWorkerClient&) = delete;
    TvykUaWorkerClient& operator=(const TvykUaWorkerClient&) = delete;

    TvykUaResult Connect() override;
    // Hands the closing to the worker and returns at once.
    void Disconnect() override;
    bool IsConnected() const override { return m_connected.load(); }

    TvykUaReadResult Read(const std::vector<TvykUaReadValueId>& nodes,
                          TvykUaTimestampsToReturn timestamps) override;
    TvykUaWriteResult Write(const TvykUaNodeId& node, std::uint32_t attributeId,
                            const TvykUaVariant& value) override;

private:
    template <typename Result>
    Result Call(std::function<Result(TvykUaClient&)> work, int boundMs, Result givenUp);
    template <typename Result>
    Result Service(std::function<Result(TvykUaClient&)> work);
    void ReconnectInBackground();
    int ServiceBoundMs() const;
    void Post(std::function<void()> job);
    void RunWorker();

    const TvykUaClientSettings m_settings;
    // Touched by the worker thread only.
    std::unique_ptr<TvykUaClient> m_client;
    // Lives on the calling thread; the worker's answers are posted to it.
    std::unique_ptr<QObject> m_receiver;
    std::atomic<bool> m_connected{false};
    // Connected-on (between Connect and Disconnect); calling thread only.
    bool m_wanted = false;
    // A background connection attempt is queued or running.
    std::atomic<bool> m_reconnecting{false};

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_worker;
};
