#pragma once

#include "appserver/AppServerCore.h"
#include "appserver/QdsAsyncCore.h"
#include "foundation/Protocol.h"

#include <QString>

#include <memory>

class TvykRegistry;

// The application object: the program folder, an event protocol, a registry
// store for "vykKalvio" and the application-server core of the label-template
// commands. Made once at start-up, before the log-in.
class TvykQdsAppl {
public:
    static inline const QString kRegistryAppName = QStringLiteral("vykKalvio");

    // AAsyncCore is the process-wide hub; it is kept, not owned. AIniFileName:
    // the configuration the core reads (empty: the ini file beside the program).
    explicit TvykQdsAppl(TvykQdsAsyncCore* AAsyncCore, const QString& AIniFileName = QString());
    virtual ~TvykQdsAppl();
    TvykQdsAppl(const TvykQdsAppl&) = delete;
    TvykQdsAppl& operator=(const TvykQdsAppl&) = delete;

    TvykQdsAsyncCore* AsyncCore() const { return FAsyncCore; }
    TvykProtocolBase& Protocol() const { return *FProtocol; }
    TvykRegistry& Registry() const { return *FRegisty; }
    // Folder of the program file, ending with "/".
    const QString& RootPath() const { return FRootPath; }
    TZqoAppServerCore& AppServerCore() const { return *FAppServerCore; }

    // Receives every entry of the protocol.
    const TvykProtocolEventMsg& OnProtocolMsg() const { return FOnProtocolMsg; }
    void SetOnProtocolMsg(TvykProtocolEventMsg handler) { FOnProtocolMsg = std::move(handler); }

private:
    void DoProtocolMsg(TvykProtocolType AType, const QString& AShort, const QString& ALong);

    TvykQdsAsyncCore* FAsyncCore;
    std::unique_ptr<TvykProtocolBase> FProtocol;
    std::unique_ptr<TvykRegistry> FRegisty;
    QString FRootPath;
    std::unique_ptr<TZqoAppServerCore> FAppServerCore;
    TvykProtocolEventMsg FOnProtocolMsg;
};
