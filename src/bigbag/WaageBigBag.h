#pragma once

#include "bigbag/BigBagLine.h"
#include "bigbag/DosingSequence.h"
#include "bigbag/OpcUaSettings.h"
#include "bigbag/StoragePlaces.h"
#include "foundation/FunctionResult.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>

class MemIniFile;
class TvykUaNodeWriter;

using TvykBigBagLogMsgEvent = std::function<void(TvykLogType kind, const QString& text)>;
using TvykBigBagLogFileInfoEvent = std::function<void(const QString& text)>;

// What the component takes from outside; tests replace the PLC client and the
// millisecond clock.
struct TvykWaageBigBagEnvironment {
    // Makes the OPC UA client for an endpoint url, each time the component is
    // switched on. Default: the opc.tcp client with the given settings.
    std::function<std::unique_ptr<IvykUaClient>(const QString& url)> CreateClient;
    // Millisecond tick count, wrapping at 2^32. Default: the process's.
    std::function<std::uint32_t()> TickCount;
};

Q_DECLARE_METATYPE(TvykBigBagDosingResult)

// The terminal's link to the BigBag filling line. Every 1000 ms while switched on
// it toggles and writes its life bit, reads the PLC block, decides whether the
// PLC is online (its life bit changed within the last 10 s), confirms pending
// storage-place assignments and drives the dosing run's wait for the PLC's
// acknowledgement. Changes reach the rest of the terminal through the signals
// below. In test mode there is no PLC: nothing is sent or read, and the values
// the PLC would report are set into the PLC-to-terminal image directly.
class TvykWaageBigBag final : public QObject, private IvykBigBagLine {
    Q_OBJECT

public:
    static constexpr int kReadIntervalMs = 1000;
    static constexpr std::uint32_t kOnlineWindowMs = 10000;

    TvykWaageBigBag(MemIniFile& merkInfos, TvykBigBagOpcUaSettings settings,
                    QObject* owner = nullptr, TvykWaageBigBagEnvironment environment = {});
    ~TvykWaageBigBag() override;
    TvykWaageBigBag(const TvykWaageBigBag&) = delete;
    TvykWaageBigBag& operator=(const TvykWaageBigBag&) = delete;

    // Switching on connects to the PLC (not in test mode) and starts the cycle;
    // without Url it reports "Keine Url angegeben" and stays off. A PLC that
    // cannot be reached leaves the component on and offline; it is connected
    // again with growing pauses.
    bool Active() const override { return m_active; }
    void SetActive(bool active);
    bool Online() const { return m_online; }
    const QString& Url() const { return m_url; }
    void SetUrl(const QString& url) { m_url = url; }
    bool TestModus() const override { return m_testModus; }
    void SetTestModus(bool testModus) { m_testModus = testModus; }

    TvykSSDB_PLS_RCV& SSDB_PLS_RCV() override { return m_rcv; }
    TvykSSDB_PLS_SND& SSDB_PLS_SND() override { return m_snd; }

    // Notices to listeners. Each is a Qt signal whose first argument is the
    // sender; they are raised after the step that caused them (a cycle or an
    // operation) is complete, from the event loop, so a listener that waits
    // (a message, a print preview, a slow save) never holds the cycle.
    //
    // The Register.../UnRegister... pairs connect and disconnect a listener's
    // method (taking the sender alone or the signal's full arguments) with a
    // unique connection: registering twice keeps one connection, one
    // unregistration removes it, and a destroyed listener is disconnected by Qt.
    template <typename T, typename Method>
    void RegisterOnChangeData(T* listener, Method method) {
        Listen(&TvykWaageBigBag::ChangeData, listener, method);
    }
    template <typename T, typename Method>
    void UnRegisterOnChangeData(T* listener, Method method) {
        disconnect(this, &TvykWaageBigBag::ChangeData, listener, method);
    }
    template <typename T, typename Method>
    void RegisterOnChangeOnline(T* listener, Method method) {
        Listen(&TvykWaageBigBag::ChangeOnline, listener, method);
    }
    template <typename T, typename Method>
    void UnRegisterOnChangeOnline(T* listener, Method method) {
        disconnect(this, &TvykWaageBigBag::ChangeOnline, listener, method);
    }
    template <typename T, typename Method>
    void RegisterOnFinished(T* listener, Method method) {
        Listen(&TvykWaageBigBag::Finished, listener, method);
    }
    template <typename T, typename Method>
    void UnRegisterOnFinished(T* listener, Method method) {
        disconnect(this, &TvykWaageBigBag::Finished, listener, method);
    }
    template <typename T, typename Method>
    void RegisterOnRunAborted(T* listener, Method method) {
        Listen(&TvykWaageBigBag::RunAborted, listener, method);
    }
    template <typename T, typename Method>
    void UnRegisterOnRunAborted(T* listener, Method method) {
        disconnect(this, &TvykWaageBigBag::RunAborted, listener, method);
    }
    template <typename T, typename Method>
    void RegisterOnNotConfirmed(T* listener, Method method) {
        Listen(&TvykWaageBigBag::NotConfirmed, listener, method);
    }
    template <typename T, typename Method>
    void UnRegisterOnNotConfirmed(T* listener, Method method) {
        disconnect(this, &TvykWaageBigBag::NotConfirmed, listener, method);
    }

    // Queued to the main thread; nothing in the terminal sets it today.
    TvykBigBagLogMsgEvent OnLoggin;
    // The weighing module's log-file writer.
    TvykBigBagLogFileInfoEvent OnLogfileInfo;

    // One cycle; the timer runs it every 1000 ms while the component is on. A
    // cycle that is still running (a handler waiting and pumping messages) is
    // not entered a second time: that tick is skipped.
    void TimerReadTimer();

    // Dosing (see TvykDosingSequence). Step 1 refuses while a run is active.
    // Step 3 and Cancel return whether the PLC took the command (true in test
    // mode); step 3 ends the run on the terminal's side in either case.
    TvykFunctionResult DoDosierung_Step1(int lagerort, double sollwert, double gfUmschaltung,
                                         double nachlauf, int grobStrom, int feinStrom);
    bool DoDosierung_Step3();
    bool DoDosierung_Cancel();
    // A run is set up: from step 1 until step 3, the acknowledgement's
    // time-out or the PLC losing it.
    bool DosingActive() const { return m_dosing.Active(); }
    bool FbDosierung1() const { return m_dosing.FbDosierung1(); }
    bool FbDosierung2() const { return m_dosing.FbDosierung2(); }
    // The PLC refused the end of the last run (command 9); the component sends
    // it again at every tick until the PLC takes it.
    bool EndeOffen() const { return m_dosing.EndeOffen(); }
    // The PLC block was read since the component was switched on (always in
    // test mode): until then its values are the image's initial ones.
    bool PlcGelesen() const { return m_testModus || m_blockGelesen; }

    // Storage places (see TvykStoragePlaces).
    TvykFunctionResult DoLagerortSet1(const QString& artikelNr, int lzrIdNr, int lagerort);
    // Refused (with the reason) for the place of a dose that is still set up;
    // the PLC's own request to clear (its place status 3) is always taken.
    TvykFunctionResult DoLagerortClear(int platz);
    void MerkInfosRead(int lagerort);
    bool MerkInfosWrite(int lagerort);
    bool FbSetzLagerort(int lagerort) const { return m_places.FbSetzLagerort(lagerort); }

    // One PLC variable, typed as the PLC declares it; false while off, in test
    // mode or when the PLC did not take the value.
    bool WriteNodeValue(const QString& nodeId, const QVariant& value) override;

    // Calls every data handler with no sender (status window's test button).
    void DoTestDataChange();
    // Test writes: only in test mode, through the image's setters.
    void WriteTestDosierungOK(bool ok);
    void WriteTestGewichtBrutto(double gewicht);
    void WriteTestGewichtIst(double gewicht);
    void WriteTestStatus(int status);
    // In test mode the place status in the image, otherwise the PLC's own place
    // status variable.
    void WriteTestLagerortstatus(int lagerort, int status);
    void DoTest() {}
    void DoDosierung_Abbrechen() {}

    void DoBigBagLog(TvykLogType kind, const QString& text) override;
    void DoLogFileInfo(const QString& text) override;

signals:
    // Values of the images changed. Sender: the PLC-to-terminal image or one of
    // its places (TvykLagerort_SND), the component after its own reactions, or
    // nullptr (DoTestDataChange).
    void ChangeData(QObject* sender);
    // Online() changed; sender: the component.
    void ChangeOnline(QObject* sender);
    // A dose is finished: once per run, only while the PLC doses (after command
    // 1), with the values of a complete, good read. Its dosed weight is 0 when
    // the line's weight never moved after the line took the run (the weight of
    // an earlier run it still showed). The learned after-run is in the place
    // and in the working notes already.
    void Finished(QObject* sender, const TvykBigBagDosingResult& result);
    // A run ended without being finished: the PLC never acknowledged the dosing
    // data, it fell back to idle (status 0, also after a restart) while dosing,
    // or step 3 ended it from outside (the status window). The run is idle
    // again and its set-points are reset; reason is an operator text. stand
    // holds the run's place, its tare and, as Istgewicht_Dosierung, the
    // highest weight that counted for the run (what went out): 0 when the
    // line never took it or its weight never moved after.
    void RunAborted(QObject* sender, const QString& reason, const TvykBigBagDosingResult& stand);
    // The PLC did not mirror the assignment of place lagerort (0 to 3) within
    // a few cycles; reason is an operator text.
    void NotConfirmed(QObject* sender, int lagerort, const QString& reason);

private:
    template <typename Signal, typename T, typename Method>
    void Listen(Signal signal, T* listener, Method method) {
        static_assert(std::is_base_of_v<QObject, T>, "a listener is a QObject");
        connect(this, signal, listener, method, Qt::UniqueConnection);
    }

    // Counts the steps in progress (a cycle, an operation); notices wait for the
    // outermost one to end.
    class BusyScope {
    public:
        explicit BusyScope(TvykWaageBigBag& owner) : m_owner(owner) { ++m_owner.m_busy; }
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        TvykWaageBigBag& m_owner;
    };

    void Notice(std::function<void()> raise);
    void ScheduleNotices();
    void DeliverNotices();

    void SwitchClient(bool on);
    void WriteLifebit();
    void DoOnChange();
    void ReadBlock();
    void CheckOnline();
    void SetOnline(bool online);
    void NotifyChangeData(QObject* sender);
    void OnChangePlsSnd(TvykPlsSndChangeType change);
    void OnPlcStatus();
    void DeliverPendingFinished();

    TvykBigBagOpcUaSettings m_settings;
    TvykWaageBigBagEnvironment m_environment;
    bool m_active = false;
    bool m_online = false;
    bool m_testModus = false;
    QString m_url;
    TvykSSDB_PLS_RCV m_rcv;
    TvykSSDB_PLS_SND m_snd;
    std::unique_ptr<IvykUaClient> m_client;
    std::unique_ptr<TvykUaNodeWriter> m_writer;
    QTimer m_timerRead;
    std::deque<std::function<void()>> m_notices;
    int m_busy = 0;
    bool m_noticesScheduled = false;
    TvykDosingSequence m_dosing{*this};
    TvykStoragePlaces m_places;
    bool m_inCycle = false;
    bool m_readingBlock = false;
    // The PLC answered since the component was switched on; until then the
    // line is offline.
    bool m_plcReached = false;
    // A finished status seen while the PLC doses, delivered after a read in
    // which every value was good.
    bool m_finishedPending = false;
    bool m_blockGelesen = false;
};
