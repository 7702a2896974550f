/*
 * Buffers trace entries in a queue limited by bytes and replays them into another sink on request.
 * Entries arrive through sink_it_, which the spdlog base class calls with mutex_ held; the public
 * methods take that lock themselves. m_queuedBytes must equal the sum of CountedSize over the
 * queue, so each change to one updates the other under the same lock.
 */
#include "foundation/SiProtocol.h"

#include <QRegularExpression>
#include <QStringList>

#include <limits>

namespace {

// Reads "2048", "2048KB", "1 MB", "1GB" into bytes; a plain number means KB.
bool ParseSize(const QString& text, std::int64_t& bytes) {
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d+)\\s*(KB|MB|GB)?\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(text);
    if (!match.hasMatch()) {
        return false;
    }
    bool ok = false;
    const std::int64_t value = match.captured(1).toLongLong(&ok);
    if (!ok) {
        return false;
    }
    const QString unit = match.captured(2).toUpper();
    const std::int64_t factor = unit == QLatin1String("GB")   ? 1024LL * 1024 * 1024
                                : unit == QLatin1String("MB") ? 1024LL * 1024
                                                              : 1024LL;
    // Dividing the limit avoids the overflow that multiplying first could cause.
    if (value > std::numeric_limits<std::int64_t>::max() / factor) {
        return false;
    }
    bytes = value * factor;
    return true;
}

}  // namespace

TvykSiProtocol::TvykSiProtocol() = default;

bool TvykSiProtocol::IsValidOption(const QString& name) {
    return name.trimmed().compare(QLatin1String("maxsize"), Qt::CaseInsensitive) == 0;
}

bool TvykSiProtocol::LoadOptions(const QString& options) {
    // Parsing starts from the default, so options without "maxsize" reset the limit; if it is
    // repeated, the last one wins.
    std::int64_t maxSize = kDefaultMaxSize;
    for (const QString& option : options.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype equals = option.indexOf(QLatin1Char('='));
        const QString name = option.left(equals).trimmed();
        if (name.isEmpty()) {
            continue;
        }
        // Without "=", left(-1) returns the whole option as name, so a bare "maxsize" passes the
        // name check and is rejected by equals < 0.
        if (!IsValidOption(name) || equals < 0 || !ParseSize(option.mid(equals + 1), maxSize)) {
            return false;
        }
    }
    SetMaxSize(maxSize);
    return true;
}

QString TvykSiProtocol::BuildOptions() const {
    // Whole KB only: a limit of 1536 bytes is written as "maxsize=1".
    return QStringLiteral("maxsize=%1").arg(MaxSize() / 1024);
}

std::int64_t TvykSiProtocol::MaxSize() const {
    std::lock_guard lock(const_cast<std::mutex&>(mutex_));
    return m_maxSize;
}

void TvykSiProtocol::SetMaxSize(std::int64_t bytes) {
    std::lock_guard lock(mutex_);
    m_maxSize = bytes;
    Trim();
}

std::size_t TvykSiProtocol::Count() const {
    std::lock_guard lock(const_cast<std::mutex&>(mutex_));
    return m_queue.size();
}

std::int64_t TvykSiProtocol::QueuedBytes() const {
    std::lock_guard lock(const_cast<std::mutex&>(mutex_));
    return m_queuedBytes;
}

void TvykSiProtocol::Dispatch(spdlog::sinks::sink* target) {
    if (target == nullptr) {
        return;
    }
    // The lock is held while the target writes, and std::mutex is not recursive, so the target
    // must not log back into this sink.
    std::lock_guard lock(mutex_);
    try {
        while (!m_queue.empty()) {
            target->log(m_queue.front());
            // The entry is removed only after log returned, so one that throws stays at the front
            // for the next Dispatch.
            m_queuedBytes -= CountedSize(m_queue.front());
            m_queue.pop_front();
        }
        target->flush();
    } catch (...) {
        // The target failed: what was not written stays queued.
    }
}

void TvykSiProtocol::Clear() {
    std::lock_guard lock(mutex_);
    m_queue.clear();
    m_queuedBytes = 0;
}

void TvykSiProtocol::sink_it_(const spdlog::details::log_msg& msg) {
    if (CountedSize(msg) > m_maxSize) {
        return;  // it alone would push out everything the buffer holds
    }
    // The buffer type copies the texts, which the incoming message only refers to.
    m_queue.emplace_back(msg);
    m_queuedBytes += CountedSize(msg);
    Trim();
}

std::int64_t TvykSiProtocol::CountedSize(const spdlog::details::log_msg& msg) {
    return static_cast<std::int64_t>(msg.payload.size() + msg.logger_name.size()) + kEntryOverhead;
}

void TvykSiProtocol::Trim() {
    // The caller must hold mutex_. The empty check ends the loop even for a negative limit.
    while (!m_queue.empty() && m_queuedBytes > m_maxSize) {
        m_queuedBytes -= CountedSize(m_queue.front());
        m_queue.pop_front();
    }
}
