#pragma once

#include "appserver/AppServerFunctions.h"
#include "appserver/CmdParams.h"
#include "bigbag/WaageBigBag.h"
#include "core/ConstTypes.h"
#include "core/SpeicherVersuch.h"
#include "foundation/CustomDataModul.h"
#include "foundation/FunctionResult.h"
#include "platform/memtable/MemTable.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class MemIniFile;
class TConfig;
class TvykQdsAsyncCore;
class TvykRegistry;
class TMerkInfos;
class TBigBagLogFile;
class TvykPaKopfListe;
class TvykPaPosListe;
class TvykPaPosDetailListe;
class TvykLbsListe;
class TvykLagerbestaende;
class TvykReportItemsModelXml;
class IvykLabelOutput;

// The production-data lists and the label objects live in their own units; the
// module holds them through these so that its header does not depend on them.
class TKalvioModulLists;
struct TKalvioModulListsDeleter {
    void operator()(TKalvioModulLists* lists) const;
};
class TKalvioModulLabels;
struct TKalvioModulLabelsDeleter {
    void operator()(TKalvioModulLabels* labels) const;
};

using TvykCanGoToWaageView = std::function<TvykFunctionResult()>;
using TvykStartWaage = std::function<void()>;
// Asks the operator whether a stored label layout that cannot be read may be
// replaced by a new one; AReason says what is wrong with it.
using TvykConfirmReplaceLayout = std::function<bool(const QString& AReason)>;

// What the module takes from outside; the defaults are the running program's.
// Tests point the files at a folder of their own, set the clock and replace the
// BigBag line's PLC client.
struct TKalvioModulEnvironment {
    // The terminal configuration; empty: the ini file beside the program.
    QString ConfigFileName;
    // Folder of the working notes "Infos.ini" and of the "log" folder; empty:
    // the program's folder.
    QString ProgramFolder;
    // Local time of the log lines and of the log file's date, and of the waits
    // for a late answer; default: the system clock.
    std::function<QDateTime()> Clock;
    // Milliseconds of a clock that never jumps, for how long a save without an
    // answer has been on its way; default: the system's steady clock.
    std::function<std::int64_t()> SteadyClockMs;
    // Handed to the BigBag component in BigBag mode.
    TvykWaageBigBagEnvironment BigBag;
    // Server address and a fresh token for each label-template command; empty:
    // no server, the commands fail with a clear error.
    std::function<TvykAppServerCmdParams()> LabelCmdParams;
    // The asynchronous-work hub told when a label-template load or save has
    // ended; empty or null: nobody listens (the program frees its hub first).
    std::function<TvykQdsAsyncCore*()> AsyncCore;
};

// How far a weighing got.
enum class TWiegungSpeicherStatus {
    wssNichtGespeichert,  // not on the server: refused, or not sent (Info says why)
    wssUngewiss,          // unknown whether the server took it; saving waits for the check
    wssEtikettFehler,     // saved, but the weighing label was not printed
    wssBuchungFehler,     // saved, but the automatic control or stock posting failed
    wssGespeichert,       // saved, with everything that belongs to it
};

// The stock line a weighing is taken from.
struct TWiegungsCharge {
    int LzrIdNr = 0;
    int LbsIdNr = 0;
    int LpIdNr = 0;
};

struct TSpeichernWiegungResult {
    TWiegungSpeicherStatus Status = TWiegungSpeicherStatus::wssNichtGespeichert;
    // Operator text for every status but wssGespeichert.
    QString Info;
    // The open save cannot be checked (wssUngewiss, or a weighing refused for
    // it): the server could not be asked. Without it an unknown outcome is
    // pending: the server may still store it.
    bool NichtPruefbar = false;
    // The open save cannot be checked and its answer window is over: the
    // operator chooses (Frage, Nein preselected) to send it again
    // (OffeneSpeicherungErneutSenden, then confirm the weighing again) or not;
    // not sending keeps other weighings refused until it is given up
    // (OffeneSpeicherungAufgeben) or a check succeeds.
    bool MussEntscheiden = false;
    QString Frage;
    // Id of the new weighing record; 0 when not saved.
    int PapdIdNr = 0;
    // The order state the server reported (after an automatic posting, the
    // posting's); 0 when it could not be asked.
    int PakStatus = 0;
    bool PakStatusGelesen = false;

    // The weighing is on the server (it must not be weighed again).
    bool Saved() const {
        return Status != TWiegungSpeicherStatus::wssNichtGespeichert &&
               Status != TWiegungSpeicherStatus::wssUngewiss;
    }
    bool Success() const { return Status == TWiegungSpeicherStatus::wssGespeichert; }
};

// How a control or a stock posting sent to the server ended.
enum class TKontrollAusgang {
    kaNichtGespeichert,  // the server did not carry it out; it may be sent again
    kaUngewiss,          // unknown whether the server carried it out; not sent again blindly
    kaGespeichert,       // carried out (also when found so after its answer was lost)
};

struct TKontrollResult {
    TKontrollAusgang Ausgang = TKontrollAusgang::kaNichtGespeichert;
    // Operator text for every outcome but kaGespeichert.
    QString Info;
    // The order state the server reported; 0 when it gave none.
    int PakStatus = 0;
    // kaUngewiss that cannot be checked once its answer window is over: the
    // operator chooses (Frage, Nein preselected) to send it again or not.
    bool MussEntscheiden = false;
    QString Frage;

    bool Success() const { return Ausgang == TKontrollAusgang::kaGespeichert; }
};

// The weighing module: owns the configuration, the working notes, the BigBag log,
// the production-data lists, the label objects and, in BigBag mode, the BigBag
// component. It logs the operator in, loads the user list, tests the server
// connection, saves weighings and controls, posts stock and prints labels.
//
// There is one module per process. main() creates it before the first window and
// destroys it after the last one has gone (the windows still use it while they
// are destroyed); GetInstance hands it out in between. Main thread only.
class TKalvioModul : public TvykCustomDataMoudulWithProtocol {
public:
    static inline const QString kRegistryAppName = QStringLiteral("vykKalvio");
    static inline const QString kAppName = QStringLiteral("ZERIRA");
    // The application name the log-in command carries.
    static inline const QString kLoginAppName = QStringLiteral("zerIRA");
    // The order state after its stock was posted.
    static constexpr int kPakStatusGebucht = 4;

    // Reads configuration and working notes, starts the BigBag component in
    // BigBag mode, hooks into the server's error event and loads the user list.
    // Throws std::logic_error when a module exists already.
    explicit TKalvioModul(TKalvioModulEnvironment environment = {});
    // Saves the BigBag places, stops the BigBag component and frees everything.
    ~TKalvioModul() override;
    TKalvioModul(const TKalvioModul&) = delete;
    TKalvioModul& operator=(const TKalvioModul&) = delete;

    // The module main() created; throws std::logic_error when there is none.
    static TKalvioModul& GetInstance();
    static bool InstanceExists();

    // --- state ---
    // True while the constructor and CreateData run.
    bool Initializing() const { return m_initializing; }
    TConfig& Config() const { return *m_config; }
    TvykRegistry& vykRegistry() const { return *m_registry; }
    int UserId() const { return m_userId; }
    // Never filled by the terminal.
    const QString& UserName() const { return m_userName; }
    // The program runs under a debugger (the main window then does not maximise).
    bool RunInIde() const { return m_runInIde; }
    // None outside BigBag mode.
    TvykWaageBigBag* WaageBigBag() const { return m_waageBigBag.get(); }
    TvykBigBagModus BigBagModus() const { return m_bigBagModus; }
    void SetBigBagModus(TvykBigBagModus modus) { m_bigBagModus = modus; }

    // The lists; none before CreateData.
    TvykPaKopfListe* PaKopfListe() const;
    TvykPaPosListe* PaPosListe() const;
    TvykPaPosDetailListe* PaPosDetailListe() const;
    TvykLbsListe* LbsListe() const;
    TvykLagerbestaende* Lagerbestaende() const;

    // The server's user list ("mu_idnr" is the user id).
    TvykMemTable& memUsers() { return m_memUsers; }
    // Work-flow id per view mode: VIEWID (ordinal), VIEWCAPTION, WORKFLOWID. A
    // posted row changes the configuration's entry at once (not its file).
    TvykMemTable& memWorkFlowID() { return m_memWorkFlowID; }

    // --- events ---
    // Server errors that reach the module's hook in the command layer.
    TvykAppServerErrorEvent OnNewAppServerError;
    // Set by the scale view: may the scale view be entered, and start the scale.
    TvykCanGoToWaageView OnCanGoToWaageView;
    TvykStartWaage OnStartWaage;

    // --- log-in, users, connection ---
    // "LoginAppServer"; on success UserId is the user's id. An answer without a
    // valid "UserId" (missing, no number or 0) counts as a refused log-in.
    bool IsUserOk(const QString& AUserKz, const QString& APassword);
    // Why the last log-in failed, for the operator: a refused user or password, no
    // connection, a server error, an untrusted certificate, a start-up problem.
    const QString& LoginFehler() const { return m_loginFehler; }
    // A problem of the configuration that makes every log-in fail (a missing,
    // unreadable or empty ini file, no token key); empty when there is none.
    const QString& StartFehler() const { return m_startFehler; }
    static QString EinstellungsFehler(const QString& AIniFileName);
    // The same for an ini file read already (the configuration's own).
    static QString EinstellungsFehler(const MemIniFile& AIni);
    // The operator's text for a failed "LoginAppServer".
    static QString LoginFehlerText(const TvykAppServerCmdResult& AResult);
    // "Ping" with the logged-in user's token.
    bool AppServerConnectionTest();
    // "GetvykUserList" into memUsers.
    bool LoadUsers();

    // --- lists and scale ---
    // Builds the lists, loads the label templates and fills the work-flow table;
    // once, after the log-in.
    void CreateData();
    // Success unless the scale view's handler says otherwise.
    virtual TvykFunctionResult CanGoToWaageView();
    void StartWaage();

    // --- saving, control, posting ---
    // Saves one weighing of the current position with the current batch of the
    // goods-receipt list, reloads the order's weighings, prints the weighing
    // label (orders with control) and asks for the order state; an order without
    // control and without A weighing is then controlled and posted by itself.
    //
    // A save that got no usable answer may still be stored, also later. It stays
    // open, and every later call first looks for it among the position's
    // weighings as they were before it was sent:
    // - found: it is saved (label, state and posting follow). A call for the same
    //   weighing (position, goods-receipt reference, batch, quantity) returns that
    //   as its result and sends nothing;
    // - not found while the server may still store it (up to twice the request
    //   time-out after it was sent): wssUngewiss, the operator is asked to wait,
    //   nothing is sent;
    // - not found after that: it counts as not stored, and a call for the same
    //   position sends the weighing again;
    // - the check fails: wssUngewiss, nothing is sent.
    // A call for any other weighing while an attempt is open sends nothing and is
    // wssNichtGespeichert: its Info says what became of the open attempt, and the
    // next call saves it once that is known. Repeating an unknown save is thus
    // calling this again with the same position and batch current.
    //
    // Once the answer window is over and the check still fails, the result asks
    // the operator to choose (MussEntscheiden). The open save is kept in the
    // working notes from when its answer was lost until it is settled, and read
    // at the next start: it is then checked before anything is saved.
    TSpeichernWiegungResult SpeichernWiegung(double AGewicht, double ATara, double AKorrektur);
    // The same against stock line ACharge instead of the goods-receipt list's
    // current line; an open save is the same weighing only with the same line.
    TSpeichernWiegungResult SpeichernWiegung(double AGewicht, double ATara, double AKorrektur,
                                             const TWiegungsCharge& ACharge);
    // Checks the open save now and sends nothing. Found stored: it is settled
    // as a save (label, state, posting). Pending or not checkable: wssUngewiss
    // (NichtPruefbar tells which). Known not stored, or nothing open:
    // wssNichtGespeichert, Info empty when nothing was open.
    TSpeichernWiegungResult OffeneSpeicherungPruefen();
    // The operator's give-up of an open save that cannot be checked: it stays in
    // the trace and, unless the caller keeps a note of its own (a BigBag dose
    // does), in the working notes for the order list's warning.
    void OffeneSpeicherungAufgeben(bool AHinweisNotieren = true);
    // The operator's choice to send an open save that cannot be checked once
    // more: the next save of the same weighing sends it, knowing it may be
    // booked twice.
    void OffeneSpeicherungErneutSenden();
    // A save whose outcome is still unknown waits for its check.
    bool SpeicherungUngewiss() const { return m_offenerVersuch.has_value(); }
    // "Artikel R1001, 12,500 kg, Auftrag PA-5001" of the open save; empty when
    // none is open.
    QString OffeneSpeicherungBeschreibung() const;
    // The automatic control and posting of an order without control that failed
    // (also because its state could not be read) is outstanding.
    bool HatOffeneBuchung() const { return m_offeneBuchung.has_value(); }
    // The outstanding posting was sent and its answer lost: whether the stock is
    // posted is unknown (the order state did not show it).
    bool OffeneBuchungUngewiss() const;
    // The order of the outstanding posting; 0 when none is outstanding.
    int OffeneBuchungPakIdNr() const { return m_offeneBuchung ? m_offeneBuchung->PakIdNr : 0; }
    // Tries the outstanding automatic control and posting again: asks the order's
    // state, and posts unless it is posted already (state 4) or not yet complete.
    // A posting whose outcome is unknown is sent again only with AWiederholen,
    // the operator's choice; without it the state is only read again.
    // wssGespeichert when nothing is outstanding any more, else wssBuchungFehler.
    TSpeichernWiegungResult OffeneBuchungNachholen(bool AWiederholen = false);

    // Control of one whole container taken from stock, booked at AGewicht.
    // Control of a weighing: marks the weighing record as controlled.
    //
    // A control whose answer was lost is looked for among the order's records
    // on the server before anything else is controlled: found, it counts as
    // saved; not there, it may be scanned again; when the records cannot be
    // loaded the outcome is kaUngewiss, and every further control first repeats
    // that check and sends nothing until it succeeds.
    TKontrollResult SpeichernKontrolleA(const QString& ABarcode, int APakIdNr, int APapIdnr,
                                        int ALzrIdnr, double AGewicht);
    TKontrollResult SpeichernKontrolleBC(int APakIdNr, int APapdIdNr);
    // A control whose outcome is unknown waits for its check. Once it cannot be
    // checked after its answer window, the result asks the operator to choose.
    bool KontrolleUngewiss() const { return m_offeneKontrolle.has_value(); }
    // The operator's choice: the next control of the same weighing or container
    // sends it again, knowing it may be booked twice.
    void OffeneKontrolleErneutSenden();
    // The operator's give-up: it stays in the trace and the working notes for
    // the order list's warning.
    void OffeneKontrolleAufgeben();
    // Posts the stock of an order after its control; the product's receipt
    // unless its recipe is marked for filling. A posting that failed is checked
    // against the order's state: 4 means posted after all. Otherwise a refusal
    // is kaNichtGespeichert; a lost answer kaUngewiss, and that order's posting
    // is sent again only with AWiederholen (the operator's choice), after the
    // state has been read once more.
    TKontrollResult DoLagerbuchen(int APakIdNr, bool AWiederholen = false);
    // The posting of order APakIdNr was sent and its outcome is unknown.
    bool LagerbuchungUngewiss(int APakIdNr) const {
        return m_ungewisseBuchungen.contains(APakIdNr);
    }

    // --- labels ---
    // Makes the template list available; with AForce loads it from the server
    // and waits. Fails when no template is loaded.
    TvykFunctionResult LoadEtiketten(bool AForce);
    // Puts the template AReportKey into the report (a new one when missing).
    TvykFunctionResult PrepareReport(const QString& AReportKey);
    // Binds (true) or unbinds (false) the print pipelines' data.
    void PreparePrintDataSource(bool APrepare);
    TvykFunctionResult DruckWiegeEtikett(int APakIdNr, int APapdIdNr);
    TvykFunctionResult DruckKontrollEtikett();
    // The designer on a label. Only a layout the operator saved in the designer
    // is sent to the server; a stored layout that cannot be read is replaced
    // only when AConfirmReplace agrees (without it, never).
    TvykFunctionResult DesignReportWiegeEtikett(
        const TvykConfirmReplaceLayout& AConfirmReplace = {});
    TvykFunctionResult DesignReportKontrollEtikett(
        const TvykConfirmReplaceLayout& AConfirmReplace = {});
    // Sends the current template row to the server and waits.
    TvykFunctionResult SaveReport();
    // Sample values of the four label pipelines for the designer. They are kept
    // apart from the lists: no sample row ever enters the live lists.
    void MakeDummyDaten();
    // The window side that prints, previews and designs labels; handed in by the
    // program (not owned). Without one no label goes out.
    void SetLabelOutput(IvykLabelOutput* AOutput);
    // The template list; none before the first LoadEtiketten.
    TvykReportItemsModelXml* ReportsModel() const;
    // Upper bound of the waits for the template load and save.
    static constexpr int kLabelWaitLimitMs = 45000;
    void SetLabelWaitLimitMs(int AMilliseconds);

    // --- working notes and log ---
    // Order and weighing record of the last printed weighing label.
    int LastPakIdNr() const { return m_lastPakIdNr; }
    void SetLastPakIdNr(int value) { m_lastPakIdNr = value; }
    int LastPapdIdNr() const { return m_lastPapdIdNr; }
    // Also writes both to the working notes.
    TvykFunctionResult SetLastPapdIdNr(int value);
    // The note of an unfinished BigBag run; true when there is one.
    bool ReadMerkInfoBigBagInfo(int& APaIdNr, int& AVorgang) const;
    TvykFunctionResult WriteMerkInfoStartBigBagInfos(int APaIdNr, int AVorgang);
    TvykFunctionResult WriteMerkInfoClearBigBagInfos();
    // Appends one line to today's log file; a failed write is traced and
    // returned, and the line is written with the next entry that succeeds.
    TvykFunctionResult WriteToLogFile(const QString& AInfo);
    // The log lines of this run.
    QStringList LogFileLines() const;
    // The working notes (shared with the BigBag component's place sections).
    TMerkInfos& MerkInfos() const { return *m_merkInfos; }

    // The restriction of the goods-receipt stock list for the configuration.
    static QString LbsRestriction(const TConfig& config);

private:
    // Initializing is true while the scope lives, also when an exception leaves it.
    class TInitializingScope {
    public:
        explicit TInitializingScope(TKalvioModul& modul) : m_modul(modul) {
            m_modul.m_initializing = true;
        }
        ~TInitializingScope() { m_modul.m_initializing = false; }
        TInitializingScope(const TInitializingScope&) = delete;
        TInitializingScope& operator=(const TInitializingScope&) = delete;

    private:
        TKalvioModul& m_modul;
    };

    TKalvioModulLabels& Labels();
    TvykFunctionResult PrintLabel(const QString& AReportKey);
    TvykFunctionResult DesignReport(const QString& AReportKey,
                                    const TvykConfirmReplaceLayout& AConfirmReplace);
    void CreateWaageBigBag();
    void DoNewAppServerError(const TvykAppServerErrorMessage& message);
    void FillWorkFlowTable();
    void memWorkFlowIDAfterPost();
    // The automatic control and posting of an order without control that is
    // still outstanding; whether its posting was sent without an answer is
    // kept with the other unknown postings (m_ungewisseBuchungen).
    struct TOffeneBuchung {
        int PakIdNr = 0;
        bool Zugang = false;
    };
    // A control sent without a usable answer. A container's control that the
    // server does not hold yet may still arrive late: it is sent again only when
    // its answer window is over.
    struct TOffeneKontrolle {
        int PakIdNr = 0;
        int PapdIdNr = 0;  // the weighing controlled; 0 for a whole container
        QString Barcode;   // the container's code
        int PapIdNr = 0;
        int LzrIdNr = 0;
        TOffenerAusgang Ausgang;

        bool Gleiche(const TOffeneKontrolle& AOther) const {
            return PakIdNr == AOther.PakIdNr && PapdIdNr == AOther.PapdIdNr &&
                   Barcode == AOther.Barcode;
        }
        // "Wiegung 17" or "Referenz 10…" for the operator.
        QString Was() const;
    };
    bool AutomaticKontrolle(const TOffeneBuchung& buchung, TSpeichernWiegungResult& result);
    // Label, order state and automatic posting of a saved weighing.
    TSpeichernWiegungResult NachDemSpeichern(const TSpeicherVersuch& versuch, int papdIdNr,
                                             bool detailsGeladen);
    // The attempt a save of the current position and batch would make.
    TSpeicherVersuch NeuerVersuch(double AGewicht, const TWiegungsCharge& ACharge) const;
    // What the server shows of the open attempt now; PapdIdNr when found.
    struct TVersuchStand {
        TAusgangStand Stand = TAusgangStand::Unbekannt;
        int PapdIdNr = 0;
    };
    // Sets or ends the open attempt, in the working notes as well.
    void SetzeOffenenVersuch(const std::optional<TSpeicherVersuch>& AVersuch);
    // The open outcomes the working notes hold from the last run.
    void LiesOffeneAusgaenge();
    // Keeps the outstanding posting in the working notes as well, so that it is
    // still posted after a restart.
    void SetzeOffeneBuchung(const std::optional<TOffeneBuchung>& ABuchung);
    TVersuchStand PruefeOffenenVersuch();
    // Decides about a new save while an attempt is open: the answer to give, or
    // none when ANeu repeats an attempt that was not stored (it then takes over
    // the attempt's records before).
    std::optional<TSpeichernWiegungResult> VorDemSenden(TSpeicherVersuch& ANeu);
    // The open attempt was found: it is saved.
    TSpeichernWiegungResult OffenenVersuchAbschliessen(int papdIdNr);
    TSpeichernWiegungResult UngewissResult() const;
    TSpeichernWiegungResult WartenResult() const;
    TSpeichernWiegungResult EntscheidungResult() const;
    std::int64_t SteadyMs() const;
    // A posting still outstanding (of any order) turns a full success into
    // wssBuchungFehler, so that it is never forgotten in silence.
    TSpeichernWiegungResult MitOffenerBuchung(TSpeichernWiegungResult result) const;
    // Sends the posting of an order; a failure is checked against the order's state.
    TKontrollResult Lagerbuchen(int APakIdNr, bool AZugang);
    // Reads the order's state: kaGespeichert when it is posted (state 4), else
    // kaUngewiss with the state read (0 when it could not be read).
    TKontrollResult BuchungPruefen(int APakIdNr);
    // Sets or ends order APakIdNr's unknown posting, in the working notes as well.
    void SetzeBuchungUngewiss(int APakIdNr, bool AUngewiss);
    // Before an unknown posting may be sent again: the order's state is read;
    // posted, it is settled (kaGespeichert). Otherwise none when the operator
    // chose to send it (AWiederholen, also when the state cannot be read), else
    // kaUngewiss with the operator's question.
    std::optional<TKontrollResult> VorDerBuchung(int APakIdNr, bool AWiederholen);
    // Before a control or posting of order APakIdNr: an open save of that order
    // is checked first. None when nothing of it is open any more; else the
    // answer to give (nothing is sent).
    std::optional<TKontrollResult> OffeneSpeicherungVorher(int APakIdNr);
    // Sends one control; a lost answer is checked at once.
    TKontrollResult SendeKontrolle(const TOffeneKontrolle& AKontrolle,
                                   const std::function<bool(int& APakStatus)>& ASenden);
    // Looks for the open control among the order's records on the server.
    // Found: kaGespeichert; not there: kaNichtGespeichert; both end it. When the
    // records cannot be loaded, or a container's control is not there but may
    // still arrive, it stays open: kaUngewiss.
    TKontrollResult KlaereOffeneKontrolle();
    // Before a new control: an open one is checked first. None when the new one
    // may be sent; else the result to give (still unknown, or the new control is
    // the open one, found saved).
    std::optional<TKontrollResult> VorDerKontrolle(const TOffeneKontrolle& ANeu);
    void KontrolleGespeichert(const TOffeneKontrolle& AKontrolle, int APakStatus);
    // Sets or ends the open control, in the working notes as well.
    void SetzeOffeneKontrolle(const std::optional<TOffeneKontrolle>& AKontrolle);
    void LiesOffeneKontrolle(std::int64_t ASteadyNowMs, const QDateTime& AWandJetzt);

    TKalvioModulEnvironment m_environment;
    bool m_initializing = false;
    bool m_runInIde = false;
    int m_userId = 0;
    QString m_userName;
    int m_lastPakIdNr = 0;
    int m_lastPapdIdNr = 0;
    TvykBigBagModus m_bigBagModus = TvykBigBagModus::bbmWiegung;

    std::unique_ptr<TvykRegistry> m_registry;
    std::unique_ptr<TConfig> m_config;
    std::unique_ptr<TMerkInfos> m_merkInfos;
    std::unique_ptr<TBigBagLogFile> m_logFile;
    std::unique_ptr<TvykWaageBigBag> m_waageBigBag;
    std::unique_ptr<TKalvioModulLists, TKalvioModulListsDeleter> m_lists;
    std::unique_ptr<TKalvioModulLabels, TKalvioModulLabelsDeleter> m_labels;
    TvykMemTable m_memUsers;
    TvykMemTable m_memWorkFlowID;
    QString m_loginFehler;
    QString m_startFehler;
    std::optional<TSpeicherVersuch> m_offenerVersuch;
    std::optional<TOffeneBuchung> m_offeneBuchung;
    std::optional<TOffeneKontrolle> m_offeneKontrolle;
    // Orders whose stock posting (from the control or the automatic one) was
    // sent without a usable answer; also in the working notes.
    QMap<int, TOffenerAusgang> m_ungewisseBuchungen;
};
