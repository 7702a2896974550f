/*
 * Builds the report-file and readiness commands and turns their results into a plain success flag
 * with a text. Each public pair of a blocking and an asynchronous method ends in one shared method
 * with a flag, so both forms send the same command. The blocking forms pass a handler that stores
 * the result in a local variable, which works because the handler has run before the shared method
 * returns. Connection data and token come from the global defaults or their handler, which must be
 * set up before the first command.
 */
#include "appserver/AppServerCmdsReport.h"

#include "appserver/ReportItemColumns.h"
#include "appserver/TableLoad.h"
#include "foundation/StringFunctions.h"
#include "platform/memtable/MemTable.h"

// Init runs while the global is created, so a copy taken before anyone sets other defaults holds
// initialised values.
TvykAppServerCmdParams gAppServerCmdsDefaultParams = [] {
    TvykAppServerCmdParams params;
    params.Init();
    return params;
}();
TvykDefaultCmdParamsHandler gAppServerCmdsDefaultParamsHandler;

// Info is filled on success too, so callers have to judge by Success and not by an empty text.
TvykFunctionResult vykCmdResultToFunctionResult(const TvykAppServerCmdResult& AResult) {
    TvykFunctionResult result;
    result.Success = AResult.FSuccess;
    result.Info = AResult.ErrorCodeText();
    return result;
}

namespace {

// Calling an empty std::function throws, so callers that want no notice may pass none.
void Finish(const TvykFunctionResultHandler& handler, const TvykFunctionResult& result) {
    if (handler) {
        handler(result);
    }
}

// Runs a command whose answer is only success or failure, synchronously or with
// the handler called on the main thread.
void RunCmd(const TvykAppServerCmdParams& params, bool async, TvykFunctionResultHandler handler) {
    // The blocking branch calls the handler before it returns. The wrappers that capture a local
    // variable by reference depend on this, so that branch must not be made to defer the call.
    if (async) {
        TvykAppServerFunctions::vykAppServerCmdAsync(
            params,
            [handler = std::move(handler)](const TvykAppServerCmdResult& result) {
                Finish(handler, vykCmdResultToFunctionResult(result));
            },
            true);
        return;
    }
    Finish(handler, vykCmdResultToFunctionResult(TvykAppServerFunctions::vykAppServerCMD(params)));
}

}  // namespace

// The handler wins over the global when both are set. Host, token and the other settings are taken
// over, but the parameters are cleared so that none left in the defaults slip into this command.
TvykAppServerCmdParams TvykAppServerCmdsReportFunktions::DefaultParams(const QString& ACmd) {
    TvykAppServerCmdParams params = gAppServerCmdsDefaultParamsHandler
                                        ? gAppServerCmdsDefaultParamsHandler()
                                        : gAppServerCmdsDefaultParams;
    params.Cmd = ACmd;
    params.ParamList.Clear();
    return params;
}

// All values travel as text. A filter fresh from Init gives "#" for Gruppe, ClassKey and Name,
// then "0" and "False".
TvykCmdParamList TvykAppServerCmdsReportFunktions::ListParams(const TReportItemsParams& AParams) {
    TvykCmdParamList list;
    list.Add(QStringLiteral("Gruppe"), AParams.Gruppe);
    list.Add(QStringLiteral("ClassKey"), AParams.ClassKey);
    list.Add(QStringLiteral("Name"), AParams.Name);
    list.Add(QStringLiteral("ItemType"), QString::number(AParams.ItemType));
    list.Add(QStringLiteral("ReportAsBlob"),
             AParams.IncludeTemplate ? QStringLiteral("True") : QStringLiteral("False"));
    return list;
}

TvykFunctionResult TvykAppServerCmdsReportFunktions::LoadReportFileList(
    const TReportItemsParams& AParams, TvykMemTable* AmemTable) {
    TvykFunctionResult result;
    LoadReportFileListInt(false, AParams, AmemTable,
                          [&result](const TvykFunctionResult& done) { result = done; });
    return result;
}

void TvykAppServerCmdsReportFunktions::LoadReportFileListAsync(
    const TReportItemsParams& AParams, TvykMemTable* AmemTable,
    TvykFunctionResultHandler AFinishedHandler) {
    LoadReportFileListInt(true, AParams, AmemTable, std::move(AFinishedHandler));
}

// The blocking branch dereferences AmemTable, so it must not be null; the asynchronous branch
// passes the pointer on, and the table is filled after this call has returned.
void TvykAppServerCmdsReportFunktions::LoadReportFileListInt(
    bool AAsync, const TReportItemsParams& AParams, TvykMemTable* AmemTable,
    TvykFunctionResultHandler AFinishedHandler) {
    TvykAppServerCmdParams params = DefaultParams(QStringLiteral("ReportFileListGet"));
    params.ParamList = ListParams(AParams);
    if (AAsync) {
        vykLoadTableAsync(
            params, AmemTable,
            [handler = std::move(AFinishedHandler)](const TvykAppServerCmdResult& result) {
                Finish(handler, vykCmdResultToFunctionResult(result));
            });
        return;
    }
    Finish(AFinishedHandler, vykCmdResultToFunctionResult(vykLoadTable(params, *AmemTable)));
}

TvykFunctionResult TvykAppServerCmdsReportFunktions::SaveReportFile(
    const TvykReportFileSaveParams& AParams) {
    TvykFunctionResult result;
    SaveReportFileInt(false, AParams, [&result](const TvykFunctionResult& done) { result = done; });
    return result;
}

void TvykAppServerCmdsReportFunktions::SaveReportFileAsync(
    const TvykReportFileSaveParams& AParams, TvykFunctionResultHandler AFinishedHandler) {
    SaveReportFileInt(true, AParams, std::move(AFinishedHandler));
}

// The template is encoded before the command is built, so nothing is sent when that fails. The
// handler then runs directly inside this call, even in the asynchronous form, and a caller must be
// ready for that.
void TvykAppServerCmdsReportFunktions::SaveReportFileInt(
    bool AAsync, const TvykReportFileSaveParams& AParams,
    TvykFunctionResultHandler AFinishedHandler) {
    QString base64;
    if (!TvykStringFunctions::StringEncodeBas64(AParams.Template, base64)) {
        Finish(AFinishedHandler,
               TvykFunctionResult::Failed(QStringLiteral("Error EncodeBase64 Template")));
        return;
    }
    TvykAppServerCmdParams params = DefaultParams(QStringLiteral("ReportFilePost"));
    params.ParamList.Add(ReportItemColumns::mri_classkey, AParams.Classkey);
    params.ParamList.Add(ReportItemColumns::mri_name, AParams.Name);
    params.ParamList.Add(ReportItemColumns::mri_gruppe, AParams.Gruppe);
    // Base64 uses only letters, digits and a few signs, so the template's own markup cannot clash
    // with the envelope; it grows by a third, 300 bytes becoming 400 characters.
    params.ParamList.Add(ReportItemColumns::mri_template, base64);
    RunCmd(params, AAsync, std::move(AFinishedHandler));
}

// Gives only yes or no; CheckAppServerReady also tells the reason.
bool TvykAppServerCmdsSystem::IsAppServerReady(bool APingDB) {
    return CheckAppServerReady(APingDB).Success;
}

TvykFunctionResult TvykAppServerCmdsSystem::CheckAppServerReady(bool APingDB) {
    TvykFunctionResult ready;
    IsAppServerReadyInt(false, APingDB,
                        [&ready](const TvykFunctionResult& result) { ready = result; });
    return ready;
}

void TvykAppServerCmdsSystem::IsAppServerReadyAsync(bool APingDB,
                                                    TvykFunctionResultHandler AFinishedHandler) {
    IsAppServerReadyInt(true, APingDB, std::move(AFinishedHandler));
}

// Neither command takes parameters, so the defaults with the name set are complete, and any
// failure, including an unreachable server, counts as not ready.
void TvykAppServerCmdsSystem::IsAppServerReadyInt(bool AAsync, bool APingDB,
                                                  TvykFunctionResultHandler AFinishedHandler) {
    const TvykAppServerCmdParams params = TvykAppServerCmdsReportFunktions::DefaultParams(
        APingDB ? QStringLiteral("PingDB") : QStringLiteral("Ping"));
    RunCmd(params, AAsync, std::move(AFinishedHandler));
}
