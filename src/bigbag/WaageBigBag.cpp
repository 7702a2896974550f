#include "bigbag/WaageBigBag.h"

#include "bigbag/PlcBlockReader.h"
#include "bigbag/PlcNodeIds.h"
#include "bigbag/UaNodeWriter.h"
#include "foundation/Trace.h"

#include <exception>

namespace {

QString LogTypeName(TvykLogType kind) {
    return QString::fromLatin1(vykEnumText(vykLogTypeIdentifiers, kind));
}

QString ChangeTypeName(TvykPlsSndChangeType change) {
    switch (change) {
        case TvykPlsSndChangeType::cseLagerStatus0:
            return QStringLiteral("cseLagerStatus0");
        case TvykPlsSndChangeType::cseLagerStatus1:
            return QStringLiteral("cseLagerStatus1");
        case TvykPlsSndChangeType::cseLagerStatus2:
            return QStringLiteral("cseLagerStatus2");
        case TvykPlsSndChangeType::cseLagerStatus3:
            return QStringLiteral("cseLagerStatus3");
        case TvykPlsSndChangeType::sctStatus:
            return QStringLiteral("sctStatus");
        case TvykPlsSndChangeType::cstIstGewicht:
            return QStringLiteral("cstIstGewicht");
    }
    return QString();
}

bool IsFinishedStatus(int status) {
    return status == 11 || status == 13;
}

constexpr int kPlaceStatusClear = 3;

}  // namespace

TvykWaageBigBag::TvykWaageBigBag(MemIniFile& merkInfos, TvykBigBagOpcUaSettings settings,
                                 QObject* owner, TvykWaageBigBagEnvironment environment)
    : QObject(owner),
      m_settings(std::move(settings)),
      m_environment(std::move(environment)),
      m_url(m_settings.Endpoint),
      m_places(*this, merkInfos) {
    if (!m_environment.CreateClient) {
        m_environment.CreateClient = [settings = m_settings](const QString& url) {
            return vykCreateBigBagUaClient(settings, url);
        };
    }
    if (!m_environment.TickCount) {
        m_environment.TickCount = &TvykSSDB_PLS_SND::TickCount;
    }
    m_snd.SetTickSource(m_environment.TickCount);
    m_snd.OnChangeData = [this](QObject* sender) { NotifyChangeData(sender); };
    m_snd.OnChangeState = [this](TvykPlsSndChangeType change) { OnChangePlsSnd(change); };
    m_dosing.OnFinished = [this](const TvykBigBagDosingResult& result) {
        // The learned after-run must survive a crash, not only a regular shut-down.
        m_places.MerkInfosWrite(result.Lagerort);
        Notice([this, result] { emit Finished(this, result); });
    };
    m_dosing.OnAborted = [this](const QString& reason) {
        TvykBigBagDosingResult stand;
        stand.Lagerort = m_dosing.Lagerort();
        stand.Tara = m_snd.Tara();
        // Read when the notice is raised: the weights of the whole cycle that
        // reported the loss are stored by then. The run's count is taken now,
        // before a new run could start it afresh.
        Notice([this, reason, stand, dosiert = m_dosing.Dosiert()]() mutable {
            stand.Status = m_snd.Status();
            stand.Bruttogewicht = m_snd.Bruttogewicht();
            stand.Istgewicht_Dosierung = dosiert.Highest(m_snd.Istgewicht_Dosierung());
            emit RunAborted(this, reason, stand);
        });
    };
    m_places.OnNotConfirmed = [this](int lagerort, const QString& reason) {
        Notice([this, lagerort, reason] { emit NotConfirmed(this, lagerort, reason); });
    };
    m_timerRead.setInterval(kReadIntervalMs);
    connect(&m_timerRead, &QTimer::timeout, this, &TvykWaageBigBag::TimerReadTimer);
}

TvykWaageBigBag::~TvykWaageBigBag() {
    m_timerRead.stop();
    SwitchClient(false);
    // The image outlives nothing that its events could still reach.
    m_snd.OnChangeData = nullptr;
    m_snd.OnChangeState = nullptr;
}

// ---------------------------------------------------------------------------
// Switching on and off

void TvykWaageBigBag::SetActive(bool active) {
    if (active == m_active) {
        return;
    }
    BusyScope busy(*this);
    if (active && m_url.trimmed().isEmpty()) {
        DoBigBagLog(TvykLogType::ltFehler, QStringLiteral("Keine Url angegeben"));
        return;
    }
    m_active = active;
    if (active) {
        m_timerRead.start();
        // The line counts as online for the first 10 seconds.
        m_snd.SetLifebitLastChange();
    } else {
        m_timerRead.stop();
        m_finishedPending = false;
        m_blockGelesen = false;
        SetOnline(false);
        m_snd.Init();
    }
    if (m_testModus) {
        return;
    }
    SwitchClient(active);
}

void TvykWaageBigBag::SwitchClient(bool on) {
    if (!on) {
        m_writer.reset();
        if (m_client) {
            m_client->Disconnect();
        }
        m_plcReached = false;
        return;
    }
    m_client = m_environment.CreateClient(m_url);
    m_writer = std::make_unique<TvykUaNodeWriter>(
        *m_client, [this](TvykLogType kind, const QString& text) { DoBigBagLog(kind, text); });
    m_writer->SetActive(true);
    const TvykUaResult connected = m_client->Connect();
    m_plcReached = connected.IsGood();
    if (!m_plcReached) {
        // The line stays on and offline; the client connects again with growing
        // pauses, so a PLC that comes up later is taken without a restart.
        DoBigBagLog(TvykLogType::ltFehler,
                    QStringLiteral("TvykWaageBigBag.SetActive: ") + connected.Text());
    }
}

// ---------------------------------------------------------------------------
// The cycle

void TvykWaageBigBag::TimerReadTimer() {
    if (m_inCycle) {
        TvykTrace::Main().LogWarning(
            QStringLiteral("TvykWaageBigBag.TimerReadTimer: previous cycle still running, "
                           "tick skipped"));
        return;
    }
    m_inCycle = true;
    BusyScope busy(*this);
    // The cycle runs from the timer: an error of a listener must not leave it.
    try {
        if (!m_testModus) {
            WriteLifebit();
        }
        if (m_active) {
            DoOnChange();
        }
    } catch (const std::exception& error) {
        TvykTrace::Main().LogException(QStringLiteral("TvykWaageBigBag.TimerReadTimer"), error);
    }
    m_inCycle = false;
}

void TvykWaageBigBag::WriteLifebit() {
    m_rcv.Lifebit = !m_rcv.Lifebit;
    WriteNodeValue(TvykSSDB_PLS_RCV::NodeId(QStringLiteral("Lifebit")), m_rcv.Lifebit);
}

void TvykWaageBigBag::DoOnChange() {
    if (!m_testModus) {
        ReadBlock();
    }
    // Handlers of the read step may have switched the component off.
    if (!m_active) {
        return;
    }
    CheckOnline();
    m_places.ConfirmPending();
    if (m_active && m_dosing.FbDosierung1()) {
        m_dosing.DoDosierung_Step2();
    } else if (m_active && m_dosing.EndeOffen()) {
        m_dosing.RetryEnd();
        if (!m_dosing.EndeOffen()) {
            NotifyChangeData(this);  // the hint that the line holds the run goes
        }
    }
}

void TvykWaageBigBag::ReadBlock() {
    if (!m_client) {
        return;
    }
    TvykPlcBlockReader reader(
        *m_client, [this](TvykLogType kind, const QString& text) { DoBigBagLog(kind, text); });
    m_readingBlock = true;
    const TvykPlcBlockRead outcome = reader.ReadBlock(m_snd);
    m_readingBlock = false;
    if (outcome != TvykPlcBlockRead::Failed) {
        m_blockGelesen = true;
    }
    if (outcome != TvykPlcBlockRead::Failed && !m_plcReached) {
        // First answer after a start without the PLC: it counts as online from now.
        m_plcReached = true;
        m_snd.SetLifebitLastChange();
    }
    // A finished run is announced only with values that were all read good in
    // one cycle; otherwise it waits for the next complete read.
    if (outcome == TvykPlcBlockRead::AllGood) {
        DeliverPendingFinished();
    }
}

void TvykWaageBigBag::CheckOnline() {
    const std::uint32_t elapsed = m_environment.TickCount() - m_snd.LifebitLastChange();
    SetOnline((m_testModus || m_plcReached) && elapsed < kOnlineWindowMs);
}

void TvykWaageBigBag::SetOnline(bool online) {
    if (online != m_online) {
        m_online = online;
        Notice([this] { emit ChangeOnline(this); });
    }
}

// ---------------------------------------------------------------------------
// Notices: raised after the step in progress, from the event loop

TvykWaageBigBag::BusyScope::~BusyScope() {
    if (--m_owner.m_busy == 0) {
        m_owner.ScheduleNotices();
    }
}

void TvykWaageBigBag::Notice(std::function<void()> raise) {
    m_notices.push_back(std::move(raise));
    ScheduleNotices();
}

void TvykWaageBigBag::ScheduleNotices() {
    if (m_noticesScheduled || m_busy > 0 || m_notices.empty()) {
        return;
    }
    m_noticesScheduled = true;
    QMetaObject::invokeMethod(this, &TvykWaageBigBag::DeliverNotices, Qt::QueuedConnection);
}

void TvykWaageBigBag::DeliverNotices() {
    m_noticesScheduled = false;
    // A listener may wait in a local event loop; the cycles that run meanwhile
    // add notices, which a later delivery (also a nested one) takes from the
    // same queue, so each notice is raised once and in order.
    while (m_busy == 0 && !m_notices.empty()) {
        const std::function<void()> raise = std::move(m_notices.front());
        m_notices.pop_front();
        try {
            raise();
        } catch (const std::exception& error) {
            TvykTrace::Main().LogException(QStringLiteral("TvykWaageBigBag.DeliverNotices"), error);
        }
    }
}

// ---------------------------------------------------------------------------
// Reactions to the PLC

void TvykWaageBigBag::NotifyChangeData(QObject* sender) {
    if (sender == &m_snd) {
        m_dosing.WeightRead();
    }
    Notice([this, sender] { emit ChangeData(sender); });
}

void TvykWaageBigBag::OnChangePlsSnd(TvykPlsSndChangeType change) {
    TvykTrace::Main().LogMessage(QStringLiteral("OnChangePlsSnd: ") + ChangeTypeName(change));
    switch (change) {
        case TvykPlsSndChangeType::cseLagerStatus0:
        case TvykPlsSndChangeType::cseLagerStatus1:
        case TvykPlsSndChangeType::cseLagerStatus2:
        case TvykPlsSndChangeType::cseLagerStatus3: {
            const int place =
                static_cast<int>(change) - static_cast<int>(TvykPlsSndChangeType::cseLagerStatus0);
            if (m_snd.Lagerort(place).Status() == kPlaceStatusClear) {
                m_places.DoLagerortClear(place);
            }
            NotifyChangeData(this);
            break;
        }
        case TvykPlsSndChangeType::sctStatus:
            OnPlcStatus();
            NotifyChangeData(this);
            break;
        case TvykPlsSndChangeType::cstIstGewicht:
            break;
    }
}

void TvykWaageBigBag::OnPlcStatus() {
    const int status = m_snd.Status();
    if (status == 0) {
        m_finishedPending = false;
        m_dosing.PlcStatusIdle();
    } else if (IsFinishedStatus(status) && m_dosing.AcceptsFinished()) {
        m_finishedPending = true;
        if (!m_readingBlock) {
            DeliverPendingFinished();  // test mode: the image was set directly
        }
    }
}

void TvykWaageBigBag::DeliverPendingFinished() {
    if (!m_finishedPending) {
        return;
    }
    m_finishedPending = false;
    if (IsFinishedStatus(m_snd.Status())) {
        m_dosing.PlcFinished();
    }
}

// ---------------------------------------------------------------------------
// Operations

TvykFunctionResult TvykWaageBigBag::DoDosierung_Step1(int lagerort, double sollwert,
                                                      double gfUmschaltung, double nachlauf,
                                                      int grobStrom, int feinStrom) {
    BusyScope busy(*this);
    if (!m_dosing.Active()) {
        m_finishedPending = false;  // a finished status of an earlier run
    }
    return m_dosing.DoDosierung_Step1(lagerort, sollwert, gfUmschaltung, nachlauf, grobStrom,
                                      feinStrom);
}

bool TvykWaageBigBag::DoDosierung_Step3() {
    BusyScope busy(*this);
    m_finishedPending = false;
    const bool sent = m_dosing.DoDosierung_Step3();
    NotifyChangeData(this);  // the set-points and the run's state changed
    return sent;
}

bool TvykWaageBigBag::DoDosierung_Cancel() {
    BusyScope busy(*this);
    return m_dosing.DoDosierung_Cancel();
}

TvykFunctionResult TvykWaageBigBag::DoLagerortSet1(const QString& artikelNr, int lzrIdNr,
                                                   int lagerort) {
    BusyScope busy(*this);
    return m_places.DoLagerortSet1(artikelNr, lzrIdNr, lagerort);
}

TvykFunctionResult TvykWaageBigBag::DoLagerortClear(int platz) {
    BusyScope busy(*this);
    if (m_dosing.Active() && !m_dosing.EndeOffen() && m_dosing.Lagerort() == platz) {
        // The run books against the place's batch; it is cleared once booked.
        const QString text = QStringLiteral(
                                 "Lagerort %1 wird gerade dosiert und kann erst nach dem Ende der "
                                 "Dosierung geleert werden.")
                                 .arg(platz);
        DoBigBagLog(TvykLogType::ltFehler, text);
        return TvykFunctionResult::Failed(text);
    }
    m_places.DoLagerortClear(platz);
    // The images changed without a read of the PLC (after a PLC restart its
    // mirrors may be empty already): the listeners show the cleared place now.
    NotifyChangeData(this);
    return TvykFunctionResult::Ok();
}

void TvykWaageBigBag::MerkInfosRead(int lagerort) {
    m_places.MerkInfosRead(lagerort);
}

bool TvykWaageBigBag::MerkInfosWrite(int lagerort) {
    return m_places.MerkInfosWrite(lagerort);
}

bool TvykWaageBigBag::WriteNodeValue(const QString& nodeId, const QVariant& value) {
    if (!m_active || m_testModus || !m_writer) {
        return false;
    }
    BusyScope busy(*this);
    return m_writer->WriteNodeValue(nodeId, value);
}

void TvykWaageBigBag::DoTestDataChange() {
    NotifyChangeData(nullptr);
}

void TvykWaageBigBag::WriteTestDosierungOK(bool ok) {
    if (m_testModus) {
        m_snd.SetDosierdaten_OK(ok);
    }
}

void TvykWaageBigBag::WriteTestGewichtBrutto(double gewicht) {
    if (m_testModus) {
        m_snd.SetBruttogewicht(gewicht);
    }
}

void TvykWaageBigBag::WriteTestGewichtIst(double gewicht) {
    if (m_testModus) {
        m_snd.SetIstgewicht_Dosierung(gewicht);
    }
}

void TvykWaageBigBag::WriteTestStatus(int status) {
    if (m_testModus) {
        m_snd.SetStatus(status);
    }
}

void TvykWaageBigBag::WriteTestLagerortstatus(int lagerort, int status) {
    if (lagerort < 0 || lagerort >= kPlcPlaceCount) {
        return;
    }
    BusyScope busy(*this);
    if (m_testModus) {
        m_snd.Lagerort(lagerort).SetStatus(status);
    } else {
        WriteNodeValue(vykPlcPlaceNodeId(kBlockSnd, lagerort, QStringLiteral("Status")), status);
    }
}

// ---------------------------------------------------------------------------
// Reports

void TvykWaageBigBag::DoBigBagLog(TvykLogType kind, const QString& text) {
    const QString line = QStringLiteral("TvykWaageBigBag.DoBigBagLog: ") + LogTypeName(kind) +
                         QLatin1Char(' ') + text;
    if (kind == TvykLogType::ltFehler) {
        TvykTrace::Main().LogError(line);
    } else {
        TvykTrace::Main().LogMessage(line);
    }
    if (OnLoggin) {
        QMetaObject::invokeMethod(
            this,
            [this, kind, text] {
                if (OnLoggin) {
                    OnLoggin(kind, text);
                }
            },
            Qt::QueuedConnection);
    }
}

void TvykWaageBigBag::DoLogFileInfo(const QString& text) {
    if (OnLogfileInfo) {
        OnLogfileInfo(text);
    }
}
