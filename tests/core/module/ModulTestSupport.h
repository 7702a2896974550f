#pragma once

#include "support/ModulFixture.h"
#include "support/QtPrinters.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <cstdint>

// The non-empty lines of a UTF-8 text file; none when it cannot be read.
inline QStringList FileLines(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The module fixture with a clock the test sets.
class ModulTest : public vykModulFixture {
protected:
    void PrepareEnvironment(TKalvioModulEnvironment& environment) override {
        environment.Clock = [this] { return m_now; };
        environment.SteadyClockMs = [this] { return m_steadyMs; };
    }

    QString NotesFile() const { return m_dir.filePath(QStringLiteral("Infos.ini")); }
    QString LogFile(const QString& day) const {
        return m_dir.filePath(QStringLiteral("log/") + day + QStringLiteral(".log"));
    }

    QDateTime m_now{QDate(2026, 3, 14), QTime(9, 30, 5)};
    // The steady clock (ms) that times how long a save waits for its answer.
    std::int64_t m_steadyMs = 1000000;
};
