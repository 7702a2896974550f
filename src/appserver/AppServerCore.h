#pragma once

#include "appserver/AppServerFunctions.h"
#include "appserver/QdsAsyncCore.h"
#include "foundation/Protocol.h"

#include <QString>

#include <cstdint>
#include <memory>

class MemIniFile;
class TvykMemTable;

// The application-server context of the label-template commands: the server
// address of the program's configuration and default command parameters with a
// token for user -1 of application "ZERIRA".
class TZqoAppServerCore : public TvykComponentWithProtocol {
public:
    static inline const QString kTokenAppName = QStringLiteral("ZERIRA");

    // Reads the server address from the ini file (empty: the one beside the
    // program). AAsyncCore is accepted for the callers' sake and not used.
    TZqoAppServerCore(IvykProtocol* AProtocol, TvykQdsAsyncCore* AAsyncCore,
                      const QString& AIniFileName = QString());
    ~TZqoAppServerCore() override;

    // The configuration's server address (the same key and default the terminal
    // configuration reads, so every command goes to one server).
    const QString& AppServerUrl() const { return FAppServerUrl; }
    // User id read back from the start-up token; -1 unless it checks as valid.
    std::int32_t TokenUserId() const { return FTokenUserId; }
    TvykQdsAsyncCore& AsyncCore() const { return *FAsyncCore; }

    // XML command to the server address with a token made now: a token lives
    // 30 minutes, the program runs for days.
    TvykAppServerCmdParams MakeDefaultCmdParams(const QString& ACmd) const;

    // Runs the command into the table: on success the table holds the answer's
    // rows (fields matched by name); on failure it keeps its rows and the failure
    // goes to the protocol. The handler runs once on the main thread; neither it
    // nor the table is touched when the table was freed in the meantime.
    void CMDToDataSetAsync(const TvykAppServerCmdParams& ACmdParams, TvykMemTable* AmemTable,
                           TvykCmdFinished AFinishedHandler);

private:
    QString FAppServerUrl;
    std::int32_t FTokenUserId = -1;
    std::unique_ptr<TvykQdsAsyncCore> FAsyncCore;
    std::unique_ptr<MemIniFile> FIni;
};
