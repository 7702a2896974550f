/*
 * Routes the entries of named channels through spdlog to one shared buffer sink and, once Setup
 * has succeeded with a folder, also to a rotating file. A registry built on first use owns sinks,
 * loggers and channels, and the static functions of TvykTrace look things up in it. A new logger
 * copies the current sink list, and a sink added later is handed to the existing loggers, so the
 * channels share the same targets. Shutdown detaches the files and clears the buffer, but the
 * channels remain usable.
 */
#include "foundation/Trace.h"

#include "foundation/SiProtocol.h"
#include "foundation/SystemErrorText.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>

namespace {

std::string Utf8(const QString& text) {
    return text.toStdString();
}

// Holds the sinks and channels; built on first use so that tracing works before
// Setup and in tests.
class TraceRegistry {
public:
    static TraceRegistry& Instance() {
        static TraceRegistry registry;
        return registry;
    }

    // Finds or creates the channel under the lock, so two threads asking for one name get the same
    // object. The colour counts only on creation; a later call with another colour gets the
    // channel as it is. The returned reference stays valid because the map holds pointers and no
    // entry is removed.
    const TvykTraceChannel& Channel(const QString& name, std::uint32_t colour) {
        std::lock_guard lock(m_mutex);
        auto it = m_channels.find(name);
        if (it == m_channels.end()) {
            auto logger =
                std::make_shared<spdlog::logger>(Utf8(name), m_sinks.begin(), m_sinks.end());
            // The spdlog default is info, which would drop the values logged at debug and the
            // Enter and Leave entries logged at trace.
            logger->set_level(spdlog::level::trace);
            // Each entry reaches the file at once: a run that is killed or loses
            // its power keeps its trace up to the last entry, with no cut line.
            logger->flush_on(spdlog::level::trace);
            it = m_channels.emplace(name, std::make_unique<TvykTraceChannel>(logger, colour)).first;
            // The move has to follow the creation of the channel, which still needs the pointer.
            m_loggers.push_back(std::move(logger));
        }
        return *it->second;
    }

    void AddSink(spdlog::sink_ptr sink) {
        std::lock_guard lock(m_mutex);
        // The list serves loggers created later, the loop those that already exist; leaving out
        // either would cut some channels off from the file.
        m_sinks.push_back(sink);
        for (auto& logger : m_loggers) {
            logger->sinks().push_back(sink);
        }
    }

    void RemoveFileSinks() {
        std::lock_guard lock(m_mutex);
        // Keeps only the first sink, which is the buffer the constructor put there. This holds as
        // long as the buffer stays at the front and file sinks are appended behind it.
        m_sinks.resize(1);
        for (auto& logger : m_loggers) {
            logger->flush();
            logger->sinks().resize(1);
        }
    }

    void Flush() {
        std::lock_guard lock(m_mutex);
        for (auto& logger : m_loggers) {
            logger->flush();
        }
    }

    TvykSiProtocol& Buffer() { return *m_buffer; }
    QString m_applicationName;

private:
    TraceRegistry() : m_buffer(std::make_shared<TvykSiProtocol>()) {
        m_buffer->set_pattern("%Y-%m-%d %H:%M:%S.%e [%n] %l: %v");
        m_sinks.push_back(m_buffer);
    }

    // Guards the sink, logger and channel containers. It is not recursive, so code that holds it
    // must not ask for a channel, not even to log an error.
    std::mutex m_mutex;
    std::shared_ptr<TvykSiProtocol> m_buffer;
    std::vector<spdlog::sink_ptr> m_sinks;
    std::vector<std::shared_ptr<spdlog::logger>> m_loggers;
    std::map<QString, std::unique_ptr<TvykTraceChannel>> m_channels;
};

// The trace may hold internal details of the plant: readable by its owner only.
// Opens (and creates) the file with that mode; -1 with errno set on failure.
int OpenPrivateFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return -1;
    }
    // The mode given to open counts only for a file it creates; this also narrows a file that
    // already existed.
    if (::fchmod(fd, 0600) != 0) {
        // close may overwrite errno, and the caller builds its message from it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Every file the trace opens, the first as well as each one that rotation
// starts afresh, is owner-only before anything is written to it.
void MakePrivate(const std::string& path) {
    const int fd = OpenPrivateFile(path);
    if (fd >= 0) {
        ::close(fd);
    }
}

// A run that was killed may have left a cut last line; the next run's first
// entry starts on a line of its own.
void EndCutLastLine(int fd) {
    struct stat info {};
    // Preset to a line end, so an empty file or a failed read adds nothing.
    char last = '\n';
    if (::fstat(fd, &info) == 0 && info.st_size > 0 &&
        ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n') {
        (void)!::write(fd, "\n", 1);
    }
}

}  // namespace

TvykTraceChannel::TvykTraceChannel(std::shared_ptr<spdlog::logger> logger, std::uint32_t colour)
    : m_logger(std::move(logger)), m_colour(colour) {}

QString TvykTraceChannel::Name() const {
    return QString::fromStdString(m_logger->name());
}

void TvykTraceChannel::LogMessage(const QString& text) const {
    // Passed as the message itself and not as a format string, so braces in the text are written
    // as they are.
    m_logger->info(Utf8(text));
}
void TvykTraceChannel::LogWarning(const QString& text) const {
    m_logger->warn(Utf8(text));
}
void TvykTraceChannel::LogError(const QString& text) const {
    m_logger->error(Utf8(text));
}

void TvykTraceChannel::LogException(const QString& title, const std::exception& error) const {
    m_logger->error("{}: {}", Utf8(title), error.what());
}

void TvykTraceChannel::LogValue(const QString& name, const QString& value) const {
    m_logger->debug("{} = \"{}\"", Utf8(name), Utf8(value));
}
// Without this overload a string literal would choose the bool version, since a pointer converts
// to bool by a standard conversion and to QString only by a user-defined one.
void TvykTraceChannel::LogValue(const QString& name, const char* value) const {
    LogValue(name, QString::fromUtf8(value));
}
void TvykTraceChannel::LogValue(const QString& name, bool value) const {
    m_logger->debug("{} = {}", Utf8(name), value ? "True" : "False");
}
void TvykTraceChannel::LogValue(const QString& name, std::int64_t value) const {
    m_logger->debug("{} = {}", Utf8(name), value);
}
// An int converts equally well to bool, std::int64_t and double; without this overload such a call
// would be ambiguous.
void TvykTraceChannel::LogValue(const QString& name, int value) const {
    LogValue(name, static_cast<std::int64_t>(value));
}
void TvykTraceChannel::LogValue(const QString& name, double value) const {
    m_logger->debug("{} = {}", Utf8(name), value);
}
void TvykTraceChannel::LogValue(const QString& name, const QDateTime& value) const {
    m_logger->debug("{} = {}", Utf8(name), Utf8(value.toString(Qt::ISODateWithMs)));
}
void TvykTraceChannel::LogText(const QString& title, const QString& text) const {
    m_logger->debug("{}\n{}", Utf8(title), Utf8(text));
}
void TvykTraceChannel::EnterMethod(const QString& title) const {
    m_logger->trace("Enter: {}", Utf8(title));
}
void TvykTraceChannel::LeaveMethod(const QString& title) const {
    m_logger->trace("Leave: {}", Utf8(title));
}

TvykTraceScope::TvykTraceScope(const TvykTraceChannel& channel, QString title)
    : m_channel(channel), m_title(std::move(title)) {
    m_channel.EnterMethod(m_title);
}

// Runs on every way out of the scope, early returns and exceptions included, so each Enter entry
// gets its Leave.
TvykTraceScope::~TvykTraceScope() {
    m_channel.LeaveMethod(m_title);
}

TvykFunctionResult TvykTrace::Setup(const TvykTraceSettings& settings) {
    auto& registry = TraceRegistry::Instance();
    registry.m_applicationName = settings.ApplicationName;
    // Bad options are traced but do not stop the setup.
    if (!settings.BufferOptions.isEmpty() &&
        !registry.Buffer().LoadOptions(settings.BufferOptions)) {
        Main().LogError(
            QStringLiteral("Invalid trace buffer options: %1").arg(settings.BufferOptions));
    }
    // The channels exist from the start, in this order.
    Main();
    DevExpress();
    AppServerUtils();
    // No folder means tracing to the buffer only, which counts as success.
    if (settings.TraceFolder.isEmpty()) {
        return TvykFunctionResult::Ok();
    }
    const QString path =
        QDir(settings.TraceFolder).filePath(settings.ApplicationName + QStringLiteral(".log"));
    const auto failed = [&path](const QString& AReason) {
        Main().LogError(QStringLiteral("Trace file cannot be created: %1: %2").arg(path, AReason));
        return TvykFunctionResult::Failed(AReason);
    };
    // The result is not needed: a folder that could not be made shows up as a failed open just
    // below.
    QDir().mkpath(settings.TraceFolder);
    // Opened here ahead of spdlog to get an errno for the reason and to mend the last line before
    // the sink writes its first entry.
    const int fd = OpenPrivateFile(Utf8(path));
    if (fd < 0) {
        return failed(vykSystemErrorText(errno));
    }
    EndCutLastLine(fd);
    ::close(fd);
    try {
        spdlog::file_event_handlers events;
        events.before_open = MakePrivate;
        // Both limits are raised to at least 1, as spdlog rejects a size of 0. The false keeps an
        // existing file and appends to it instead of rotating at the start.
        auto fileSink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            Utf8(path), std::max<std::size_t>(settings.MaxFileBytes, 1),
            std::max<std::size_t>(settings.MaxOldFiles, 1), false, events);
        fileSink->set_pattern("%Y-%m-%d %H:%M:%S.%e [%n] %l: %v");
        // Attached last, with its pattern already set, so the first entry in the file has the
        // right form.
        registry.AddSink(fileSink);
    } catch (const std::exception& error) {
        return failed(QString::fromLocal8Bit(error.what()));
    }
    return TvykFunctionResult::Ok();
}

void TvykTrace::Flush() {
    TraceRegistry::Instance().Flush();
}

void TvykTrace::Shutdown() {
    auto& registry = TraceRegistry::Instance();
    // Channel references held by callers stay valid; what they log from here on reaches the buffer
    // alone.
    registry.RemoveFileSinks();
    registry.Buffer().Clear();
}

QString TvykTrace::ApplicationName() {
    return TraceRegistry::Instance().m_applicationName;
}
TvykSiProtocol& TvykTrace::Buffer() {
    return TraceRegistry::Instance().Buffer();
}

const TvykTraceChannel& TvykTrace::Main() {
    return TraceRegistry::Instance().Channel(QStringLiteral("Main"), kDefaultColour);
}
const TvykTraceChannel& TvykTrace::AppServerUtils() {
    return TraceRegistry::Instance().Channel(QStringLiteral("AppServerUtils"), kLime);
}
const TvykTraceChannel& TvykTrace::DevExpress() {
    return TraceRegistry::Instance().Channel(QStringLiteral("DevExpress"), kLightYellow);
}
const TvykTraceChannel& TvykTrace::Channel(const QString& name) {
    return TraceRegistry::Instance().Channel(name, kDefaultColour);
}
const TvykTraceChannel& TvykTrace::AddChannel(const QString& name, std::uint32_t colour) {
    return TraceRegistry::Instance().Channel(name, colour);
}
