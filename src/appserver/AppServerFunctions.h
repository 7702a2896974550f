#pragma once

#include "appserver/CmdParams.h"
#include "appserver/RequestParams.h"
#include "foundation/DatasetOptions.h"

#include <QString>

#include <QList>

#include <functional>

class MemIniFile;

// Time-outs and TLS trust of the HTTP transport.
struct TvykTransportSettings {
    int ConnectTimeoutMs = 5000;
    int RequestTimeoutMs = 30000;
    // CA file that a server with its own certificate is checked against; empty:
    // the system's trusted authorities.
    QString CaFile;
    // Allows a log-in over plain HTTP to a host other than loopback.
    bool AllowPlainHttpLogin = false;

    // Section "AppServer": "ConnectTimeoutMs", "RequestTimeoutMs", "CaFile", "AllowPlainHttpLogin".
    static TvykTransportSettings FromIni(const MemIniFile& ini);
};

using TvykAppServerErrorEvent = std::function<void(const TvykAppServerErrorMessage&)>;
// Takes the result by value: a handler may keep its bytes without a copy.
using TvykRequestFinished = std::function<void(TvykRequestResult)>;
using TvykCmdFinished = std::function<void(const TvykAppServerCmdResult&)>;
// The node list holds temporary tables that live only while the handler runs;
// it is null when the command failed.
using TvykCmdDataSetFinished =
    std::function<void(const TvykAppServerCmdResult&, const QList<TvykDatasetNodeItem>*)>;

// Carries HTTP requests to the application server: synchronously through one
// shared client under a process-wide lock, or asynchronously through a pool of
// clients on worker threads with the completion on the main thread.
class TvykAppServerFunctions {
public:
    // Once at start-up, before any other thread runs.
    static void Initialize();
    // At shut-down: waits up to 10 x 100 ms for running requests, then frees the
    // pool's idle clients.
    static void Finalize();

    static void SetSettings(const TvykTransportSettings& settings);
    static TvykTransportSettings Settings();

    static void SetOnAppServerError(TvykAppServerErrorEvent handler);
    static void DoAppServerError(const QString& errorCode, const QString& errorText,
                                 const QString& errorInfo);

    // POST after the address check ("E01|Invalid Host Port"), under the lock.
    static TvykRequestResult vykHTTP_Post(const TvykRequestParams& params);
    static TvykRequestResult vykHTTP_PostRest(const TvykRequestParams& params);
    static TvykRequestResult vykHTTP_GetRest(const TvykRequestParams& params);
    static TvykRequestResult vykHTTP_Get(const TvykRequestParams& params);
    static TvykRequestResult vykHTTP_Put(const TvykRequestParams& params);
    static TvykRequestResult vykHTTP_Patch(const TvykRequestParams& params);
    static TvykRequestResult vykHTTP_Delete(const TvykRequestParams& params);
    static TvykRequestResult vykHTTP_GetAndSaveToFile(const TvykRequestParams& params,
                                                      const QString& fileName);
    // The synchronous request; method is POST, PUT, GET, DELETE or PATCH.
    static TvykRequestResult vykHTTP_Request(const TvykRequestParams& params,
                                             const QString& method);

    // Starts the request and returns its body at once; the handler runs exactly
    // once, on the main thread when syncWithMainThread is set.
    static QString vykHTTP_PostAsync(const TvykRequestParams& params, TvykRequestFinished handler,
                                     bool syncWithMainThread);
    static void vykHTTP_GetAsync(const TvykRequestParams& params, TvykRequestFinished handler,
                                 bool syncWithMainThread);
    static QString vykHTTP_RequestAsync(const TvykRequestParams& params, const QString& method,
                                        TvykRequestFinished handler, bool syncWithMainThread);

    // --- commands: envelope, request, answer ---
    static TvykAppServerCmdResult vykAppServerCMD(const TvykAppServerCmdParams& AParams);
    // Fills the target with the answer's first dataset and moves to its first record.
    static TvykAppServerCmdResult vykAppServerCMDToDataSet(const TvykAppServerCmdParams& AParams,
                                                           TvykMemTable* ADataset);
    static TvykAppServerCmdResult vykAppServerCMDToDataSetMulti(
        const TvykAppServerCmdParams& AParams, const QList<TvykDatasetNodeItem>& ADataSetNodeList);
    // Returns the envelope sent (empty when none was sent).
    static QString vykAppServerCmdAsync(const TvykAppServerCmdParams& AParams,
                                        TvykCmdFinished AFinishedHandler, bool ASyncWithMainThread);
    static void vykAppServerCmdToDataSetAsync(const TvykAppServerCmdParams& AParams,
                                              TvykMemTable* ADataset,
                                              TvykCmdDataSetFinished AFinishedHandler,
                                              bool ASyncWithMainThread);
    // The caller keeps the node list and its tables alive until the handler ran.
    static void vykAppServerCmdToDataSetMultiAsync(
        const TvykAppServerCmdParams& AParams, const QList<TvykDatasetNodeItem>* ADataSetNodeList,
        TvykCmdDataSetFinished AFinishedHandler, bool ASyncWithMainThread);
    static void vykAppServerDownloadFileAsync(const TvykAppServerCmdParams& AParams,
                                              const QString& AFileName,
                                              TvykCmdFinished AFinishedHandler,
                                              bool ASyncWithMainThread);

    // Number of clients in the asynchronous pool.
    static int PoolSize();

    // Commands that only read (and the log-in) may reach the server twice; every
    // other command goes over a connection of its own (TvykRequestParams::FreshConnection).
    static bool IsRepeatableCommand(const QString& command);

    // Whether a URL's host names this machine: "localhost", an IPv4 address in
    // 127.0.0.0/8 or the IPv6 address ::1, read from the parsed address.
    static bool IsLoopbackHost(const QString& host);

    // The body with every value named "Password" (XML element, JSON pair, form
    // field), and likewise "Passwort", "Kennwort", "SigningKey", "Secret" and
    // "Token", replaced by asterisks, for the trace.
    static QString MaskPasswords(const QString& body);
    // The same for the beginning of a longer body: a value that the end of the
    // beginning cuts is masked from its start, so no part of it is left in clear.
    static QString MaskPasswordsOfBeginning(const QString& beginning);
};
