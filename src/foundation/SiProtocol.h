#pragma once

#include <spdlog/details/log_msg_buffer.h>
#include <spdlog/sinks/base_sink.h>

#include <QString>

#include <cstdint>
#include <deque>
#include <mutex>

// In-memory buffering protocol of the diagnostic trace: keeps the most recent
// entries up to a byte budget ("maxsize") and hands them to another sink on
// request. Each entry counts with its text size plus a fixed overhead; when the
// budget is exceeded the oldest entries go first, so an entry larger than the
// whole budget is dropped at once and later entries are queued as usual.
class TvykSiProtocol final : public spdlog::sinks::base_sink<std::mutex> {
public:
    static constexpr std::int64_t kDefaultMaxSize = 2048 * 1024;
    static constexpr std::int64_t kEntryOverhead = 24;

    TvykSiProtocol();

    static QString ProtocolName() { return QStringLiteral("vykSiProtocol"); }

    // Options in the trace library's "name=value, ..." form; "maxsize" is a size in
    // KB, or with the unit "KB", "MB" or "GB". Returns false for an unknown option
    // name or an unreadable size (the limit then stays as it was).
    bool LoadOptions(const QString& options);
    QString BuildOptions() const;
    static bool IsValidOption(const QString& name);

    std::int64_t MaxSize() const;
    void SetMaxSize(std::int64_t bytes);

    std::size_t Count() const;
    std::int64_t QueuedBytes() const;

    // Writes every queued entry to the target, oldest first, and empties the
    // queue. A target that throws keeps the entries not yet written. A null
    // target leaves the queue untouched.
    void Dispatch(spdlog::sinks::sink* target);

    // Drops every queued entry (the protocol's disconnect).
    void Clear();

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override {}

private:
    static std::int64_t CountedSize(const spdlog::details::log_msg& msg);
    void Trim();

    std::deque<spdlog::details::log_msg_buffer> m_queue;
    std::int64_t m_queuedBytes = 0;
    std::int64_t m_maxSize = kDefaultMaxSize;
};
