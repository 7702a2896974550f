#include "core/BigBagLogFile.h"

#include "foundation/Trace.h"

#include <QDir>
#include <QFile>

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
        QFile file(FileNameFor(day));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            result = failed(file.fileName(), file.errorString());
            break;
        }
        QByteArray bytes;
        std::size_t end = written;
        for (; end < m_pending.size() && m_pending[end].Day == day; ++end) {
            bytes += m_pending[end].Line.toUtf8() + '\n';
        }
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            result = failed(file.fileName(), file.errorString());
            break;
        }
        written = end;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(written));
    return result;
}
