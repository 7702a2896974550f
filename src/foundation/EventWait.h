#pragma once

#include <QtGlobal>

#include <functional>

// Pumps the application's events in steps of AStepMs until ADone holds or
// ALimitMs have passed; true when ADone holds. A negative limit waits for ADone
// alone (a message that the operator must confirm). Returns early when the
// application quits. The events pumped may re-enter the caller: code around a
// wait guards what a second entry would harm.
bool vykWaitPumping(const std::function<bool()>& ADone, qint64 ALimitMs, int AStepMs = 100);
