#pragma once

#include "foundation/FunctionResult.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

namespace spdlog {
class logger;
}
class TvykSiProtocol;

// One named channel of the diagnostic trace. Copies share the same channel.
class TvykTraceChannel {
public:
    explicit TvykTraceChannel(std::shared_ptr<spdlog::logger> logger, std::uint32_t colour);

    QString Name() const;
    // Colour as stored for the live viewer ($00BBGGRR).
    std::uint32_t Colour() const { return m_colour; }

    void LogMessage(const QString& text) const;
    void LogWarning(const QString& text) const;
    void LogError(const QString& text) const;
    void LogException(const QString& title, const std::exception& error) const;
    void LogValue(const QString& name, const QString& value) const;
    void LogValue(const QString& name, const char* value) const;
    void LogValue(const QString& name, bool value) const;
    void LogValue(const QString& name, std::int64_t value) const;
    void LogValue(const QString& name, int value) const;
    void LogValue(const QString& name, double value) const;
    void LogValue(const QString& name, const QDateTime& value) const;
    // A multi-line block under a title, e.g. the content of a dataset.
    void LogText(const QString& title, const QString& text) const;

    void EnterMethod(const QString& title) const;
    void LeaveMethod(const QString& title) const;

private:
    std::shared_ptr<spdlog::logger> m_logger;
    std::uint32_t m_colour;
};

// Writes the enter entry now and the leave entry when the scope ends.
class TvykTraceScope {
public:
    TvykTraceScope(const TvykTraceChannel& channel, QString title);
    ~TvykTraceScope();
    TvykTraceScope(const TvykTraceScope&) = delete;
    TvykTraceScope& operator=(const TvykTraceScope&) = delete;

private:
    const TvykTraceChannel& m_channel;
    QString m_title;
};

// Where the trace goes. The buffering protocol always receives every entry; the
// file sink is the stand-in for the live viewer.
struct TvykTraceSettings {
    QString ApplicationName;  // the program file's name
    QString TraceFolder;      // empty: no trace file
    QString BufferOptions;    // options of the buffering protocol, e.g. "maxsize=2048"
    // The trace file is rotated at this size; the given number of older files is
    // kept beside it ("<name>.1.log", ...), so the trace never fills the disk.
    std::size_t MaxFileBytes = 10 * 1024 * 1024;
    std::size_t MaxOldFiles = 3;
};

// The process-wide trace object with its channels. Until Setup runs, the channels
// write to the buffering protocol only, so code and tests can trace freely.
class TvykTrace {
public:
    static constexpr std::uint32_t kDefaultColour = 0x00000000;
    static constexpr std::uint32_t kLightYellow = 0x0066EEFF;
    static constexpr std::uint32_t kLime = 0x0000FF00;

    // Called once from main(): names the trace and adds the trace file (owner
    // only, also after rotation). Fails with a German reason (and traces it)
    // when the trace file cannot be created; the trace then stays in memory,
    // which never stops the program.
    static TvykFunctionResult Setup(const TvykTraceSettings& settings);
    // Writes what the trace file has not received yet.
    static void Flush();
    // Closes the trace file and drops the buffered entries.
    static void Shutdown();

    static QString ApplicationName();
    static TvykSiProtocol& Buffer();

    static const TvykTraceChannel& Main();
    static const TvykTraceChannel& AppServerUtils();
    static const TvykTraceChannel& DevExpress();
    // The weighing core's channel; exists once AddChannel("Pesora", ...) ran.
    static const TvykTraceChannel& Channel(const QString& name);
    static const TvykTraceChannel& AddChannel(const QString& name, std::uint32_t colour);
};
