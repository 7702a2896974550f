/*
 * Runs a nested event loop whose timer tests ADone and the deadline at each step; a condition
 * already true returns before any event is handled.
 */
#include "foundation/EventWait.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

bool vykWaitPumping(const std::function<bool()>& ADone, qint64 ALimitMs, int AStepMs) {
    if (ADone()) {
        return true;
    }
    const QDeadlineTimer deadline =
        ALimitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(ALimitMs);
    QEventLoop loop;
    QTimer step;
    step.setInterval(AStepMs);
    QObject::connect(&step, &QTimer::timeout, &loop, [&] {
        if (ADone() || deadline.hasExpired()) {
            loop.quit();
        }
    });
    step.start();
    loop.exec();
    // The loop also ends on timeout, so the condition is asked again.
    return ADone();
}
