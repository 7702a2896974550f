#pragma once

#include "bigbag/BigBagLine.h"
#include "bigbag/DosingSequence.h"
#include "bigbag/NotifyEventList.h"
#include "bigbag/OpcUaSettings.h"
#include "bigbag/StoragePlaces.h"
#include "foundation/FunctionResult.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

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

// The terminal's link to the BigBag filling line. Every 1000 ms while switched on
// it toggles and writes its life bit, reads the PLC block, decides whether the
// PLC is online (its life bit changed within the last 10 s), confirms pending
// storage-place assignments and drives the dosing run's wait for the PLC's
// acknowledgement. Changes reach the rest of the terminal through listener
// lists (data changed, online changed, dosing finished, dosing data not
// acknowledged). In test mode there is no PLC: nothing is sent or read, and the
// values the PLC would report are set into the PLC-to-terminal image directly.
class TvykWaageBigBag final : public QObject, private IvykBigBagLine {
public:
    static constexpr int kReadIntervalMs = 1000;
    static constexpr std::uint32_t kOnlineWindowMs = 10000;

    TvykWaageBigBag(MemIniFile& merkInfos, TvykBigBagOpcUaSettings settings,
                    QObject* owner = nullptr, TvykWaageBigBagEnvironment environment = {});
    ~TvykWaageBigBag() override;
    TvykWaageBigBag(const TvykWaageBigBag&) = delete;
    TvykWaageBigBag& operator=(const TvykWaageBigBag&) = delete;

    // Switching on connects to the PLC (not in test mode) and starts the cycle;
    // without Url it reports "Keine Url angegeben" and stays off.
    bool Active() const override { return m_active; }
    void SetActive(bool active);
    bool Online() const { return m_online; }
    const QString& Url() const { return m_url; }
    void SetUrl(const QString& url) { m_url = url; }
    bool TestModus() const override { return m_testModus; }
    void SetTestModus(bool testModus) { m_testModus = testModus; }

    TvykSSDB_PLS_RCV& SSDB_PLS_RCV() override { return m_rcv; }
    TvykSSDB_PLS_SND& SSDB_PLS_SND() override { return m_snd; }

    // Listener lists; a handler (object and method) is kept once.
    template <typename T>
    void RegisterOnChangeData(T* object, TvykNotifyEventList::Method<T> method) {
        m_listOnChangeData.Add(object, method);
    }
    template <typename T>
    void UnRegisterOnChangeData(T* object, TvykNotifyEventList::Method<T> method) {
        m_listOnChangeData.Remove(object, method);
    }
    template <typename T>
    void RegisterOnChangeOnline(T* object, TvykNotifyEventList::Method<T> method) {
        m_listOnChangeOnline.Add(object, method);
    }
    template <typename T>
    void UnRegisterOnChangeOnline(T* object, TvykNotifyEventList::Method<T> method) {
        m_listOnChangeOnline.Remove(object, method);
    }
    template <typename T>
    void RegisterOnFinished(T* object, TvykNotifyEventList::Method<T> method) {
        m_listOnFinished.Add(object, method);
    }
    template <typename T>
    void UnRegisterOnFinished(T* object, TvykNotifyEventList::Method<T> method) {
        m_listOnFinished.Remove(object, method);
    }
    // Handlers told that the set-points were reset because the PLC did not
    // acknowledge them; TvykDosingSequence::kDosierdatenTimeoutText says so to
    // the operator.
    template <typename T>
    void RegisterOnDosierdatenTimeout(T* object, TvykNotifyEventList::Method<T> method) {
        m_listOnDosierdatenTimeout.Add(object, method);
    }
    template <typename T>
    void UnRegisterOnDosierdatenTimeout(T* object, TvykNotifyEventList::Method<T> method) {
        m_listOnDosierdatenTimeout.Remove(object, method);
    }

    // Queued to the main thread; nothing in the terminal sets it today.
    TvykBigBagLogMsgEvent OnLoggin;
    // The weighing module's log-file writer.
    TvykBigBagLogFileInfoEvent OnLogfileInfo;

    // One cycle; the timer runs it every 1000 ms while the component is on. A
    // cycle that is still running (a handler waiting and pumping messages) is
    // not entered a second time: that tick is skipped.
    void TimerReadTimer();

    // Dosing (see TvykDosingSequence).
    TvykFunctionResult DoDosierung_Step1(int lagerort, double sollwert, double gfUmschaltung,
                                         double nachlauf, int grobStrom, int feinStrom);
    void DoDosierung_Step3();
    void DoDosierung_Cancel();
    bool FbDosierung1() const { return m_dosing.FbDosierung1(); }
    bool FbDosierung2() const { return m_dosing.FbDosierung2(); }

    // Storage places (see TvykStoragePlaces).
    TvykFunctionResult DoLagerortSet1(const QString& artikelNr, int lzrIdNr, int lagerort);
    void DoLagerortClear(int platz);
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

private:
    bool SwitchClient(bool on);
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
    TvykNotifyEventList m_listOnChangeData;
    TvykNotifyEventList m_listOnChangeOnline;
    TvykNotifyEventList m_listOnFinished;
    TvykNotifyEventList m_listOnDosierdatenTimeout;
    TvykDosingSequence m_dosing{*this};
    TvykStoragePlaces m_places;
    bool m_inCycle = false;
    bool m_readingBlock = false;
    // A finished status seen during a read step, delivered once the step has
    // stored all of its values.
    bool m_finishedPending = false;
};
