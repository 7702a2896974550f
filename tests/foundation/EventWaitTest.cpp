#include "foundation/EventWait.h"

#include <gtest/gtest.h>

#include <QTimer>

// The bounded wait ends as soon as the condition holds, with events delivered
// meanwhile, and gives up at its limit; a negative limit waits for the condition.
TEST(EventWait, EndsWhenDoneOrAtTheLimit) {
    bool done = false;
    QTimer::singleShot(0, [&done] { done = true; });
    EXPECT_TRUE(vykWaitPumping([&done] { return done; }, 60000, 5));

    EXPECT_FALSE(vykWaitPumping([] { return false; }, 20, 5));

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(1);
    EXPECT_TRUE(vykWaitPumping([&ticks] { return ticks >= 3; }, -1, 5));
}
