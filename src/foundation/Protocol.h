#pragma once

#include "foundation/BaseComponents.h"
#include "foundation/Types.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>

// How the log file name is stamped: unchanged, with the date or with date and time.
enum class TvykLogFileNameType { lfntNone, lfntDate, lfntDateTime };

// One entry of the event protocol.
struct TvykProtocolInfo {
    QDateTime ProtStamp;  // local time
    TvykProtocolType ProtType = TvykProtocolType::ptInfo;
    QString ProtShortMsg;
    QString ProtLongMsg;
    TvykProtocolState ProtState = TvykProtocolState::psNone;

    // The entry as one log-file line: "dd.MM.yyyy hh:mm:ss: <kind> <short> <long>".
    QString FullLogText() const;
};

using TvykProtocolEventMsg =
    std::function<void(TvykProtocolType kind, const QString& shortMsg, const QString& longMsg)>;
using TvykProtocolEvent = std::function<void(const QString& shortMsg, const QString& longMsg)>;
using TvykProtocolEventProgress = std::function<void(int position, int maximum)>;
using TvykProtocolEnentState = std::function<void(TvykProtocolState state)>;
// Source of the entries' time stamps; tests put in a fixed clock.
using TvykProtocolClock = std::function<QDateTime()>;

// The in-memory event protocol as components see it. It is not reference-counted:
// whoever creates the protocol frees it, so it cannot be deleted through this
// interface.
class IvykProtocol {
public:
    virtual bool WasLogTypeLogged(TvykProtocolType kind) const = 0;
    virtual void AddEntry(TvykProtocolType kind, const QString& shortMsg,
                          const QString& longMsg) = 0;
    virtual void ShowRunningLogFile() = 0;
    virtual void ShowLogFile() = 0;
    virtual void ProtocolHook() = 0;
    virtual QString GetLogDataAsString() const = 0;
    // Entries startIndex..endIndex as lines; -1 stands for the first resp. last entry.
    virtual QString GetLogData4IndexAsString(int startIndex, int endIndex) const = 0;
    virtual int GetLogDataEndIndex() const = 0;
    virtual QString GetLogDataLast() const = 0;
    virtual bool HasFehler() const = 0;
    virtual void LogInfo(const QString& shortMsg, const QString& longMsg = {}) = 0;
    // The format operations replace "%s" and "%d" in order by the arguments
    // ("%%" gives "%").
    virtual void LogInfoFormat(const QString& shortFormat, const QVariantList& args,
                               const QString& longMsg = {}) = 0;
    virtual void LogWarnung(const QString& shortMsg, const QString& longMsg = {}) = 0;
    virtual void LogWarnungFormat(const QString& shortFormat, const QVariantList& args,
                                  const QString& longMsg = {}) = 0;
    virtual void LogFehler(const QString& shortMsg, const QString& longMsg = {}) = 0;
    virtual void LogFehlerFormat(const QString& shortFormat, const QVariantList& args,
                                 const QString& longMsg = {}) = 0;
    virtual void LogStart(const QString& shortMsg, const QString& longMsg = {}) = 0;
    virtual void LogEnde(const QString& shortMsg, const QString& longMsg = {}) = 0;
    virtual void LogProgress1(int position, int maximum, const QString& message = {}) = 0;
    virtual void LogProgress2(int position, int maximum, const QString& message = {}) = 0;
    virtual void MarkSuccess() = 0;
    virtual void MarkFailed() = 0;
    virtual void MarkProgress() = 0;
    virtual void DBLog(bool enable, int logKeyArt) = 0;
    virtual QString GetLogFileName() const = 0;
    virtual void SetLogFileName(const QString& fileName) = 0;
    virtual bool GetAsync() const = 0;
    virtual void SetAsync(bool async) = 0;
    virtual bool IsEmbedded() const = 0;

protected:
    IvykProtocol() = default;
    IvykProtocol(const IvykProtocol&) = default;
    IvykProtocol& operator=(const IvykProtocol&) = default;
    virtual ~IvykProtocol() = default;
};

// The event protocol: entries in the order they were added, events fired for
// every entry and, once a log file name is set, one file line per entry. It keeps
// at most MaxEntries() entries; the oldest go first, so a terminal that runs for
// weeks does not grow without limit.
class TvykProtocolBase : public TvykComponent, public IvykProtocol {
public:
    static constexpr std::size_t kDefaultMaxEntries = 10000;

    explicit TvykProtocolBase(QObject* owner = nullptr);
    ~TvykProtocolBase() override;

    // IvykProtocol
    bool WasLogTypeLogged(TvykProtocolType kind) const override;
    void AddEntry(TvykProtocolType kind, const QString& shortMsg, const QString& longMsg) override;
    void ShowRunningLogFile() override {}
    void ShowLogFile() override {}
    void ProtocolHook() override {}
    QString GetLogDataAsString() const override;
    QString GetLogData4IndexAsString(int startIndex, int endIndex) const override;
    int GetLogDataEndIndex() const override;
    QString GetLogDataLast() const override;
    bool HasFehler() const override;
    void LogInfo(const QString& shortMsg, const QString& longMsg = {}) override;
    void LogInfoFormat(const QString& shortFormat, const QVariantList& args,
                       const QString& longMsg = {}) override;
    void LogWarnung(const QString& shortMsg, const QString& longMsg = {}) override;
    void LogWarnungFormat(const QString& shortFormat, const QVariantList& args,
                          const QString& longMsg = {}) override;
    void LogFehler(const QString& shortMsg, const QString& longMsg = {}) override;
    void LogFehlerFormat(const QString& shortFormat, const QVariantList& args,
                         const QString& longMsg = {}) override;
    void LogStart(const QString& shortMsg, const QString& longMsg = {}) override;
    void LogEnde(const QString& shortMsg, const QString& longMsg = {}) override;
    void LogProgress1(int position, int maximum, const QString& message = {}) override;
    void LogProgress2(int position, int maximum, const QString& message = {}) override;
    void MarkSuccess() override;
    void MarkFailed() override;
    void MarkProgress() override;
    void DBLog(bool enable, int logKeyArt) override;
    QString GetLogFileName() const override { return m_logFileName; }
    // Creates the name's folder; file writing is on when the folder exists. A name
    // without a folder part throws EvykFehler and leaves the setting as it was.
    void SetLogFileName(const QString& fileName) override;
    bool GetAsync() const override { return m_async; }
    // Only stored; the protocol always works synchronously.
    void SetAsync(bool async) override { m_async = async; }
    bool IsEmbedded() const override { return false; }

    // Removes all entries and resets the was-logged flags.
    virtual void ClearLog();
    // Sets the state of the last entry and fires OnState; nothing without entries.
    virtual void SetLastState(TvykProtocolState state);
    void ResetWasLogged();

    const std::deque<TvykProtocolInfo>& Data() const { return m_data; }
    std::size_t MaxEntries() const { return m_maxEntries; }
    void SetMaxEntries(std::size_t maxEntries);
    void SetClock(TvykProtocolClock clock);

    TvykLogFileNameType LogFileNameType() const { return m_logFileNameType; }
    void SetLogFileNameType(TvykLogFileNameType type) { m_logFileNameType = type; }
    // The file an entry written now goes to (the name stamped as LogFileNameType
    // says); empty while file writing is off.
    QString CurrentLogFilePath() const;

    void SetOnMsg(TvykProtocolEventMsg handler) { m_onMsg = std::move(handler); }
    void SetOnMsgHandler(TvykProtocolEventMsg handler) { m_onMsgHandler = std::move(handler); }
    void SetOnInfo(TvykProtocolEvent handler) { m_onInfo = std::move(handler); }
    void SetOnWarnung(TvykProtocolEvent handler) { m_onWarnung = std::move(handler); }
    void SetOnFehler(TvykProtocolEvent handler) { m_onFehler = std::move(handler); }
    void SetOnProgress1(TvykProtocolEventProgress handler) { m_onProgress1 = std::move(handler); }
    void SetOnProgress2(TvykProtocolEventProgress handler) { m_onProgress2 = std::move(handler); }
    void SetOnState(TvykProtocolEnentState handler) { m_onState = std::move(handler); }

    // "1 Tage, 2 Stunden, 3 Minuten, 4 Sekunden": leading zero parts left out,
    // seconds always given; each part truncated.
    static QString DurationText(const QDateTime& start, const QDateTime& end);

private:
    QDateTime Now() const;
    void FireKindEvent(TvykProtocolType kind, const QString& shortMsg, const QString& longMsg);
    void WriteToFile(const TvykProtocolInfo& entry) const;

    bool m_async = false;
    QDateTime m_start;
    QDateTime m_ende;
    QString m_logFileName;
    TvykLogFileNameType m_logFileNameType = TvykLogFileNameType::lfntNone;
    bool m_dbLog = false;
    int m_dbLogKeyArt = 0;
    std::deque<TvykProtocolInfo> m_data;
    std::size_t m_maxEntries = kDefaultMaxEntries;
    TvykProtocolClock m_clock;
    TvykProtocolEventMsg m_onMsg;
    TvykProtocolEventMsg m_onMsgHandler;
    TvykProtocolEventProgress m_onProgress1;
    TvykProtocolEventProgress m_onProgress2;
    TvykProtocolEnentState m_onState;
    TvykProtocolEvent m_onInfo;
    TvykProtocolEvent m_onWarnung;
    TvykProtocolEvent m_onFehler;
    bool m_wasLoggedInfo = false;
    bool m_wasLoggedWarnung = false;
    bool m_wasLoggedFehler = false;
    bool m_writeToFile = false;
};

// Keeps the protocol a carrier was given, or makes and owns one when it was
// given none.
class TvykProtocolHolder {
public:
    explicit TvykProtocolHolder(IvykProtocol* protocol);
    IvykProtocol& Protocol() const { return *m_protocol; }
    bool IsOwn() const { return m_own != nullptr; }

private:
    std::unique_ptr<TvykProtocolBase> m_own;
    IvykProtocol* m_protocol;
};

// Component base that carries an event protocol: the given one (never freed by
// this object) or one of its own (freed with it).
class TvykComponentWithProtocol : public TvykComponent {
public:
    explicit TvykComponentWithProtocol(QObject* owner = nullptr, IvykProtocol* protocol = nullptr)
        : TvykComponent(owner), m_protocol(protocol) {}

    IvykProtocol& vykProtocol() const { return m_protocol.Protocol(); }
    bool HasOwnProtocol() const { return m_protocol.IsOwn(); }

private:
    TvykProtocolHolder m_protocol;
};
