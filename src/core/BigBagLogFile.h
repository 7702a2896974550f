#pragma once

#include "foundation/FunctionResult.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The daily log file of the BigBag station: "<folder>/yyyy-MM-dd.log", one line
// per entry, "hh:mm:ss <text>". Each entry is appended to the file of its own day,
// so a second run of the day and a run past midnight keep every line. Each line
// reaches the file whole or not at all (a full disk never leaves a torn line); a
// line that cannot be written stays pending and is written once, to its own day's
// file, with the next entry that succeeds. UTF-8, one "\n" per line.
class TBigBagLogFile {
public:
    using Clock = std::function<QDateTime()>;

    // folder: where the files go (made when missing); clock: local time, default
    // the system clock.
    explicit TBigBagLogFile(QString folder, Clock clock = {});

    // Adds the entry; fails (and traces why, in German) when it could not be
    // written yet.
    TvykFunctionResult Write(const QString& info);

    // Every line of this run, written or not.
    const QStringList& Lines() const { return m_lines; }
    int PendingCount() const { return static_cast<int>(m_pending.size()); }
    QString FileNameFor(const QDate& day) const;

private:
    struct Entry {
        QDate Day;
        QString Line;
    };

    TvykFunctionResult WritePending();

    QString m_folder;
    Clock m_clock;
    QStringList m_lines;
    std::vector<Entry> m_pending;
    bool m_failing = false;
};
