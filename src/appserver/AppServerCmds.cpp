// The command layer of TvykAppServerFunctions: envelope, request and answer of
// one server command, synchronously or with a completion handler.
#include "appserver/AppServerFunctions.h"
#include "appserver/AppServerHelper.h"
#include "foundation/Trace.h"
#include "platform/memtable/MemTable.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QUrl>

#include <memory>
#include <vector>

namespace {

const QString kUnknownError = QStringLiteral("???");
const QString kRefusedInClear =
    QStringLiteral("E04|Anmeldedaten werden nicht unverschlüsselt übertragen (HTTPS verwenden)");

// A command refused before it was sent ("CODE|text"): it is known not to have
// been carried out.
TvykAppServerCmdResult NotSent(const QString& errorCodeText) {
    QString code;
    QString text;
    vykSplitErrorCodeText(errorCodeText, code, text);
    TvykAppServerCmdResult result;
    result.SetError(code, text);
    result.FNotCarriedOut = true;
    return result;
}

// A password must not cross the network in clear: a command that carries one
// goes over plain HTTP only to this machine, unless the plant allows it.
bool RefusedInClear(const TvykAppServerCmdParams& params) {
    // A missing password and an empty one count alike, because FindValue falls back to an empty
    // string. Commands without a password skip the address check altogether.
    if (params.ParamList.FindValue(QStringLiteral("Password"), QString()).isEmpty()) {
        return false;
    }
    const QUrl url(params.Host);
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) {
        return false;
    }
    // All conditions must hold for a refusal: a password, plain HTTP, a host that is not this
    // machine, and AllowPlainHttpLogin off. Turning that setting on therefore lifts the refusal
    // for every host.
    return !TvykAppServerFunctions::IsLoopbackHost(url.host()) &&
           !TvykAppServerFunctions::Settings().AllowPlainHttpLogin;
}

// Shared by the POST commands and the file download, so a change here affects both. Init runs
// first because the lines after it overwrite only some of the fields and the rest keep its values.
TvykRequestParams RequestFor(const TvykAppServerCmdParams& params, const QString& content,
                             bool synchronous) {
    TvykRequestParams request;
    request.Init();
    request.Host = params.Host;
    request.Authentication = params.Authentication;
    request.Encoding = TvykEncoding::ecUtf8;
    request.Content = content;
    request.Token = params.Token;
    // A command that IsRepeatableCommand does not list as repeatable asks for a fresh connection
    // instead of a reused one.
    request.FreshConnection = !TvykAppServerFunctions::IsRepeatableCommand(params.Cmd);
    // The caller's Timeout is used only where the caller waits for the answer; an asynchronous
    // request keeps the value set by Init.
    if (synchronous) {
        request.Timeout = params.Timeout;
    }
    return request;
}

// The result of a command whose request ended: the request's failure, or the
// parsed answer.
TvykAppServerCmdResult ResultOf(TvykRequestResult request) {
    // Takes the request by value so that the answer's bytes can be moved into the XML document
    // without a copy. The checks run from the outside in: transport failure, broken encoding, XML
    // answer, then any other answer.
    TvykAppServerCmdResult result;
    if (!request.Success) {
        result.SetError(request.ErrorCode, request.ErrorText);
        // Among the transport failures only "E01" proves that the command did not run. After any
        // other code the server may have acted before the connection failed, so FNotCarriedOut is
        // false and a caller must not simply send the command again.
        result.FNotCarriedOut = request.ErrorCode == QLatin1String("E01");  // a bad address
        result.FNotSent = request.NothingSent;
        return result;
    }
    if (request.InvalidUtf8) {
        result.SetError(QStringLiteral("C02"), QStringLiteral("Invalid XML"));
        return result;
    }
    // An XML answer stays UTF-8 bytes and is parsed once, in place; every later
    // read (status, values, datasets) uses that document.
    const qsizetype start = TvykAppServerHelper::AnswerStart(request.RawBytes);
    if (TvykAppServerHelper::IsXmlAnswer(request.RawBytes, start)) {
        std::shared_ptr<TvykXmlAnswer> answer =
            TvykAppServerHelper::ParseXmlAnswer(std::move(request.RawBytes), start);
        // A null answer stands for bytes that could not be parsed; EvaluateXmlAnswer is given a
        // null document then and supplies the error.
        const TvykParseCommandResult parsed =
            TvykAppServerHelper::EvaluateXmlAnswer(answer ? &answer->Document : nullptr);
        if (parsed.Success) {
            result.SetXmlAnswer(std::move(answer));
        } else {
            result.SetError(parsed.ErrorCode, parsed.ErrorText);
            // An error reported by the server itself counts as not carried out, whereas an answer
            // that merely could not be understood leaves that open. The document is kept in FXml
            // even on failure, so its details can still be read.
            result.FNotCarriedOut = parsed.ServerError;
            result.FXml = std::move(answer);
        }
        return result;
    }
    const QString text = request.Content();
    const TvykParseCommandResult parsed = TvykAppServerHelper::ParseCommandResult(text);
    if (parsed.Success) {
        result.SetData(text, parsed.CmdType);
    } else {
        // The raw bytes are kept beside the error, so a caller can still look at an answer that
        // was not accepted.
        result.FData = request.RawBytes;
        result.SetError(parsed.ErrorCode, parsed.ErrorText);
        result.FNotCarriedOut = parsed.ServerError;
    }
    return result;
}

// A closed table has no open structure to receive rows, so the server is asked to send the field
// definitions too. One closed target among several is enough to set the option for the whole
// command. The caller's parameters stay unchanged because the option goes into a copy.
TvykAppServerCmdParams WithFieldDefsForClosedTargets(const TvykAppServerCmdParams& params,
                                                     const QList<TvykDatasetNodeItem>& nodes) {
    TvykAppServerCmdParams copy = params;
    for (const TvykDatasetNodeItem& node : nodes) {
        Q_ASSERT(node.Dataset != nullptr);
        if (node.Dataset != nullptr && !node.Dataset->Active()) {
            copy.CmdOptions |= coIncludeFieldDef;
        }
    }
    return copy;
}

// Temporary tables of an asynchronous dataset command, freed with this object.
struct TemporarySlots {
    // The tables are held by pointer because nodes keeps their raw addresses: when the vector
    // grows, only the pointers move and the addresses in nodes stay valid.
    std::vector<std::unique_ptr<TvykMemTable>> tables;
    QList<TvykDatasetNodeItem> nodes;

    explicit TemporarySlots(const QList<TvykDatasetNodeItem>& targets) {
        for (const TvykDatasetNodeItem& target : targets) {
            // A target without a dataset still gets a node, with a null table, so that nodes has
            // the same length and order as the targets.
            TvykMemTable* table = nullptr;
            if (target.Dataset != nullptr) {
                tables.push_back(std::make_unique<TvykMemTable>());
                table = tables.back().get();
                // The temporary table copies the target's structure when there is one; a target
                // without fields leaves it bare. The target's own rows are not touched by the
                // asynchronous read.
                if (target.Dataset->FieldCount() > 0) {
                    table->CreateTableAs(*target.Dataset);
                }
            }
            TvykDatasetNodeItem node;
            node.SetData(target.NodeName, table, target.Options, target.IdFields,
                         target.DontUpdateFields, target.RecordOptions);
            nodes.append(node);
        }
    }
};

}  // namespace

// Blocks until the answer is there or the request has failed. Refusals and failures alike end in
// the one DoAppServerError call below, so the error event fires once for each failed command,
// before the result is returned.
TvykAppServerCmdResult TvykAppServerFunctions::vykAppServerCMD(
    const TvykAppServerCmdParams& AParams) {
    TvykTraceScope scope(TvykTrace::Main(),
                         QStringLiteral("TvykAppServerFunctions.vykAppServerCMD ") + AParams.Cmd);
    TvykAppServerCmdResult result;
    if (AParams.CmdType == TvykASCmdType::ctXml) {
        QString content;
        const TvykFunctionResult built = TvykAppServerHelper::MakeCommandXml(AParams, content);
        if (!built.Success) {
            result = NotSent(built.Info);
        } else if (RefusedInClear(AParams)) {
            result = NotSent(kRefusedInClear);
        } else {
            result = ResultOf(vykHTTP_Post(RequestFor(AParams, content, true)));
        }
    } else if (AParams.CmdType == TvykASCmdType::ctJSON) {
        // JSON commands are refused here although the asynchronous form can build and send them.
        result = NotSent(kUnknownError + QStringLiteral("|not implemented"));
    } else {
        result = NotSent(kUnknownError + QStringLiteral("|unknown command type"));
    }
    if (!result.FSuccess) {
        DoAppServerError(result.FErrorCode, result.FErrorText, QString());
    }
    return result;
}

TvykAppServerCmdResult TvykAppServerFunctions::vykAppServerCMDToDataSet(
    const TvykAppServerCmdParams& AParams, TvykMemTable* ADataset) {
    TvykDatasetNodeItem node;
    node.Dataset = ADataset;
    return vykAppServerCMDToDataSetMulti(AParams, {node});
}

TvykAppServerCmdResult TvykAppServerFunctions::vykAppServerCMDToDataSetMulti(
    const TvykAppServerCmdParams& AParams, const QList<TvykDatasetNodeItem>& ADataSetNodeList) {
    // The error event has already fired inside vykAppServerCMD when this fails, and the targets
    // have not been touched yet.
    TvykAppServerCmdResult result =
        vykAppServerCMD(WithFieldDefsForClosedTargets(AParams, ADataSetNodeList));
    if (!result.FSuccess) {
        return result;
    }
    const TvykFunctionResult read = TvykAppServerHelper::ReadDatasets(result, ADataSetNodeList);
    if (!read.Success) {
        // A reading failure is the caller's to show; the error event is for commands.
        result.SetError(QStringLiteral("DS1"), read.Info);
        return result;
    }
    // Reading leaves the position wherever the last row was handled, so each open table is set
    // back to its first record for the caller.
    for (const TvykDatasetNodeItem& node : ADataSetNodeList) {
        if (node.Dataset != nullptr && node.Dataset->Active()) {
            node.Dataset->First();
        }
    }
    return result;
}

// Returns the envelope that was handed to the request, or an empty string when the command was
// refused. Failures reach only the handler; unlike the synchronous form, this one does not call
// DoAppServerError itself.
QString TvykAppServerFunctions::vykAppServerCmdAsync(const TvykAppServerCmdParams& AParams,
                                                     TvykCmdFinished AFinishedHandler,
                                                     bool ASyncWithMainThread) {
    QString content;
    TvykFunctionResult built = TvykFunctionResult::Failed(kUnknownError + "|not implemented");
    if (AParams.CmdType == TvykASCmdType::ctXml) {
        built = TvykAppServerHelper::MakeCommandXml(AParams, content);
    } else if (AParams.CmdType == TvykASCmdType::ctJSON) {
        built = TvykAppServerHelper::MakeCommandJson(AParams, content);
    }
    if (!built.Success || RefusedInClear(AParams)) {
        // When the envelope could not be built, its own error is reported; only a well-built
        // command can be refused for its password.
        TvykAppServerCmdResult refused = NotSent(built.Success ? kRefusedInClear : built.Info);
        if (!AFinishedHandler) {
            return QString();
        }
        // Like every other asynchronous result, the refusal arrives after this call
        // has returned.
        if (QCoreApplication::instance() != nullptr) {
            // Queued to the application object's thread, so the refusal arrives only once that
            // thread's event loop runs, whatever ASyncWithMainThread says.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [handler = std::move(AFinishedHandler), refused] { handler(refused); },
                Qt::QueuedConnection);
        } else {
            // Without an application object there is nothing to queue to, so the handler runs
            // here, before the call returns.
            AFinishedHandler(refused);
        }
        return QString();
    }
    auto complete = [handler = std::move(AFinishedHandler)](TvykRequestResult request) {
        if (handler) {
            handler(ResultOf(std::move(request)));
        }
    };
    vykHTTP_PostAsync(RequestFor(AParams, content, false), std::move(complete),
                      ASyncWithMainThread);
    return content;
}

void TvykAppServerFunctions::vykAppServerCmdToDataSetAsync(const TvykAppServerCmdParams& AParams,
                                                           TvykMemTable* ADataset,
                                                           TvykCmdDataSetFinished AFinishedHandler,
                                                           bool ASyncWithMainThread) {
    // The list must outlive this call because the multi form keeps only a pointer to it. The
    // handler's capture of the shared pointer holds it until the request is finished.
    auto single = std::make_shared<QList<TvykDatasetNodeItem>>();
    TvykDatasetNodeItem node;
    node.Dataset = ADataset;
    single->append(node);
    vykAppServerCmdToDataSetMultiAsync(
        AParams, single.get(),
        [single, handler = std::move(AFinishedHandler)](const TvykAppServerCmdResult& result,
                                                        const QList<TvykDatasetNodeItem>* nodes) {
            if (handler) {
                handler(result, nodes);
            }
        },
        ASyncWithMainThread);
}

// The answer is read into temporary tables and the handler receives those, not the caller's
// datasets. They are freed when the handler returns, so it must copy what it needs and keep no
// pointer to them. ADataSetNodeList and its datasets are looked at again when the answer arrives
// and must live until then.
void TvykAppServerFunctions::vykAppServerCmdToDataSetMultiAsync(
    const TvykAppServerCmdParams& AParams, const QList<TvykDatasetNodeItem>* ADataSetNodeList,
    TvykCmdDataSetFinished AFinishedHandler, bool ASyncWithMainThread) {
    const auto& trace = TvykTrace::AppServerUtils();
    trace.EnterMethod(QStringLiteral("vykAppServerCmdToDataSetAsync - %1").arg(AParams.Cmd));
    const TvykAppServerCmdParams params = WithFieldDefsForClosedTargets(AParams, *ADataSetNodeList);
    vykAppServerCmdAsync(
        params,
        [params, ADataSetNodeList,
         handler = std::move(AFinishedHandler)](TvykAppServerCmdResult result) {
            if (!handler) {
                return;
            }
            if (!result.FSuccess) {
                // A failed command hands over a null node list, so a handler has to check the
                // result before it uses the nodes.
                handler(result, nullptr);
                return;
            }
            TemporarySlots temporaries(*ADataSetNodeList);
            TvykTrace::AppServerUtils().LogMessage(QStringLiteral("Command %1").arg(params.Cmd));
            const TvykFunctionResult read = TvykAppServerHelper::ReadDatasets(
                result, temporaries.nodes, params.CmdType == TvykASCmdType::ctJSON);
            if (!read.Success) {
                // After a reading failure the handler still gets the node list, together with the
                // error "DS1"; a non-null list is therefore no sign of success.
                result.SetError(QStringLiteral("DS1"), read.Info);
            }
            handler(result, &temporaries.nodes);
        },
        ASyncWithMainThread);
    // Only the start of the command is bracketed in the trace; the answer is normally handled
    // after this line.
    trace.LeaveMethod(QStringLiteral("vykAppServerCmdToDataSetAsync - %1").arg(AParams.Cmd));
}

void TvykAppServerFunctions::vykAppServerDownloadFileAsync(const TvykAppServerCmdParams& AParams,
                                                           const QString& AFileName,
                                                           TvykCmdFinished AFinishedHandler,
                                                           bool ASyncWithMainThread) {
    TvykRequestParams request = RequestFor(AParams, QString(), false);
    // The command name serves as the resource to fetch, and the request has no content.
    request.Resource = AParams.Cmd;
    vykHTTP_GetAsync(
        request,
        [AFileName, handler = std::move(AFinishedHandler)](const TvykRequestResult& answer) {
            // Without a handler the answer is dropped and no file is written.
            if (!handler) {
                return;
            }
            TvykAppServerCmdResult result;
            if (!answer.Success) {
                result.SetError(answer.ErrorCode, answer.ErrorText);
            } else {
                QSaveFile file(AFileName);
                // QSaveFile writes to a temporary file and replaces the target only in commit, so
                // a failed download leaves an existing file as it was. Comparing with >= 0 lets an
                // empty answer, where write returns 0, create an empty file.
                if (file.open(QIODevice::WriteOnly) && file.write(answer.RawBytes) >= 0 &&
                    file.commit()) {
                    result.SetSuccess();
                    result.FContentParamList.Add(QStringLiteral("FileName"), AFileName);
                } else {
                    result.SetError(QStringLiteral("D01"), file.errorString());
                }
            }
            handler(result);
        },
        ASyncWithMainThread);
}
