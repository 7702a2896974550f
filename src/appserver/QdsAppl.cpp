/*
 * Builds the protocol, the registry store and the server core, and hands protocol entries on to
 * one optional handler.
 */
#include "appserver/QdsAppl.h"

#include "foundation/ProgramPaths.h"
#include "foundation/Registry.h"

TvykQdsAppl::TvykQdsAppl(TvykQdsAsyncCore* AAsyncCore, const QString& AIniFileName)
    : FAsyncCore(AAsyncCore),
      FProtocol(std::make_unique<TvykProtocolBase>()),
      FRegisty(TvykRegistry::CreateWithApp(kRegistryAppName)),
      FRootPath(vykProgramPaths::ProgramFolder() + QLatin1Char('/')) {
    FProtocol->SetOnMsg([this](TvykProtocolType kind, const QString& shortMsg,
                               const QString& longMsg) { DoProtocolMsg(kind, shortMsg, longMsg); });
    // The core gets a plain pointer to the protocol, so FProtocol must be made before it.
    FAppServerCore = std::make_unique<TZqoAppServerCore>(FProtocol.get(), FAsyncCore, AIniFileName);
}

TvykQdsAppl::~TvykQdsAppl() {
    // Core first: it writes to the protocol.
    FAppServerCore.reset();
    FRegisty.reset();
    FProtocol.reset();
}

void TvykQdsAppl::DoProtocolMsg(TvykProtocolType AType, const QString& AShort,
                                const QString& ALong) {
    // Entries written during construction are dropped here, because SetOnProtocolMsg can only be
    // called afterwards.
    if (FOnProtocolMsg) {
        FOnProtocolMsg(AType, AShort, ALong);
    }
}
