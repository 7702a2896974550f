/*
 * Starts and ends the process's one weighing module, logs the operator in and links the
 * configuration, the working notes, the log file and the work-flow table. The constructor builds
 * in order of need: log file, configuration and notes exist before the BigBag component that uses
 * them, and the instance pointer is set last. A problem in the configuration does not stop the
 * start; it is kept, and IsUserOk answers with it. A successful log-in sets the user id that the
 * token of the later "Ping" carries. The destructor saves first, then cuts the callbacks, then
 * frees the objects.
 */
#include "core/KalvioModul.h"

#include "appserver/AppServerAuth.h"
#include "bigbag/OpcUaSettings.h"
#include "bigbag/PlcNodeIds.h"
#include "core/BigBagLogFile.h"
#include "core/Config.h"
#include "core/MerkInfos.h"
#include "foundation/ProgramPaths.h"
#include "foundation/Registry.h"
#include "foundation/Trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

// Not owned. Set as the constructor's last step and cleared by the destructor, so a module whose
// constructor threw is never handed out, and GetInstance still throws while the constructor runs.
TKalvioModul* s_instance = nullptr;

// A tracer attached to this process (gdb, an IDE's debugger).
bool RunsUnderDebugger() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    while (!status.atEnd()) {
        const QByteArray line = status.readLine();
        if (line.startsWith("TracerPid:")) {
            return line.mid(10).trimmed().toInt() != 0;
        }
    }
    return false;
}

}  // namespace

TKalvioModul::TKalvioModul(TKalvioModulEnvironment environment)
    : m_environment(std::move(environment)) {
    // Checked before anything is touched: a second module would otherwise replace the first one's
    // error hook and, on failing, clear it.
    if (s_instance != nullptr) {
        throw std::logic_error("TKalvioModul: the weighing module exists already");
    }
    TInitializingScope initializing(*this);
    const TvykTraceScope trace(TvykTrace::Main(), QStringLiteral("TKalvioModul.DataModuleCreate"));

    // The defaults are written into m_environment itself, so that the log file, the notes and the
    // BigBag setup below work with the same folder and clock.
    if (m_environment.ProgramFolder.isEmpty()) {
        m_environment.ProgramFolder = vykProgramPaths::ProgramFolder();
    }
    if (!m_environment.Clock) {
        m_environment.Clock = [] { return QDateTime::currentDateTime(); };
    }
    const QDir folder(m_environment.ProgramFolder);
    m_logFile = std::make_unique<TBigBagLogFile>(folder.filePath(QStringLiteral("log")),
                                                 m_environment.Clock);
    m_runInIde = RunsUnderDebugger();

    m_registry = TvykRegistry::CreateWithApp(kRegistryAppName);
    m_config = m_environment.ConfigFileName.isEmpty()
                   ? std::make_unique<TConfig>()
                   : std::make_unique<TConfig>(m_environment.ConfigFileName);

    // Only recorded and traced, not thrown: the program still comes up, and the operator reads the
    // reason at the log-in.
    m_startFehler = EinstellungsFehler(m_config->Ini());  // the file as the configuration read it
    if (!m_startFehler.isEmpty()) {
        TvykTrace::Main().LogError(QStringLiteral("TKalvioModul: ") + m_startFehler);
    }

    // The notes must be open before LiesOffeneAusgaenge, which takes the outcomes left open by the
    // last run from them, and before CreateWaageBigBag, which hands their file to the component.
    m_merkInfos = std::make_unique<TMerkInfos>(folder.filePath(TMerkInfos::kFileName));
    m_lastPakIdNr = m_merkInfos->LastPakIdNr();
    m_lastPapdIdNr = m_merkInfos->LastPapdIdNr();
    LiesOffeneAusgaenge();

    m_bigBagModus = TvykBigBagModus::bbmWiegung;
    if (m_config->ViewModus() == TViewModus::vmBigBagWiegung) {
        CreateWaageBigBag();
    }

    // The hook holds a bare this, so it must be emptied before the module goes, on the failure
    // path below as well as in the destructor. An error raised by LoadUsers already arrives here
    // but goes no further, as nobody can have set OnNewAppServerError yet.
    TvykAppServerFunctions::SetOnAppServerError(
        [this](const TvykAppServerErrorMessage& message) { DoNewAppServerError(message); });

    m_memWorkFlowID.AddFieldDef(QStringLiteral("VIEWID"), TFieldType::ftInteger);
    m_memWorkFlowID.AddFieldDef(QStringLiteral("VIEWCAPTION"), TFieldType::ftString, 255);
    m_memWorkFlowID.AddFieldDef(QStringLiteral("WORKFLOWID"), TFieldType::ftString, 255);
    m_memWorkFlowID.SetAfterPost([this](TvykMemTable&) { memWorkFlowIDAfterPost(); });

    // A false result is not looked at: without a user list the module is still made. Only an
    // exception ends the construction.
    try {
        LoadUsers();
    } catch (...) {
        // A module that was never made must not stay in the command layer's hook.
        TvykAppServerFunctions::SetOnAppServerError({});
        // The destructor does not run for an object whose constructor throws, which is why the
        // hook is emptied by hand above. The members built so far are still destroyed.
        throw;
    }
    s_instance = this;
}

TKalvioModul::~TKalvioModul() {
    const TvykTraceScope trace(TvykTrace::Main(), QStringLiteral("TKalvioModul.DataModuleDestroy"));
    // The places are written while the component is still active and the notes still exist;
    // m_merkInfos is freed only further down.
    if (m_waageBigBag) {
        for (int platz = 0; platz < kPlcPlaceCount; ++platz) {
            m_waageBigBag->MerkInfosWrite(platz);
        }
        m_waageBigBag->SetActive(false);
    }
    // No server error may reach a module that is going.
    TvykAppServerFunctions::SetOnAppServerError({});
    OnNewAppServerError = nullptr;
    OnCanGoToWaageView = nullptr;
    OnStartWaage = nullptr;
    m_memWorkFlowID.SetAfterPost(nullptr);
    if (m_offenerVersuch) {
        // The notes keep it: the next start checks it before anything is saved.
        TvykTrace::Main().LogWarning(
            QStringLiteral("TKalvioModul: ending with an open save (%1); it is checked at the "
                           "next start")
                .arg(m_offenerVersuch->Beschreibung()));
    }

    // The order matters: the BigBag component was given the file of m_merkInfos and logs through
    // m_logFile, so it goes before both. The log file goes last, so that a line written while the
    // others are being freed still finds it.
    m_labels.reset();
    m_waageBigBag.reset();
    m_merkInfos.reset();
    m_config.reset();
    m_registry.reset();
    m_lists.reset();
    m_logFile.reset();
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

TKalvioModul& TKalvioModul::GetInstance() {
    if (s_instance == nullptr) {
        throw std::logic_error("TKalvioModul: the weighing module has not been created");
    }
    return *s_instance;
}

bool TKalvioModul::InstanceExists() {
    return s_instance != nullptr;
}

// Needs m_config, m_merkInfos and m_logFile. The constructor calls it only in the view mode
// vmBigBagWiegung; in the others WaageBigBag() stays null.
void TKalvioModul::CreateWaageBigBag() {
    m_waageBigBag = std::make_unique<TvykWaageBigBag>(
        m_merkInfos->File(), TvykBigBagOpcUaSettings::Read(m_config->Ini()), nullptr,
        m_environment.BigBag);
    m_waageBigBag->SetTestModus(m_config->BigBagTestOhneAnlage);
    // Test mode and log hook are set before SetActive, so that messages from the activation
    // already reach the log file.
    m_waageBigBag->OnLogfileInfo = [this](const QString& text) { WriteToLogFile(text); };
    m_waageBigBag->SetActive(true);
    // Counterpart of the MerkInfosWrite loop in the destructor. It must come before the mirrors
    // and the log lines below, which take their values from the places read here.
    for (int platz = 0; platz < kPlcPlaceCount; ++platz) {
        m_waageBigBag->MerkInfosRead(platz);
    }
    TvykSSDB_PLS_RCV& terminalToPlc = m_waageBigBag->SSDB_PLS_RCV();
    TvykSSDB_PLS_SND& plcToTerminal = m_waageBigBag->SSDB_PLS_SND();
    if (m_waageBigBag->TestModus()) {
        // Without a line the mirrors already show the stored assignments.
        for (int platz = 0; platz < kPlcPlaceCount; ++platz) {
            plcToTerminal.Lagerort(platz).SetMirror_ArtikelNr(
                terminalToPlc.Lagerort(platz).ArtikelNr);
        }
        // A free place (reference 0) mirrors no batch: "0" would count as taken.
        for (int platz = 0; platz < kPlcPlaceCount; ++platz) {
            // The mirror holds the reference as text: 4711 becomes "4711", while 0 becomes an
            // empty string.
            const int lzrIdNr = terminalToPlc.Lagerort(platz).LzrIdNr;
            plcToTerminal.Lagerort(platz).SetMirror_Chargencode(
                lzrIdNr != 0 ? QString::number(lzrIdNr) : QString());
        }
    }
    for (int platz = 0; platz < kPlcPlaceCount; ++platz) {
        WriteToLogFile(QStringLiteral("Create Merkinfo Platz %1 Lbs: %2")
                           .arg(platz)
                           .arg(terminalToPlc.Lagerort(platz).LbsIdNr));
    }
}

void TKalvioModul::DoNewAppServerError(const TvykAppServerErrorMessage& message) {
    if (OnNewAppServerError) {
        // The handler gets a copy of its own, so a change to the sender's message while the
        // handler runs does not reach it.
        const TvykAppServerErrorMessage copy = message;
        OnNewAppServerError(copy);
    }
}

// ---------------------------------------------------------------------------
// Log-in, users, connection

bool TKalvioModul::LoadUsers() {
    TvykTrace::Main().LogMessage(QStringLiteral("FConfig.XmlServer: ") + m_config->XmlServer);
    // Closed before the outcome is known: the earlier list is given up even when the new load
    // fails.
    m_memUsers.Close();
    TvykAppServerCmdParams params;
    params.Init();  // the command layer supplies the internal token
    params.Host = m_config->XmlServer;
    params.Cmd = QStringLiteral("GetvykUserList");
    params.CmdType = TvykASCmdType::ctXml;
    params.ParamList.Add(QStringLiteral("AppName"), kAppName);
    params.ParamList.Add(QStringLiteral("UserGroup"), QString());
    return TvykAppServerFunctions::vykAppServerCMDToDataSet(params, &m_memUsers).FSuccess;
}

QString TKalvioModul::EinstellungsFehler(const QString& AIniFileName) {
    // Reads the file afresh; the constructor uses the other overload, to judge exactly what the
    // configuration has read.
    return EinstellungsFehler(MemIniFile(AIniFileName));
}

// The checks build on each other, and the first that fails gives the text: missing, unreadable,
// empty, no key. The first three look at the file on disk, the last at the entries held in AIni,
// so a file changed after it was read is still judged by its old key.
QString TKalvioModul::EinstellungsFehler(const MemIniFile& AIni) {
    const QString& fileName = AIni.FileName();
    const QFileInfo file(fileName);
    if (!file.exists()) {
        return QStringLiteral("Die Einstellungsdatei %1 fehlt.").arg(fileName);
    }
    QFile reader(fileName);
    if (!reader.open(QIODevice::ReadOnly)) {
        return QStringLiteral("Die Einstellungsdatei %1 kann nicht gelesen werden.").arg(fileName);
    }
    // A file of nothing but blanks and line breaks counts as empty too.
    if (reader.readAll().trimmed().isEmpty()) {
        return QStringLiteral("Die Einstellungsdatei %1 ist leer.").arg(fileName);
    }
    if (TvykTokenSettings::FromIni(AIni).SigningKey.isEmpty()) {
        return QStringLiteral(
                   "In der Einstellungsdatei %1 fehlt der Schlüssel für die Anmeldung "
                   "(Abschnitt \"Token\", Eintrag \"SigningKey\").")
            .arg(fileName);
    }
    return QString();
}

// The order of the cases decides the text: the known codes come first, then the general refusal,
// then HTTP errors, then transport failures. What is left counts as an unreadable answer, for
// example code "200" without a refusal.
QString TKalvioModul::LoginFehlerText(const TvykAppServerCmdResult& AResult) {
    const QString& code = AResult.FErrorCode;
    bool isStatus = false;
    const int httpStatus = code.toInt(&isStatus);
    if (code == QLatin1String("L01")) {
        return QStringLiteral("Benutzer oder Passwort falsch. Bitte prüfen und erneut anmelden.");
    }
    if (code == QLatin1String("E04") || code == QLatin1String("C06") ||
        code == QLatin1String("E01")) {
        return QStringLiteral("Anmeldung nicht möglich: ") + AResult.FErrorText;
    }
    if (AResult.FNotCarriedOut) {
        // One arg call with both texts fills the places in a single pass, so a "%2" inside the
        // server's text is not replaced. Two chained calls would replace it.
        return QStringLiteral("Anmeldung vom Server abgelehnt: %1 (%2)")
            .arg(AResult.FErrorText, code);
    }
    // With code "503" and text "Service Unavailable" the operator reads "Serverfehler (HTTP 503
    // Service Unavailable)".
    if (isStatus && httpStatus >= 300) {
        return QStringLiteral("Anmeldung nicht möglich: Serverfehler (HTTP %1 %2).")
            .arg(code, AResult.FErrorText);
    }
    // "???" is a transport failure, already said in German, unless the answer was
    // neither XML nor JSON.
    if (code == QLatin1String("???") && AResult.FErrorText != QLatin1String("not implemented")) {
        return QStringLiteral("Anmeldung nicht möglich: ") + AResult.FErrorText;
    }
    return QStringLiteral("Anmeldung nicht möglich: die Antwort des Servers ist nicht lesbar (%1).")
        .arg(AResult.ErrorCodeText());
}

// Checks what can be known without the server first, then sends the log-in. Each way out with
// false leaves a text in m_loginFehler, and m_userId changes only on success, so a failed attempt
// keeps the id set before.
bool TKalvioModul::IsUserOk(const QString& AUserKz, const QString& APassword) {
    const TvykTraceScope trace(TvykTrace::Main(), QStringLiteral("TKalvioModul.IsUserOk"));
    // Cleared first, so that no text of an earlier attempt remains after a success.
    m_loginFehler.clear();
    if (!m_startFehler.isEmpty()) {
        // Not worth a try: the server would refuse it, and the operator would look
        // for a wrong password.
        m_loginFehler = m_startFehler;
        return false;
    }
    if (m_config->XmlServer.isEmpty()) {
        m_loginFehler = QStringLiteral("Anmeldung nicht möglich: keine Serveradresse eingestellt.");
        return false;
    }
    TvykAppServerCmdParams params;
    params.InitVykUserMode();
    params.Host = m_config->XmlServer;
    params.Cmd = QStringLiteral("LoginAppServer");
    params.CmdType = TvykASCmdType::ctXml;
    // No user is known before the log-in, so this token cannot carry m_userId. It is made with
    // kAppName, while the command's "AppName" is kLoginAppName; the two differ in upper and lower
    // case and must not be merged.
    params.Token = TvykAppServerAuth::MakeVykUserToken(-1, QString(), kAppName).Token;
    params.ParamList.Add(QStringLiteral("User"), AUserKz);
    params.ParamList.Add(QStringLiteral("Password"), APassword);
    params.ParamList.Add(QStringLiteral("AppName"), kLoginAppName);
    const TvykAppServerCmdResult result = TvykAppServerFunctions::vykAppServerCMD(params);
    if (!result.FSuccess) {
        m_loginFehler = LoginFehlerText(result);
        return false;
    }
    // Without a user id every later command would run for nobody: refuse. A
    // negative id is a user of its own (one who may enter weights by hand).
    bool isNumber = false;
    // A missing "UserId" yields an empty string, which toInt reports as no number. So " 42 " gives
    // 42 and "-3" gives -3, while "", "abc" and "0" are refused below.
    const int userId = result.FContentParamList.FindValue(QStringLiteral("UserId"), QString())
                           .trimmed()
                           .toInt(&isNumber);
    if (!isNumber || userId == 0) {
        TvykTrace::Main().LogError(
            QStringLiteral("TKalvioModul.IsUserOk: log-in answer without a valid UserId"));
        m_loginFehler = QStringLiteral(
            "Anmeldung nicht möglich: die Antwort des Servers enthält keine gültige "
            "Benutzernummer.");
        return false;
    }
    m_userId = userId;
    return true;
}

bool TKalvioModul::AppServerConnectionTest() {
    TvykAppServerCmdParams params;
    params.InitVykUserMode();
    params.Host = m_config->XmlServer;
    params.Cmd = QStringLiteral("Ping");
    params.CmdType = TvykASCmdType::ctXml;
    // Carries m_userId, so it speaks for the operator only after IsUserOk has succeeded; before
    // that the id is 0. A false result does not tell an unreachable server from a refusal.
    params.Token = TvykAppServerAuth::MakeVykUserToken(m_userId, m_config->Mandant, kAppName).Token;
    params.ParamList.Add(QStringLiteral("test"), QStringLiteral("testvalue"));
    return TvykAppServerFunctions::vykAppServerCMD(params).FSuccess;
}

// ---------------------------------------------------------------------------
// Scale events

TvykFunctionResult TKalvioModul::CanGoToWaageView() {
    if (OnCanGoToWaageView) {
        return OnCanGoToWaageView();
    }
    return TvykFunctionResult::Ok();
}

void TKalvioModul::StartWaage() {
    if (OnStartWaage) {
        OnStartWaage();
    }
}

// ---------------------------------------------------------------------------
// Work-flow table

void TKalvioModul::FillWorkFlowTable() {
    // Rows are appended without clearing the table, so a second call would list every view mode
    // twice.
    if (!m_memWorkFlowID.Active()) {
        m_memWorkFlowID.Open();
    }
    for (auto it = m_config->ViewWorkflowIDLst.cbegin(); it != m_config->ViewWorkflowIDLst.cend();
         ++it) {
        // The ordinal of the view mode is both the stored VIEWID and the index into
        // ViewModusCaption, so the captions must stay in the order of the enum.
        const int viewId = static_cast<int>(it.key());
        m_memWorkFlowID.Append();
        m_memWorkFlowID.FieldByName(QStringLiteral("VIEWID")).SetValue(viewId);
        m_memWorkFlowID.FieldByName(QStringLiteral("VIEWCAPTION"))
            .SetValue(ViewModusCaption.at(static_cast<std::size_t>(viewId)));
        m_memWorkFlowID.FieldByName(QStringLiteral("WORKFLOWID")).SetValue(it.value());
        m_memWorkFlowID.Post();
    }
}

void TKalvioModul::memWorkFlowIDAfterPost() {
    // FillWorkFlowTable posts its rows while it walks through ViewWorkflowIDLst. Without this
    // return each of those posts would write into the very map being walked.
    if (m_initializing) {
        return;
    }
    // Runs from the table's post (a grid edit): nothing may escape into the caller.
    // The rows are read without moving the cursor, which the grid follows.
    try {
        // Takes over all rows, not just the posted one; entries that did not change are written
        // again with the same value.
        m_memWorkFlowID.ForEachRecord([this](const TvykRecordRef& row) {
            bool isNumber = false;
            const int viewId = row.Value(QStringLiteral("VIEWID")).toInt(&isNumber);
            // Checked before the cast, so that only ordinals from 0 to kViewModusCount - 1 become
            // a TViewModus. Other rows are skipped and leave the configuration as it was.
            if (isNumber && viewId >= 0 && viewId < kViewModusCount) {
                m_config->ViewWorkflowIDLst[static_cast<TViewModus>(viewId)] =
                    row.Value(QStringLiteral("WORKFLOWID")).toString();
            }
        });
    } catch (const std::exception& error) {
        TvykTrace::Main().LogException(QStringLiteral("TKalvioModul.memWorkFlowIDAfterPost"),
                                       error);
    }
}

// ---------------------------------------------------------------------------
// Working notes and log

TvykFunctionResult TKalvioModul::SetLastPapdIdNr(int value) {
    // The memory value changes even when the write fails; the result reports that. SetLastPakIdNr
    // writes nothing itself, so it has to be called before this for both ids to reach the notes as
    // a pair.
    m_lastPapdIdNr = value;
    return m_merkInfos->WriteLastEtikett(m_lastPakIdNr, value);
}

bool TKalvioModul::ReadMerkInfoBigBagInfo(int& APaIdNr, int& AVorgang) const {
    return m_merkInfos->ReadBigBagInfo(APaIdNr, AVorgang);
}

TvykFunctionResult TKalvioModul::WriteMerkInfoStartBigBagInfos(int APaIdNr, int AVorgang) {
    return m_merkInfos->WriteStartBigBagInfos(APaIdNr, AVorgang);
}

TvykFunctionResult TKalvioModul::WriteMerkInfoClearBigBagInfos() {
    return m_merkInfos->WriteClearBigBagInfos();
}

TvykFunctionResult TKalvioModul::WriteToLogFile(const QString& AInfo) {
    // Also serves the BigBag component through OnLogfileInfo, so m_logFile must exist for as long
    // as that component does.
    return m_logFile->Write(AInfo);
}

QStringList TKalvioModul::LogFileLines() const {
    return m_logFile->Lines();
}
