/*
 * Passes start and end notices directly to the one registered handler; without one they are
 * dropped.
 */
#include "appserver/QdsAsyncCore.h"

void TvykQdsAsyncCore::NotifyAsyncWorkStart(const QString& AInfo) {
    if (FOnAsyncWork) {
        FOnAsyncWork(TvykQdsAsyncWorkType::awtStart, AInfo);
    }
}

void TvykQdsAsyncCore::NotifyAsyncWorkEnd() {
    if (FOnAsyncWork) {
        FOnAsyncWork(TvykQdsAsyncWorkType::awtEnd, QString());
    }
}
