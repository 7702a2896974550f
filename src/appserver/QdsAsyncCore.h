#pragma once

#include <QString>

#include <functional>

enum class TvykQdsAsyncWorkType { awtStart, awtEnd };

using TvykQdsAsyncWorkEvent =
    std::function<void(TvykQdsAsyncWorkType AAsyncWorkType, const QString& AInfo)>;

// The hub through which the program announces the start and the end of
// asynchronous work (e.g. a label-template load). Main thread only.
class TvykQdsAsyncCore {
public:
    TvykQdsAsyncCore() = default;
    TvykQdsAsyncCore(const TvykQdsAsyncCore&) = delete;
    TvykQdsAsyncCore& operator=(const TvykQdsAsyncCore&) = delete;

    const TvykQdsAsyncWorkEvent& OnAsyncWork() const { return FOnAsyncWork; }
    void SetOnAsyncWork(TvykQdsAsyncWorkEvent handler) { FOnAsyncWork = std::move(handler); }

    void NotifyAsyncWorkStart(const QString& AInfo);
    void NotifyAsyncWorkEnd();

private:
    TvykQdsAsyncWorkEvent FOnAsyncWork;
};
