/*
 * Supplies commands with the configured server address and a newly made token, and loads their
 * answers into tables. The address is read once, at construction, so a later change in the ini
 * file has no effect on this object.
 */
#include "appserver/AppServerCore.h"

#include "appserver/AppServerAuth.h"
#include "appserver/TableLoad.h"
#include "foundation/ProgramPaths.h"
#include "foundation/ServerAddress.h"
#include "foundation/Trace.h"
#include "platform/inifile/MemIniFile.h"
#include "platform/memtable/MemTable.h"

#include <QPointer>

namespace {

// The user id of the label-template commands' token.
constexpr std::int32_t kTokenUserId = -1;

}  // namespace

TZqoAppServerCore::TZqoAppServerCore(IvykProtocol* AProtocol, TvykQdsAsyncCore* /*AAsyncCore*/,
                                     const QString& AIniFileName)
    : TvykComponentWithProtocol(nullptr, AProtocol),
      FAsyncCore(std::make_unique<TvykQdsAsyncCore>()),
      FIni(std::make_unique<MemIniFile>(AIniFileName.isEmpty() ? vykProgramPaths::ProgramIniPath()
                                                               : AIniFileName)) {
    FAppServerUrl = vykServerAddress::Read(*FIni);
    const QString token =
        TvykAppServerAuth::MakeVykUserToken(kTokenUserId, QString(), kTokenAppName).Token;
    // The token is checked straight after it is made, which tests signing and checking together
    // without a server.
    const TCheckTokenResult checked = TvykAppServerAuth::CheckToken(token);
    FTokenUserId = checked.Valid ? checked.UserId : -1;
}

// Defined here because the header only declares MemIniFile, and unique_ptr needs the complete type
// to delete it.
TZqoAppServerCore::~TZqoAppServerCore() = default;

TvykAppServerCmdParams TZqoAppServerCore::MakeDefaultCmdParams(const QString& ACmd) const {
    TvykAppServerCmdParams params;
    params.InitVykUserMode();
    params.Host = FAppServerUrl;
    params.Cmd = ACmd;
    params.CmdType = TvykASCmdType::ctXml;
    params.Authentication = TvykAuthentication::atAppServerToken;
    params.Token =
        TvykAppServerAuth::MakeVykUserToken(kTokenUserId, QString(), kTokenAppName).Token;
    return params;
}

void TZqoAppServerCore::CMDToDataSetAsync(const TvykAppServerCmdParams& ACmdParams,
                                          TvykMemTable* AmemTable,
                                          TvykCmdFinished AFinishedHandler) {
    // Both pointers turn null when their object is destroyed. If only this object is gone, the
    // failure goes unlogged but the table and handler are still served.
    QPointer<TvykMemTable> table(AmemTable);
    QPointer<TZqoAppServerCore> self(this);
    if (table) {
        table->DisableControls();
    }
    vykLoadTableAsync(
        ACmdParams, AmemTable,
        [table, self, handler = std::move(AFinishedHandler)](const TvykAppServerCmdResult& result) {
            if (!table) {
                return;
            }
            if (!result.FSuccess && self) {
                self->vykProtocol().LogFehler(result.FErrorText);
            }
            // Balances DisableControls above on success and failure alike, before the handler sees
            // the table.
            table->EnableControls();
            if (handler) {
                handler(result);
            }
        });
}
