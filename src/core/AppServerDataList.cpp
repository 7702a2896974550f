/*
 * Runs application-server commands for derived lists and remembers how the latest one ended. A
 * command first needs a host, then gets its parameters and a fresh token, and NoteOutcome turns
 * the answer into an error text and two flags. A check of the answer may afterwards still turn a
 * success into a failure. These fields are overwritten by the next command, so a caller has to
 * read them before sending another.
 */
#include "core/AppServerDataList.h"

#include "appserver/AppServerAuth.h"
#include "appserver/AppServerFunctions.h"
#include "foundation/Trace.h"
#include "platform/memtable/MemTable.h"

TAppServerDataList::TAppServerDataList(QObject* AOwner, const QString& AHost,
                                       const QString& AMandant, const QString& AWaagenName,
                                       std::int32_t AUserId)
    : QObject(AOwner),
      FHost(AHost),
      FMandant(AMandant),
      FUserId(AUserId),
      FWaagenName(AWaagenName) {}

TAppServerDataList::~TAppServerDataList() = default;

const TvykTraceChannel& TAppServerDataList::Trace() {
    return TvykTrace::Channel(QStringLiteral("Pesora"));
}

TvykAppServerCmdParams TAppServerDataList::MakeCmdParams(const QString& ACmd,
                                                         TvykASCmdType ACmdType,
                                                         const TvykCmdParamList& AParams) const {
    TvykAppServerCmdParams params;
    params.InitVykUserMode();
    params.Host = FHost;
    params.Cmd = ACmd;
    params.CmdType = ACmdType;
    // Every command carries a token of its own, made just before it is sent.
    params.Token = TvykAppServerAuth::MakeVykUserToken(FUserId, FMandant, kAppName).Token;
    // Cleared after InitVykUserMode, so that the list holds just the caller's parameters.
    params.ParamList.Clear();
    for (const TvykCmdParam& param : AParams.FList) {
        params.ParamList.AddParams(param);
    }
    return params;
}

bool TAppServerDataList::HasHost() {
    // Checked before the token is made: without an address nothing is sent.
    if (FHost.isEmpty()) {
        return NotSent(QStringLiteral("??? - Keine Serveradresse eingestellt"));
    }
    return true;
}

bool TAppServerDataList::DoAppServerCmd(const QString& ACmd, TvykASCmdType ACmdType,
                                        const TvykCmdParamList& AParams,
                                        TvykAppServerCmdResult& AResult) {
    if (!HasHost()) {
        return false;
    }
    // Assigned before success is known, so after a failure AResult holds the failed answer and no
    // longer its earlier content.
    AResult = TvykAppServerFunctions::vykAppServerCMD(MakeCmdParams(ACmd, ACmdType, AParams));
    NoteOutcome(AResult);
    return AResult.FSuccess;
}

bool TAppServerDataList::DoAppServerCmdForStatus(const QString& ACmd,
                                                 const TvykCmdParamList& AParams,
                                                 std::int32_t& AStatus, bool AStatusRequired) {
    TvykAppServerCmdResult result;
    if (!DoAppServerCmd(ACmd, TvykASCmdType::ctXml, AParams, result)) {
        return false;
    }
    if (!AStatusRequired) {
        // A missing "Status" becomes 0 here and cannot be told from a real 0; callers that need
        // the difference set AStatusRequired.
        AStatus = result.FContentParamList.ValueAsInteger(QStringLiteral("Status"), 0);
        return true;
    }
    // RequiredInteger has already noted the failure when it returns nothing, so returning false is
    // enough and AStatus stays as it was.
    const std::optional<std::int32_t> status = RequiredInteger(result, QStringLiteral("Status"));
    if (!status) {
        return false;
    }
    AStatus = *status;
    return true;
}

QString TAppServerDataList::LastErrorText() const {
    static const QString kTransport = QStringLiteral("??? - ");
    return FLastError.startsWith(kTransport) ? FLastError.mid(kTransport.size()) : FLastError;
}

void TAppServerDataList::NoteOutcome(const TvykAppServerCmdResult& AResult) {
    // A success clears all three fields, so no earlier failure lingers.
    FLastError = AResult.FSuccess ? QString() : AResult.ErrorCodeText();
    FLastNotCarriedOut = !AResult.FSuccess && AResult.FNotCarriedOut;
    FLastNotSent = !AResult.FSuccess && AResult.FNotSent;
}

bool TAppServerDataList::NotSent(const QString& AReason) {
    FLastError = AReason;
    FLastNotCarriedOut = true;
    // False although nothing goes out: this flag stands for a connection that did not come about,
    // while a refusal by the list is told by the flag above.
    FLastNotSent = false;
    Trace().LogError(AReason);
    return false;
}

void TAppServerDataList::FailWith(const QString& AReason) {
    FLastError = AReason;
    // The server has answered and may have acted, so neither flag may claim that nothing happened.
    FLastNotCarriedOut = false;
    FLastNotSent = false;
    Trace().LogError(AReason);
}

std::optional<std::int32_t> TAppServerDataList::RequiredInteger(
    const TvykAppServerCmdResult& AResult, const QString& AName) {
    bool isNumber = false;
    // Trimmed first, so " 7 " reads as 7, while "abc" or "3.5" leaves isNumber false. A genuine 0
    // is a valid value, which is why the flag decides and not the number.
    const std::int32_t value =
        AResult.FContentParamList.FindValue(AName, QString()).trimmed().toInt(&isNumber);
    if (!isNumber) {
        FailWith(QStringLiteral("??? - Antwort ohne lesbaren Wert %1").arg(AName));
        return std::nullopt;
    }
    return value;
}

bool TAppServerDataList::DoAppServerCmdToDataSet(const QString& ACmd, TvykASCmdType ACmdType,
                                                 const TvykCmdParamList& AParams,
                                                 TvykMemTable* ADataset) {
    if (!HasHost()) {
        return false;
    }
    const TvykAppServerCmdResult result = TvykAppServerFunctions::vykAppServerCMDToDataSet(
        MakeCmdParams(ACmd, ACmdType, AParams), ADataset);
    NoteOutcome(result);
    return result.FSuccess;
}

void TAppServerDataList::DiscardFailedLoad(TvykMemTable& ADataset, const QString& AOperation) {
    // The answer reader never leaves a half-read table, but rows of an earlier load
    // would now be taken for the answer to this one.
    if (!ADataset.FieldDefs().isEmpty()) {
        ADataset.EmptyTable();
    }
    // Uses the text noted by the failed load, so this must run before another command replaces it.
    Trace().LogError(AOperation + QStringLiteral(": Laden fehlgeschlagen: ") + FLastError);
}
