#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <algorithm>

// Pumps the main thread's events for durationMs and returns the longest gap
// between two ticks of a timer of tickMs, in ms: how long the main thread was
// held at most.
inline qint64 vykLongestMainThreadGap(int durationMs, int tickMs) {
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(tickMs);
    QObject::connect(&probe, &QTimer::timeout,
                     [&] { longest = std::max(longest, sinceTick.restart()); });
    QEventLoop loop;
    QTimer::singleShot(durationMs, &loop, &QEventLoop::quit);
    sinceTick.start();
    probe.start();
    loop.exec();
    return std::max(longest, sinceTick.elapsed());
}

// The number of seconds after the option name on the command line, in ms;
// fallbackMs without it.
inline int vykSecondsOptionMs(const QString& name, int fallbackMs) {
    const QStringList args = QCoreApplication::arguments();
    const int at = args.indexOf(name);
    return at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() * 1000 : fallbackMs;
}
