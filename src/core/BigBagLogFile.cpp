#include "core/BigBagLogFile.h"

#include "foundation/SystemErrorText.h"
#include "foundation/Trace.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file opened for appending whole lines. Each line goes out with one write
// (repeated only for what the system did not take); a line the disk took only in
// part (a full disk, a size limit) is cut off again, so the file never holds a
// torn line and a line written later is never doubled.
class TAppendOnlyFile {
public:
    explicit TAppendOnlyFile(const QString& fileName)
        : m_fd(::open(QFile::encodeName(fileName).constData(),
                      O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {
        if (m_fd < 0) {
            m_error = errno;
        }
    }
    ~TAppendOnlyFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    TAppendOnlyFile(const TAppendOnlyFile&) = delete;
    TAppendOnlyFile& operator=(const TAppendOnlyFile&) = delete;

    // errno of the first failure; 0 while every line went out whole.
    int Error() const { return m_error; }

    // All of bytes, or (false) nothing.
    bool Append(const QByteArray& bytes) {
        struct stat before {};
        if (m_error != 0 || ::fstat(m_fd, &before) != 0) {
            m_error = m_error != 0 ? m_error : errno;
            return false;
        }
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.constData() + done,
                                      static_cast<std::size_t>(bytes.size() - done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                m_error = n < 0 ? errno : EIO;
                break;
            }
            done += n;
        }
        if (m_error == 0) {
            return true;
        }
        if (done > 0 && ::ftruncate(m_fd, before.st_size) != 0) {
            TvykTrace::Main().LogError(
                QStringLiteral("Die Logdatei behält eine abgeschnittene Zeile: %1")
                    .arg(vykSystemErrorText(errno)));
        }
        return false;
    }

private:
    int m_fd = -1;
    int m_error = 0;
};

}  // namespace

TBigBagLogFile::TBigBagLogFile(QString folder, Clock clock)
    : m_folder(std::move(folder)), m_clock(std::move(clock)) {
    if (!m_clock) {
        m_clock = [] { return QDateTime::currentDateTime(); };
    }
}

QString TBigBagLogFile::FileNameFor(const QDate& day) const {
    return QDir(m_folder).filePath(day.toString(QStringLiteral("yyyy-MM-dd")) +
                                   QStringLiteral(".log"));
}

TvykFunctionResult TBigBagLogFile::Write(const QString& info) {
    const QDateTime now = m_clock();
    const QString line = now.time().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' ') + info;
    m_lines.append(line);
    m_pending.push_back({now.date(), line});
    const TvykFunctionResult result = WritePending();
    // One trace entry when writing starts to fail and one when it works again,
    // not one for every line of the BigBag cycle.
    if (!result.Success && !m_failing) {
        TvykTrace::Main().LogError(result.Info);
    } else if (result.Success && m_failing) {
        TvykTrace::Main().LogMessage(
            QStringLiteral("Die Logdatei ist wieder beschreibbar: %1").arg(m_folder));
    }
    m_failing = !result.Success;
    return result;
}

TvykFunctionResult TBigBagLogFile::WritePending() {
    const auto failed = [](const QString& fileName, const QString& reason) {
        return TvykFunctionResult::Failed(
            QStringLiteral("Die Logdatei \"%1\" konnte nicht geschrieben werden: %2")
                .arg(fileName, reason));
    };
    if (!QDir().mkpath(m_folder)) {
        return failed(m_folder, QStringLiteral("Ordner kann nicht angelegt werden"));
    }
    std::size_t written = 0;
    TvykFunctionResult result = TvykFunctionResult::Ok();
    while (written < m_pending.size()) {
        const QDate day = m_pending[written].Day;
        TAppendOnlyFile file(FileNameFor(day));
        for (; written < m_pending.size() && m_pending[written].Day == day; ++written) {
            if (!file.Append(m_pending[written].Line.toUtf8() + '\n')) {
                break;
            }
        }
        if (file.Error() != 0) {
            result = failed(FileNameFor(day), vykSystemErrorText(file.Error()));
            break;
        }
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(written));
    return result;
}
