#pragma once

#include "appserver/AppServerConstTypes.h"
#include "appserver/CmdParams.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class TvykMemTable;
class TvykTraceChannel;

// Base of the production-data lists: keeps the server address, the client, the
// scale-station name and the user, and runs one application-server command with
// a fresh user token, either into a result record or into a dataset.
class TAppServerDataList : public QObject {
    Q_OBJECT

public:
    // The application name every list's token carries.
    static inline const QString kAppName = QStringLiteral("ZERIRA");

    TAppServerDataList(QObject* AOwner, const QString& AHost, const QString& AMandant,
                       const QString& AWaagenName, std::int32_t AUserId);
    ~TAppServerDataList() override;

    // Runs ACmd and copies the answer into AResult. False without sending anything
    // when no server address is set (AResult is then left as it was).
    bool DoAppServerCmd(const QString& ACmd, TvykASCmdType ACmdType,
                        const TvykCmdParamList& AParams, TvykAppServerCmdResult& AResult);
    // Runs an XML command whose answer carries the order's "Status"; AStatus is
    // set only when the command succeeded. With AStatusRequired an answer without
    // a readable "Status" is a failure; otherwise it reads as state 0.
    bool DoAppServerCmdForStatus(const QString& ACmd, const TvykCmdParamList& AParams,
                                 std::int32_t& AStatus, bool AStatusRequired = false);
    // Runs ACmd and loads the answer's dataset into ADataset.
    virtual bool DoAppServerCmdToDataSet(const QString& ACmd, TvykASCmdType ACmdType,
                                         const TvykCmdParamList& AParams, TvykMemTable* ADataset);

    const QString& Host() const { return FHost; }
    const QString& Mandant() const { return FMandant; }
    std::int32_t UserId() const { return FUserId; }
    const QString& WaagenName() const { return FWaagenName; }
    // Why the last command failed ("code - text"); empty after a success.
    const QString& LastError() const { return FLastError; }
    // The same for the operator: a transport failure's German text without its
    // code "???", any other reason as "code - text".
    QString LastErrorText() const;
    // The last failed command is known not to have been carried out: the server
    // refused it with an error answer, or nothing was sent. After any other
    // failure (no answer, an HTTP error, an unreadable answer) it is open whether
    // the server carried it out.
    bool LastNotCarriedOut() const { return FLastNotCarriedOut; }
    // The last failed command never reached the server (no connection came
    // about): it is not carried out, and nothing of it is left open.
    // LastNotCarriedOut() stays false for it, as it is no refusal.
    bool LastNotSent() const { return FLastNotSent; }

    // The channel of the lists' method-entry traces ("Pesora").
    static const TvykTraceChannel& Trace();

protected:
    // A command the list refuses to send (a value it needs is missing): false,
    // with the reason, known not to have been carried out.
    bool NotSent(const QString& AReason);
    // Turns a command that succeeded into a failure: its answer lacks a value the
    // operation needs. Whether the server carried it out stays open.
    void FailWith(const QString& AReason);
    // An answer's integer value that the operation cannot do without; none when it
    // is missing or no number (the failure is then noted with FailWith).
    std::optional<std::int32_t> RequiredInteger(const TvykAppServerCmdResult& AResult,
                                                const QString& AName);

    // A load that failed leaves no rows behind: the table is emptied (its structure
    // stays) and the failure is traced with the list operation's name.
    void DiscardFailedLoad(TvykMemTable& ADataset, const QString& AOperation);

    QString FHost;
    QString FMandant;
    std::int32_t FUserId = 0;
    QString FWaagenName;

private:
    // False (with the reason in LastError) when no server address is set.
    bool HasHost();
    // Notes why the command failed (nothing after a success).
    void NoteOutcome(const TvykAppServerCmdResult& AResult);
    TvykAppServerCmdParams MakeCmdParams(const QString& ACmd, TvykASCmdType ACmdType,
                                         const TvykCmdParamList& AParams) const;

    QString FLastError;
    bool FLastNotCarriedOut = false;
    bool FLastNotSent = false;
};
