#pragma once

#include "appserver/AppServerFunctions.h"
#include "appserver/CmdParams.h"
#include "foundation/FunctionResult.h"

#include <QString>

#include <cstdint>
#include <functional>

class TvykMemTable;

using TvykFunctionResultHandler = std::function<void(const TvykFunctionResult&)>;
using TvykDefaultCmdParamsHandler = std::function<TvykAppServerCmdParams()>;

// The defaults of the label-template and readiness commands: internal token,
// XML envelope, no host, until a report model sets a handler.
extern TvykAppServerCmdParams gAppServerCmdsDefaultParams;
// When set, asked afresh for every command (so that each carries a token made
// for it); otherwise the commands copy gAppServerCmdsDefaultParams.
extern TvykDefaultCmdParamsHandler gAppServerCmdsDefaultParamsHandler;

// The filter of the report list.
struct TReportItemsParams {
    QString Gruppe;
    QString ClassKey;
    QString Name;
    std::int32_t ItemType = 0;
    bool IncludeTemplate = false;

    void Init() {
        Gruppe = ClassKey = Name = QStringLiteral("#");
        ItemType = 0;
        IncludeTemplate = false;
    }
};

// The report-file commands "ReportFileListGet" and "ReportFilePost". Every
// handler gets Success and Info = the command's "code - text" and runs exactly
// once, on the main thread for the asynchronous forms.
class TvykAppServerCmdsReportFunktions {
public:
    struct TvykReportFileSaveParams {
        QString Classkey;
        QString Name;
        QString Gruppe;
        QString Template;
        void Init() { *this = TvykReportFileSaveParams{}; }
    };

    TvykAppServerCmdsReportFunktions() = delete;

    // The answer's rows replace AmemTable's rows (its own fields only); on failure
    // the table keeps its rows. AmemTable must be open.
    static TvykFunctionResult LoadReportFileList(const TReportItemsParams& AParams,
                                                 TvykMemTable* AmemTable);
    static void LoadReportFileListAsync(const TReportItemsParams& AParams, TvykMemTable* AmemTable,
                                        TvykFunctionResultHandler AFinishedHandler);
    static TvykFunctionResult SaveReportFile(const TvykReportFileSaveParams& AParams);
    static void SaveReportFileAsync(const TvykReportFileSaveParams& AParams,
                                    TvykFunctionResultHandler AFinishedHandler);

    // The parameter list of "ReportFileListGet" in its order.
    static TvykCmdParamList ListParams(const TReportItemsParams& AParams);
    // Copy of the defaults with the command name set.
    static TvykAppServerCmdParams DefaultParams(const QString& ACmd);

private:
    static void LoadReportFileListInt(bool AAsync, const TReportItemsParams& AParams,
                                      TvykMemTable* AmemTable,
                                      TvykFunctionResultHandler AFinishedHandler);
    static void SaveReportFileInt(bool AAsync, const TvykReportFileSaveParams& AParams,
                                  TvykFunctionResultHandler AFinishedHandler);
};

// Readiness of the application server: "Ping", or "PingDB" when the database
// must answer as well.
class TvykAppServerCmdsSystem {
public:
    TvykAppServerCmdsSystem() = delete;

    static bool IsAppServerReady(bool APingDB);
    // The same with the command's "code - text".
    static TvykFunctionResult CheckAppServerReady(bool APingDB);
    static void IsAppServerReadyAsync(bool APingDB, TvykFunctionResultHandler AFinishedHandler);

private:
    static void IsAppServerReadyInt(bool AAsync, bool APingDB,
                                    TvykFunctionResultHandler AFinishedHandler);
};

// The function result a command's result hands to the handlers.
TvykFunctionResult vykCmdResultToFunctionResult(const TvykAppServerCmdResult& AResult);
