/*
 * Keeps a bounded list of log entries in memory and passes new ones to the registered handlers
 * and, once a file name is set, to a log file. The info, warning and error methods all end in
 * AddEntry, which fixes the order of storing, notifying and writing. The flags for logged kinds
 * live apart from the list, so they outlast entries that are dropped for space. LogStart clears
 * both and notes the time from which LogEnde measures, so it has to come first.
 */
#include "foundation/Protocol.h"

#include "foundation/Exceptions.h"
#include "foundation/Trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kStampFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");
const QString kLineBreak = QStringLiteral("\r\n");

QString KindName(TvykProtocolType kind) {
    const std::string_view name = vykEnumText(vykProtocolTypeNames, kind);
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// The export line; unlike the file line the colon follows the kind.
QString ExportLine(const TvykProtocolInfo& entry) {
    return entry.ProtStamp.toString(kStampFormat) + u' ' + KindName(entry.ProtType) +
           QStringLiteral(": ") + entry.ProtShortMsg + u' ' + entry.ProtLongMsg;
}

// Replaces "%s" and "%d" in order by the arguments; "%%" gives "%". Other
// sequences and placeholders without an argument stay as they are.
QString FormatText(const QString& format, const QVariantList& args) {
    // Reads the format once from left to right and skips the second character of each sequence it
    // replaces. So "%%s" gives "%s" without using an argument, and a "%s" inside an inserted
    // argument is not expanded.
    QString result;
    result.reserve(format.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        const QChar type = i + 1 < format.size() ? format[i + 1] : QChar();
        if (c == u'%' && type == u'%') {
            result += u'%';
            ++i;
        } else if (c == u'%' && (type == u's' || type == u'd') && next < args.size()) {
            result += args[next++].toString();
            ++i;
        } else {
            result += c;
        }
    }
    return result;
}

}  // namespace

QString TvykProtocolInfo::FullLogText() const {
    return ProtStamp.toString(kStampFormat) + QStringLiteral(": ") + KindName(ProtType) + u' ' +
           ProtShortMsg + u' ' + ProtLongMsg;
}

TvykProtocolBase::TvykProtocolBase(QObject* owner) : TvykComponent(owner) {}

TvykProtocolBase::~TvykProtocolBase() = default;

// Stamps, run times and dated file names all take their time from here, so a clock set through
// SetClock governs them together. Without one the system time applies.
QDateTime TvykProtocolBase::Now() const {
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void TvykProtocolBase::SetClock(TvykProtocolClock clock) {
    m_clock = std::move(clock);
}

void TvykProtocolBase::SetMaxEntries(std::size_t maxEntries) {
    // At least one entry must be allowed: with a limit of 0, AddEntry would call pop_front on an
    // empty list.
    m_maxEntries = std::max<std::size_t>(maxEntries, 1);
    while (m_data.size() > m_maxEntries) {
        m_data.pop_front();
    }
}

// Answers from flags, not from the list, so a kind still counts after its entry was dropped.
// LogStart and ClearLog reset the flags.
bool TvykProtocolBase::WasLogTypeLogged(TvykProtocolType kind) const {
    switch (kind) {
        case TvykProtocolType::ptInfo:
            return m_wasLoggedInfo;
        case TvykProtocolType::ptWarnung:
            return m_wasLoggedWarnung;
        case TvykProtocolType::ptFehler:
            return m_wasLoggedFehler;
    }
    return false;
}

// An error entry marks the entry before it and itself as failed; the order of
// the events is part of the contract that relaying windows rely on.
void TvykProtocolBase::AddEntry(TvykProtocolType kind, const QString& shortMsg,
                                const QString& longMsg) {
    // This must run before the new entry is stored, while the last entry is still the previous
    // one.
    if (kind == TvykProtocolType::ptFehler) {
        SetLastState(TvykProtocolState::psFailed);
    }
    if (m_data.size() >= m_maxEntries) {
        m_data.pop_front();
    }
    m_data.push_back(TvykProtocolInfo{Now(), kind, shortMsg, longMsg, TvykProtocolState::psNone});
    // A copy, because a handler called below may log again or clear the list, which could remove
    // the stored entry before it is written to the file.
    const TvykProtocolInfo entry = m_data.back();

    if (m_onMsg) {
        m_onMsg(kind, shortMsg, longMsg);
    }
    if (m_onMsgHandler) {
        m_onMsgHandler(kind, shortMsg, longMsg);
    }
    // The flag for the kind is set in here, after the two general handlers. During the first error
    // of a run, HasFehler is therefore still false inside those handlers.
    FireKindEvent(kind, shortMsg, longMsg);
    if (m_writeToFile) {
        WriteToFile(entry);
    }
}

void TvykProtocolBase::FireKindEvent(TvykProtocolType kind, const QString& shortMsg,
                                     const QString& longMsg) {
    switch (kind) {
        case TvykProtocolType::ptInfo:
            m_wasLoggedInfo = true;
            if (m_onInfo) {
                m_onInfo(shortMsg, longMsg);
            }
            break;
        case TvykProtocolType::ptWarnung:
            m_wasLoggedWarnung = true;
            if (m_onWarnung) {
                m_onWarnung(shortMsg, longMsg);
            }
            break;
        case TvykProtocolType::ptFehler:
            m_wasLoggedFehler = true;
            if (m_onFehler) {
                m_onFehler(shortMsg, longMsg);
            }
            // Runs after the error handler, so a state that the handler gave this entry is
            // replaced by psFailed.
            SetLastState(TvykProtocolState::psFailed);
            break;
    }
}

// Builds the path anew from the current time on each call, so with lfntDate the entries after
// midnight go to the next day's file. "log/run.txt" becomes "log/run_", the eight date digits and
// ".txt". The result is empty while file logging is off.
QString TvykProtocolBase::CurrentLogFilePath() const {
    if (!m_writeToFile) {
        return {};
    }
    if (m_logFileNameType == TvykLogFileNameType::lfntNone) {
        return m_logFileName;
    }
    const QFileInfo file(m_logFileName);
    const QString stampFormat = m_logFileNameType == TvykLogFileNameType::lfntDate
                                    ? QStringLiteral("yyyyMMdd")
                                    : QStringLiteral("yyyyMMdd_hhmmss");
    const QString suffix = file.suffix().isEmpty() ? QString() : u'.' + file.suffix();
    return QDir(file.path())
        .filePath(file.completeBaseName() + u'_' + Now().toString(stampFormat) + suffix);
}

// A log file that cannot be written never stops the caller: the entry stays in
// memory and the failure goes to the trace.
void TvykProtocolBase::WriteToFile(const TvykProtocolInfo& entry) const {
    try {
        const QString path = CurrentLogFilePath();
        // The file is opened for each entry and closed when this object goes out of scope, so no
        // handle stays open between entries.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            // Thrown only to reach the handler below, which open and write failures share.
            throw EvykFehler(file.errorString() + QStringLiteral(": ") + path);
        }
        const QByteArray line = (entry.FullLogText() + kLineBreak).toUtf8();
        if (file.write(line) != line.size()) {
            throw EvykFehler(file.errorString() + QStringLiteral(": ") + path);
        }
    } catch (const std::exception& error) {
        TvykTrace::Main().LogException(QStringLiteral("Protocol WriteToFile"), error);
    }
}

QString TvykProtocolBase::GetLogDataAsString() const {
    return GetLogData4IndexAsString(-1, -1);
}

// Both ends are inclusive, and a negative index means the first or last entry. With three entries,
// 1 and 9 give the entries 1 and 2. An empty list, or a start beyond the last entry, gives an
// empty text because the loop does not run.
QString TvykProtocolBase::GetLogData4IndexAsString(int startIndex, int endIndex) const {
    const int last = GetLogDataEndIndex();
    // Indices outside the entries are clamped to them.
    const int first = startIndex < 0 ? 0 : startIndex;
    const int end = endIndex < 0 || endIndex > last ? last : endIndex;
    QStringList lines;
    for (int i = first; i <= end; ++i) {
        lines.append(ExportLine(m_data[static_cast<std::size_t>(i)]));
    }
    return lines.join(kLineBreak);
}

int TvykProtocolBase::GetLogDataEndIndex() const {
    // The cast comes before the subtraction so that an empty list gives -1 instead of wrapping
    // around as an unsigned value.
    return static_cast<int>(m_data.size()) - 1;
}

QString TvykProtocolBase::GetLogDataLast() const {
    return m_data.empty() ? QString() : GetLogData4IndexAsString(GetLogDataEndIndex(), -1);
}

// Reports whether an error was logged since the last reset. MarkFailed changes only an entry's
// state and has no effect here.
bool TvykProtocolBase::HasFehler() const {
    return WasLogTypeLogged(TvykProtocolType::ptFehler);
}

void TvykProtocolBase::LogInfo(const QString& shortMsg, const QString& longMsg) {
    AddEntry(TvykProtocolType::ptInfo, shortMsg, longMsg);
}

// Only the short text is a format; longMsg is passed on unchanged, so a "%" in it needs no
// doubling. The same holds for the warning and error variants.
void TvykProtocolBase::LogInfoFormat(const QString& shortFormat, const QVariantList& args,
                                     const QString& longMsg) {
    LogInfo(FormatText(shortFormat, args), longMsg);
}

void TvykProtocolBase::LogWarnung(const QString& shortMsg, const QString& longMsg) {
    AddEntry(TvykProtocolType::ptWarnung, shortMsg, longMsg);
}

void TvykProtocolBase::LogWarnungFormat(const QString& shortFormat, const QVariantList& args,
                                        const QString& longMsg) {
    LogWarnung(FormatText(shortFormat, args), longMsg);
}

void TvykProtocolBase::LogFehler(const QString& shortMsg, const QString& longMsg) {
    AddEntry(TvykProtocolType::ptFehler, shortMsg, longMsg);
}

void TvykProtocolBase::LogFehlerFormat(const QString& shortFormat, const QVariantList& args,
                                       const QString& longMsg) {
    LogFehler(FormatText(shortFormat, args), longMsg);
}

// Starts a new run: earlier entries and flags go first, so later queries cover this run alone. The
// start line is itself an info entry, which means ptInfo counts as logged from here on.
void TvykProtocolBase::LogStart(const QString& shortMsg, const QString& longMsg) {
    m_data.clear();
    ResetWasLogged();
    m_start = Now();
    LogInfo(QStringLiteral("Start ") + shortMsg + u' ' + m_start.toString(kStampFormat), longMsg);
}

void TvykProtocolBase::LogEnde(const QString& shortMsg, const QString& longMsg) {
    m_ende = Now();
    // The difference is measured from m_start in whole seconds. ClearLog leaves m_start alone, so
    // clearing the list during a run does not disturb it.
    LogInfo(QStringLiteral("Ende ") + shortMsg + u' ' + m_ende.toString(kStampFormat) +
                QStringLiteral(" Differenz: ") + DurationText(m_start, m_ende),
            longMsg);
}

// A unit appears once it or a larger one is above zero, and seconds are always shown. 3605 seconds
// give "1 Stunden, 0 Minuten, 5 Sekunden", and 59 give "59 Sekunden".
QString TvykProtocolBase::DurationText(const QDateTime& start, const QDateTime& end) {
    // Without a start (or with a clock that went back) the run has no length.
    const qint64 elapsed = start.isValid() && end.isValid() ? start.secsTo(end) : 0;
    const qint64 total = std::max<qint64>(elapsed, 0);
    const qint64 days = total / 86400;
    const qint64 hours = total % 86400 / 3600;
    const qint64 minutes = total % 3600 / 60;
    const qint64 seconds = total % 60;
    QString text;
    if (days > 0) {
        text += QStringLiteral("%1 Tage, ").arg(days);
    }
    if (days + hours > 0) {
        text += QStringLiteral("%1 Stunden, ").arg(hours);
    }
    if (days + hours + minutes > 0) {
        text += QStringLiteral("%1 Minuten, ").arg(minutes);
    }
    return text + QStringLiteral("%1 Sekunden").arg(seconds);
}

// Progress goes straight to the handler and is not stored as an entry, so it neither uses up the
// entry limit nor reaches the log file.
void TvykProtocolBase::LogProgress1(int position, int maximum, const QString& message) {
    Q_UNUSED(message);
    if (m_onProgress1) {
        m_onProgress1(position, maximum);
    }
}

void TvykProtocolBase::LogProgress2(int position, int maximum, const QString& message) {
    Q_UNUSED(message);
    if (m_onProgress2) {
        m_onProgress2(position, maximum);
    }
}

// The three Mark methods act on the newest entry, whatever its kind, and do nothing while the list
// is empty.
void TvykProtocolBase::MarkSuccess() {
    SetLastState(TvykProtocolState::psSuccess);
}

void TvykProtocolBase::MarkFailed() {
    SetLastState(TvykProtocolState::psFailed);
}

void TvykProtocolBase::MarkProgress() {
    SetLastState(TvykProtocolState::psProgress);
}

void TvykProtocolBase::DBLog(bool enable, int logKeyArt) {
    m_dbLog = enable;
    m_dbLogKeyArt = logKeyArt;
}

void TvykProtocolBase::SetLogFileName(const QString& fileName) {
    // Checked before anything changes, so after the exception the previous file setting still
    // applies.
    if (!fileName.contains(u'/')) {
        throw EvykFehler(QStringLiteral("Protokolldatei ohne Ordner: \"%1\"").arg(fileName));
    }
    const QString folder = QFileInfo(fileName).path();
    QDir().mkpath(folder);
    // Whether the folder exists now decides, not the result of mkpath. If it is missing, the name
    // is emptied and file logging is switched off without an error to the caller.
    m_logFileName = QFileInfo(folder).isDir() ? fileName : QString();
    m_writeToFile = !m_logFileName.isEmpty();
}

void TvykProtocolBase::ClearLog() {
    m_data.clear();
    ResetWasLogged();
}

void TvykProtocolBase::SetLastState(TvykProtocolState state) {
    if (m_data.empty()) {
        return;
    }
    // The state is stored before the handler runs, so a handler that reads the list sees the new
    // value. The handler is also called when the state was already the same.
    m_data.back().ProtState = state;
    if (m_onState) {
        m_onState(state);
    }
}

void TvykProtocolBase::ResetWasLogged() {
    m_wasLoggedInfo = false;
    m_wasLoggedWarnung = false;
    m_wasLoggedFehler = false;
}

// Uses the given protocol, or creates one of its own when the pointer is null; only the created
// one is held by m_own. Members are initialized in the order of their declaration, so m_own must
// be declared before m_protocol, which reads it.
TvykProtocolHolder::TvykProtocolHolder(IvykProtocol* protocol)
    : m_own(protocol == nullptr ? std::make_unique<TvykProtocolBase>() : nullptr),
      m_protocol(protocol == nullptr ? m_own.get() : protocol) {}
