#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

// Pumps events until the condition holds or the time is up; true when it holds.
inline bool vykWaitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}
