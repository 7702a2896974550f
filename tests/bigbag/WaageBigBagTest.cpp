#include "bigbag/PlcNodeIds.h"
#include "bigbag/WaageBigBag.h"
#include "platform/inifile/MemIniFile.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <map>

namespace {

using T = TvykUaBuiltinType;

QString Rcv(const QString& field) {
    return vykPlcNodeId(kBlockRcv, field);
}
QString Snd(const QString& field) {
    return vykPlcNodeId(kBlockSnd, field);
}
QString SndPlace(int place, const QString& field) {
    return vykPlcPlaceNodeId(kBlockSnd, place, field);
}

// The PLC behind a fake client: every variable of both blocks with the type the
// PLC declares; writes are recorded and stored, reads answer from the store.
class FakePlc {
public:
    FakePlc() {
        for (const char* f : {"Command", "Silonummer", "Grobstrom", "Feinstrom"}) {
            Set(Rcv(QLatin1String(f)), T::Int16, 0);
        }
        for (const char* f : {"Sollwert", "GF_Umschaltung", "Nachlauf"}) {
            Set(Rcv(QLatin1String(f)), T::Float, 0.0f);
        }
        Set(Rcv(QStringLiteral("Lifebit")), T::Boolean, false);
        Set(Rcv(QStringLiteral("Artikelbezeichnung")), T::String, QString());
        for (int p = 0; p < kPlcPlaceCount; ++p) {
            Set(TvykSSDB_PLS_RCV::GetNodeLagerortStatus(p), T::Int16, 0);
            Set(TvykSSDB_PLS_RCV::GetNodeLagerortArtikelNr(p), T::String, QString());
            Set(TvykSSDB_PLS_RCV::GetNodeLagerortChargencode(p), T::String, QString());
            Set(SndPlace(p, QStringLiteral("Status")), T::Int16, 0);
            Set(SndPlace(p, QStringLiteral("Mirror_Artikelbezeichnung")), T::String, QString());
            Set(SndPlace(p, QStringLiteral("Mirror_Chargencode")), T::String, QString());
            Set(SndPlace(p, QStringLiteral("SN_Handmodus")), T::Boolean, false);
        }
        for (const char* f :
             {"Lifebit", "Bereit_Automatik", "Stoerung", "Waage_Stillstand", "Waage_Leer",
              "Container_in_Pos", "Materialflussfehler", "Dosierdaten_OK"}) {
            Set(Snd(QLatin1String(f)), T::Boolean, false);
        }
        Set(Snd(QStringLiteral("Status")), T::Int16, 0);
        for (const char* f : {"Bruttogewicht", "Istgewicht_Dosierung", "Nachlauf"}) {
            Set(Snd(QLatin1String(f)), T::Float, 0.0f);
        }
    }

    void Set(const QString& node, T type, const QVariant& value) {
        values[node] = TvykUaVariant::Scalar(type, value);
    }
    // Sets a PLC-to-terminal value keeping its declared type.
    void Plc(const QString& field, const QVariant& value) { SetTyped(Snd(field), value); }
    void PlcPlace(int place, const QString& field, const QVariant& value) {
        SetTyped(SndPlace(place, field), value);
    }

    // The writes to the terminal-to-PLC block so far without the life bit, as
    // "field=value" with the block's prefix removed, e.g. "Command=0" or
    // "Lagerorte[1].Status=0".
    QStringList Writes() const {
        const QString prefix = QStringLiteral("ns=3;s=\"SSDB_PLS_RCV\".");
        QStringList list;
        for (const auto& [node, value] : writes) {
            if (node == Rcv(QStringLiteral("Lifebit")) || !node.startsWith(prefix)) {
                continue;
            }
            QString field = node.mid(prefix.size());
            field.remove(QLatin1Char('"'));
            const QString text = value.typeId() == QMetaType::Float
                                     ? QString::number(value.toDouble())
                                     : value.toString();
            list << field + QLatin1Char('=') + text;
        }
        return list;
    }
    QStringList LifebitWrites() const {
        QStringList list;
        for (const auto& [node, value] : writes) {
            if (node == Rcv(QStringLiteral("Lifebit"))) {
                list << value.toString();
            }
        }
        return list;
    }

    std::map<QString, TvykUaVariant> values;
    std::vector<std::pair<QString, QVariant>> writes;
    QSet<QString> refusedWrites;
    int blockReads = 0;
    int connects = 0;
    bool connectFails = false;

private:
    void SetTyped(const QString& node, const QVariant& value) {
        TvykUaVariant& stored = values.at(node);
        QVariant typed = value;
        if (stored.Type == T::Float) {
            typed = QVariant::fromValue(value.toFloat());
        } else if (stored.Type == T::Int16) {
            typed = QVariant::fromValue<qint16>(static_cast<qint16>(value.toInt()));
        }
        stored.Value = typed;
    }
};

class FakeClient final : public IvykUaClient {
public:
    explicit FakeClient(FakePlc& plc) : m_plc(plc) {}

    TvykUaResult Connect() override {
        ++m_plc.connects;
        return m_plc.connectFails ? TvykUaResult::Bad(UaStatus::BadTimeout) : TvykUaResult::Good();
    }
    void Disconnect() override {}
    bool IsConnected() const override { return true; }

    TvykUaReadResult Read(const std::vector<TvykUaReadValueId>& nodes,
                          TvykUaTimestampsToReturn) override {
        if (nodes.size() > 1) {
            ++m_plc.blockReads;
        }
        TvykUaReadResult result;
        for (const auto& node : nodes) {
            const auto it = m_plc.values.find(node.NodeId.ToString());
            TvykUaDataValue value;
            if (it == m_plc.values.end()) {
                value.Status = UaStatus::BadNodeIdUnknown;
            } else {
                value.Value = it->second;
            }
            result.Values.push_back(value);
        }
        return result;
    }

    TvykUaWriteResult Write(const TvykUaNodeId& node, std::uint32_t,
                            const TvykUaVariant& value) override {
        const QString id = node.ToString();
        m_plc.writes.emplace_back(id, value.Value);
        if (m_plc.refusedWrites.contains(id)) {
            return {TvykUaResult::Good(), UaStatus::BadUserAccessDenied};
        }
        m_plc.values[id] = value;
        return {TvykUaResult::Good(), UaStatus::Good};
    }

private:
    FakePlc& m_plc;
};

// Counts the notices of the component's listener lists.
struct Listener {
    void OnData(QObject*) { ++data; }
    void OnOnline(QObject*) { online.push_back(waage->Online()); }
    void OnFinished(QObject*) {
        ++finished;
        weightAtFinish = waage->SSDB_PLS_SND().Istgewicht_Dosierung();
    }
    void OnTimeout(QObject*) { ++timeouts; }

    TvykWaageBigBag* waage = nullptr;
    int data = 0;
    std::vector<bool> online;
    int finished = 0;
    double weightAtFinish = -1;
    int timeouts = 0;
};

struct Report {
    TvykLogType kind;
    QString text;
};

class WaageBigBagTest : public testing::Test {
protected:
    void Create(bool testModus = false, std::uint32_t startTick = 5000) {
        now = startTick;
        TvykWaageBigBagEnvironment environment;
        environment.CreateClient = [this](const QString&) {
            return std::make_unique<FakeClient>(plc);
        };
        environment.TickCount = [this] { return now; };
        waage = std::make_unique<TvykWaageBigBag>(notes, TvykBigBagOpcUaSettings{}, nullptr,
                                                  environment);
        waage->SetTestModus(testModus);
        waage->OnLoggin = [this](TvykLogType kind, const QString& text) {
            reports.push_back({kind, text});
        };
        waage->OnLogfileInfo = [this](const QString& text) { logFile << text; };
        listener.waage = waage.get();
        waage->RegisterOnChangeData(&listener, &Listener::OnData);
        waage->RegisterOnChangeOnline(&listener, &Listener::OnOnline);
        waage->RegisterOnFinished(&listener, &Listener::OnFinished);
        waage->RegisterOnDosierdatenTimeout(&listener, &Listener::OnTimeout);
    }

    void SwitchOn(bool testModus = false, std::uint32_t startTick = 5000) {
        Create(testModus, startTick);
        waage->SetActive(true);
        ASSERT_TRUE(waage->Active());
    }

    void Tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            now += 1000;
            waage->TimerReadTimer();
        }
    }

    // OnLoggin is queued to the main thread.
    std::vector<Report> Reports() {
        QCoreApplication::processEvents();
        return reports;
    }

    // A place that the PLC has confirmed: mirrors and place status 2.
    void ConfirmedPlace(int place, const QString& artikel = QStringLiteral("A-100"),
                        const QString& charge = QStringLiteral("815")) {
        plc.PlcPlace(place, QStringLiteral("Mirror_Artikelbezeichnung"), artikel);
        plc.PlcPlace(place, QStringLiteral("Mirror_Chargencode"), charge);
        plc.PlcPlace(place, QStringLiteral("Status"), 2);
    }

    // Step 1 from a confirmed place, then the PLC acknowledges: command 1 sent.
    void DosingStarted(int place) {
        ConfirmedPlace(place);
        Tick();
        ASSERT_TRUE(waage->DoDosierung_Step1(place, 25.0, 20.0, 0.4, 80, 20).Success);
        plc.Plc(QStringLiteral("Dosierdaten_OK"), true);
        Tick();
        ASSERT_TRUE(waage->FbDosierung2());
        plc.Plc(QStringLiteral("Dosierdaten_OK"), false);
        plc.writes.clear();
    }

    QTemporaryDir dir;
    MemIniFile notes{dir.filePath(QStringLiteral("Infos.ini"))};
    FakePlc plc;
    std::uint32_t now = 0;
    Listener listener;
    std::vector<Report> reports;
    QStringList logFile;
    std::unique_ptr<TvykWaageBigBag> waage;
};

const QStringList kResetWrites{
    QStringLiteral("Silonummer=0"), QStringLiteral("Artikelbezeichnung="),
    QStringLiteral("Sollwert=0"),   QStringLiteral("GF_Umschaltung=0"),
    QStringLiteral("Grobstrom=0"),  QStringLiteral("Feinstrom=0"),
    QStringLiteral("Nachlauf=0"),   QStringLiteral("Command=0")};

// ---------------------------------------------------------------------------
// Switching on, cycle, life bit and online supervision

TEST_F(WaageBigBagTest, SwitchingOnWithoutUrlOrConnectionLeavesTheComponentOff) {
    Create();
    waage->SetUrl(QString());
    waage->SetActive(true);
    EXPECT_FALSE(waage->Active());
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(reports[0].kind, TvykLogType::ltFehler);
    EXPECT_EQ(reports[0].text, QStringLiteral("Keine Url angegeben"));
    EXPECT_EQ(plc.connects, 0);

    reports.clear();
    plc.connectFails = true;
    waage->SetUrl(QStringLiteral("opc.tcp://127.0.0.1:4840"));
    waage->SetActive(true);
    EXPECT_FALSE(waage->Active());
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_TRUE(reports[0].text.startsWith(QStringLiteral("TvykWaageBigBag.SetActive: ")));
    Tick();
    EXPECT_EQ(plc.blockReads, 0) << "an off component does not cycle";
}

TEST_F(WaageBigBagTest, EachCycleTogglesAndWritesTheLifebitAndReadsTheBlock) {
    SwitchOn();
    plc.Plc(QStringLiteral("Bruttogewicht"), 42.5);
    Tick(3);
    EXPECT_EQ(plc.LifebitWrites(), (QStringList{QStringLiteral("true"), QStringLiteral("false"),
                                                QStringLiteral("true")}));
    EXPECT_EQ(plc.blockReads, 3);
    EXPECT_DOUBLE_EQ(waage->SSDB_PLS_SND().Bruttogewicht(), 42.5);
}

TEST_F(WaageBigBagTest, OnlineFollowsThePlcLifebitWithinTenSecondsAcrossTheTickWrap) {
    for (const std::uint32_t start : {5000u, 0xFFFFF000u}) {
        SCOPED_TRACE(start);
        listener = {};
        plc.Plc(QStringLiteral("Lifebit"), false);
        SwitchOn(false, start);
        Tick();
        EXPECT_TRUE(waage->Online()) << "online at the first tick";
        Tick(8);  // 9 s after switching on
        EXPECT_TRUE(waage->Online());
        Tick();  // 10 s: the frozen life bit ends it
        EXPECT_FALSE(waage->Online());
        plc.Plc(QStringLiteral("Lifebit"), true);
        Tick();
        EXPECT_TRUE(waage->Online()) << "a life-bit change restarts the window";
        EXPECT_EQ(listener.online, (std::vector<bool>{true, false, true}))
            << "handlers run once per change";
    }
}

TEST_F(WaageBigBagTest, SwitchingOffWhileOnlineTellsOnlineThenDataHandlers) {
    SwitchOn();
    ConfirmedPlace(1);
    Tick();
    ASSERT_TRUE(waage->Online());
    const int dataBefore = listener.data;
    waage->SetActive(false);
    EXPECT_FALSE(waage->Active());
    EXPECT_EQ(listener.online, (std::vector<bool>{true, false}));
    EXPECT_GT(listener.data, dataBefore) << "the cleared image values are reported";
    EXPECT_EQ(waage->SSDB_PLS_SND().Lagerort(1).Status(), -1);
}

TEST_F(WaageBigBagTest, HandlersAreRegisteredOnceAndRemovedByOneUnregistration) {
    Create();
    waage->RegisterOnChangeData(&listener, &Listener::OnData);
    waage->DoTestDataChange();
    EXPECT_EQ(listener.data, 1);
    Listener other;
    waage->RegisterOnChangeData(&other, &Listener::OnData);
    waage->UnRegisterOnChangeData(&listener, &Listener::OnData);
    waage->UnRegisterOnChangeData(&listener, &Listener::OnData);  // not in the list: ignored
    waage->DoTestDataChange();
    EXPECT_EQ(listener.data, 1);
    EXPECT_EQ(other.data, 1);
}

// A data handler that waits and pumps messages may see the next timer tick.
struct PumpingHandler {
    void OnData(QObject*) {
        if (!entered) {
            entered = true;
            waage->TimerReadTimer();
        }
    }
    TvykWaageBigBag* waage = nullptr;
    bool entered = false;
};

TEST_F(WaageBigBagTest, ACycleStillRunningIsNotEnteredAgain) {
    SwitchOn();
    PumpingHandler pumping{waage.get()};
    waage->RegisterOnChangeData(&pumping, &PumpingHandler::OnData);
    plc.Plc(QStringLiteral("Bruttogewicht"), 1.0);
    Tick();
    EXPECT_TRUE(pumping.entered);
    EXPECT_EQ(plc.blockReads, 1);
    EXPECT_EQ(plc.LifebitWrites().size(), 1);
}

// ---------------------------------------------------------------------------
// Dosing

TEST_F(WaageBigBagTest, Step1SendsTheSetPointsWithCommand0AndADefaultAfterRun) {
    struct Case {
        double nachlauf;
        const char* sent;
    };
    for (const Case& c : {Case{-1.0, "0.5"}, Case{0.0, "0.5"}, Case{0.3, "0.3"}}) {
        SCOPED_TRACE(c.nachlauf);
        SwitchOn();
        ConfirmedPlace(2);
        plc.Plc(QStringLiteral("Bruttogewicht"), 100.0);
        Tick();
        plc.writes.clear();
        const auto result = waage->DoDosierung_Step1(2, 25.0, 20.0, c.nachlauf, 80, 20);
        EXPECT_TRUE(result.Success) << result.Info.toStdString();
        EXPECT_EQ(
            plc.Writes(),
            (QStringList{QStringLiteral("Silonummer=3"), QStringLiteral("Artikelbezeichnung=A-100"),
                         QStringLiteral("Sollwert=25"), QStringLiteral("GF_Umschaltung=20"),
                         QStringLiteral("Grobstrom=80"), QStringLiteral("Feinstrom=20"),
                         QStringLiteral("Nachlauf=") + QLatin1String(c.sent),
                         QStringLiteral("Command=0")}));
        EXPECT_TRUE(waage->FbDosierung1());
        EXPECT_DOUBLE_EQ(waage->SSDB_PLS_SND().Tara(), 100.0);
    }
}

TEST_F(WaageBigBagTest, Step1RefusesAPlaceThatIsNotReady) {
    struct Case {
        const char* name;
        int place;
        QString artikel, charge;
        int status;
        QString expected;  // empty: refused without a report
    };
    const std::vector<Case> cases{
        {"no article", 1, QString(), QStringLiteral("815"), 2,
         QStringLiteral("DoDosierung_Step1 Lagerort: 1 Artikel-Nr ist leer")},
        {"no batch", 1, QStringLiteral("A"), QString(), 2,
         QStringLiteral("DoDosierung_Step1 Lagerort: 1 Chargencode ist leer")},
        {"not confirmed", 1, QStringLiteral("A"), QStringLiteral("815"), 1,
         QStringLiteral("DoDosierung_Step1 Lagerort: 1 Status ist nicht OK")},
        {"no such place", 4, QStringLiteral("A"), QStringLiteral("815"), 2,
         QStringLiteral("DoDosierung_Step1 Lagerort: 4 Platz muss zwischen 0 und 3 sein!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        SwitchOn();
        ConfirmedPlace(1, c.artikel, c.charge);
        plc.PlcPlace(1, QStringLiteral("Status"), c.status);
        Tick();
        plc.writes.clear();
        const auto result = waage->DoDosierung_Step1(c.place, 25.0, 20.0, 0.4, 80, 20);
        EXPECT_FALSE(result.Success);
        EXPECT_EQ(result.Info, c.expected);
        ASSERT_EQ(Reports().size(), 1u);
        EXPECT_EQ(reports[0].text, c.expected);
        EXPECT_TRUE(plc.Writes().isEmpty());
        EXPECT_EQ(waage->SSDB_PLS_RCV().Silonummer, 0) << "the images stay untouched";
        EXPECT_FALSE(waage->FbDosierung1());
    }

    reports.clear();
    waage->SetActive(false);
    EXPECT_FALSE(waage->DoDosierung_Step1(1, 25.0, 20.0, 0.4, 80, 20).Success);
    EXPECT_TRUE(Reports().empty()) << "while off nothing is reported";
}

TEST_F(WaageBigBagTest, AFailedWriteInStep1ResetsTheRunAndNeverSendsCommand1) {
    SwitchOn();
    ConfirmedPlace(0);
    Tick();
    plc.writes.clear();
    plc.refusedWrites.insert(Rcv(QStringLiteral("Sollwert")));
    const auto result = waage->DoDosierung_Step1(0, 25.0, 20.0, 0.4, 80, 20);
    EXPECT_FALSE(result.Success);
    EXPECT_FALSE(result.Info.isEmpty());
    EXPECT_FALSE(waage->FbDosierung1());
    EXPECT_EQ(waage->SSDB_PLS_RCV().Silonummer, 0);
    EXPECT_EQ(
        plc.Writes().mid(0, 4),
        (QStringList{QStringLiteral("Silonummer=1"), QStringLiteral("Artikelbezeichnung=A-100"),
                     QStringLiteral("Sollwert=25"), QStringLiteral("Silonummer=0")}))
        << "the reset follows the refused write";

    plc.Plc(QStringLiteral("Dosierdaten_OK"), true);  // a stale acknowledgement
    Tick(3);
    EXPECT_FALSE(plc.Writes().contains(QStringLiteral("Command=1")));
}

TEST_F(WaageBigBagTest, WithoutAcknowledgementThe10thTickWaitsAndThe11thResets) {
    SwitchOn();
    ConfirmedPlace(0);
    Tick();
    ASSERT_TRUE(waage->DoDosierung_Step1(0, 25.0, 20.0, 0.4, 80, 20).Success);
    plc.writes.clear();
    Tick(10);
    EXPECT_TRUE(waage->FbDosierung1());
    EXPECT_TRUE(plc.Writes().isEmpty());
    EXPECT_EQ(listener.timeouts, 0);
    Tick();
    EXPECT_FALSE(waage->FbDosierung1());
    EXPECT_FALSE(waage->FbDosierung2());
    EXPECT_EQ(plc.Writes(), kResetWrites);
    EXPECT_EQ(listener.timeouts, 1) << "a view can tell the operator";
}

TEST_F(WaageBigBagTest, TheAcknowledgementStartsDosingWithCommand1) {
    SwitchOn();
    ConfirmedPlace(0);
    Tick();
    ASSERT_TRUE(waage->DoDosierung_Step1(0, 25.0, 20.0, 0.4, 80, 20).Success);
    Tick(2);
    plc.writes.clear();
    plc.Plc(QStringLiteral("Dosierdaten_OK"), true);
    Tick();
    EXPECT_EQ(plc.Writes(), QStringList{QStringLiteral("Command=1")});
    EXPECT_FALSE(waage->FbDosierung1());
    EXPECT_TRUE(waage->FbDosierung2());
    Tick(12);
    EXPECT_EQ(plc.Writes().size(), 1) << "dosing waits for the PLC, not for a counter";
}

TEST_F(WaageBigBagTest, FinishedStatusReachesHandlersWithTheWeightOfTheSameRead) {
    SwitchOn();
    Listener second{waage.get()};
    waage->RegisterOnFinished(&second, &Listener::OnFinished);
    DosingStarted(2);
    plc.Plc(QStringLiteral("Status"), 13);
    plc.Plc(QStringLiteral("Istgewicht_Dosierung"), 25.25);
    plc.Plc(QStringLiteral("Nachlauf"), 0.25);
    Tick();
    EXPECT_EQ(listener.finished, 1);
    EXPECT_EQ(second.finished, 1);
    EXPECT_DOUBLE_EQ(listener.weightAtFinish, 25.25);
    EXPECT_DOUBLE_EQ(waage->SSDB_PLS_RCV().Lagerort(2).Nachlauf, 0.25);
    Tick();
    EXPECT_EQ(listener.finished, 1) << "an unchanged status is no new notice";
}

TEST_F(WaageBigBagTest, FinishedStatusWithoutARunNotifiesNoOneAndStoresTheCycle) {
    SwitchOn();
    plc.Plc(QStringLiteral("Status"), 11);
    plc.Plc(QStringLiteral("Bruttogewicht"), 7.5);
    plc.PlcPlace(3, QStringLiteral("Mirror_Chargencode"), QStringLiteral("99"));
    Tick();
    EXPECT_EQ(listener.finished, 0);
    EXPECT_DOUBLE_EQ(waage->SSDB_PLS_SND().Bruttogewicht(), 7.5);
    EXPECT_EQ(waage->SSDB_PLS_SND().Lagerort(3).Mirror_Chargencode(), QStringLiteral("99"));
}

TEST_F(WaageBigBagTest, Step3EndsTheRunInTheOrderItsStateNeeds) {
    const QStringList resetThen9 = kResetWrites + QStringList{QStringLiteral("Command=9")};
    const QStringList nineThenReset = QStringList{QStringLiteral("Command=9")} + kResetWrites;
    struct Case {
        const char* name;
        bool dosing;
        int status;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"dosing, status 10", true, 10, resetThen9},
        {"dosing, status 11", true, 11, resetThen9},
        {"dosing, status 1", true, 1, nineThenReset},
        {"without step 2", false, 10, nineThenReset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchOn();
        if (c.dosing) {
            DosingStarted(0);
        }
        plc.Plc(QStringLiteral("Status"), c.status);
        Tick();
        plc.writes.clear();
        waage->DoDosierung_Step3();
        EXPECT_EQ(plc.Writes(), c.expected);
        EXPECT_FALSE(waage->FbDosierung1());
        EXPECT_FALSE(waage->FbDosierung2());
    }
}

TEST_F(WaageBigBagTest, CancelSendsCommand7AndPlcStatus0IsAnsweredWithCommand0) {
    SwitchOn();
    DosingStarted(1);
    waage->DoDosierung_Cancel();
    EXPECT_EQ(plc.Writes(), QStringList{QStringLiteral("Command=7")});
    EXPECT_TRUE(waage->FbDosierung2()) << "the run is ended by step 3 or the PLC";
    plc.writes.clear();
    plc.Plc(QStringLiteral("Status"), 12);
    Tick();
    plc.Plc(QStringLiteral("Status"), 0);
    Tick();
    EXPECT_EQ(plc.Writes(), QStringList{QStringLiteral("Command=0")});
}

// ---------------------------------------------------------------------------
// Storage places

TEST_F(WaageBigBagTest, AnAssignmentIsConfirmedOnceWhenTheMirrorsMatch) {
    SwitchOn();
    Tick();
    plc.writes.clear();
    ASSERT_TRUE(waage->DoLagerortSet1(QStringLiteral("A-100"), 815, 2).Success);
    EXPECT_EQ(plc.Writes(), (QStringList{QStringLiteral("Lagerorte[2].Artikelbezeichnung=A-100"),
                                         QStringLiteral("Lagerorte[2].Chargencode=815")}));
    EXPECT_TRUE(waage->FbSetzLagerort(2));
    waage->SSDB_PLS_RCV().Lagerort(2).GF_Umschaltung = 1.5;  // set by the view
    ConfirmedPlace(2, QStringLiteral("A-100"), QStringLiteral("815"));
    plc.writes.clear();
    Tick();
    EXPECT_EQ(plc.Writes(), QStringList{QStringLiteral("Lagerorte[2].Status=2")});
    EXPECT_EQ(waage->SSDB_PLS_RCV().Lagerort(2).Status, 2);
    EXPECT_FALSE(waage->FbSetzLagerort(2));

    // Written to the working notes at once, numbers with ".".
    MemIniFile onDisk(notes.FileName());
    EXPECT_EQ(onDisk.ReadString(QStringLiteral("Lagerort_2"), QStringLiteral("ArtikelNr"), {}),
              QStringLiteral("A-100"));
    EXPECT_EQ(onDisk.ReadInteger(QStringLiteral("Lagerort_2"), QStringLiteral("LzrIdnr"), 0), 815);
    EXPECT_EQ(onDisk.ReadString(QStringLiteral("Lagerort_2"), QStringLiteral("GF_Umschaltung"), {}),
              QStringLiteral("1.5"));
}

TEST_F(WaageBigBagTest, AMirrorThatDiffersIsNotConfirmedAndNotRetried) {
    SwitchOn();
    ASSERT_TRUE(waage->DoLagerortSet1(QStringLiteral("A-100"), 815, 1).Success);
    plc.PlcPlace(1, QStringLiteral("Mirror_Artikelbezeichnung"), QStringLiteral("A-100"));
    plc.PlcPlace(1, QStringLiteral("Mirror_Chargencode"), QStringLiteral("816"));
    plc.writes.clear();
    Tick();
    plc.PlcPlace(1, QStringLiteral("Mirror_Chargencode"), QStringLiteral("815"));
    Tick();
    EXPECT_TRUE(plc.Writes().isEmpty());
    EXPECT_EQ(waage->SSDB_PLS_RCV().Lagerort(1).Status, 0);
    EXPECT_FALSE(QFile::exists(notes.FileName()));
}

TEST_F(WaageBigBagTest, AnAssignmentIsRefusedWithItsReason) {
    struct Case {
        QString artikel;
        int charge;
        int place;
        QString expected;
    };
    const std::vector<Case> cases{
        {QStringLiteral("A"), 815, 4, QStringLiteral("Platz muss zwischen 0 und 3 sein!")},
        {QStringLiteral("A"), 815, -1, QStringLiteral("Platz muss zwischen 0 und 3 sein!")},
        {QString(), 815, 0, QStringLiteral("Artikel-Bezeichnung nicht gefüllt!")},
        {QStringLiteral("A"), 0, 0, QStringLiteral("Chargen-Nr nicht gefüllt!")},
        {QStringLiteral("A"), 815, 2, QStringLiteral("Platz 2 ist schon belegt!")},
    };
    SwitchOn();
    plc.PlcPlace(2, QStringLiteral("Mirror_Artikelbezeichnung"), QStringLiteral("B-7"));
    Tick();
    plc.writes.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        reports.clear();
        const auto result = waage->DoLagerortSet1(c.artikel, c.charge, c.place);
        EXPECT_FALSE(result.Success);
        EXPECT_EQ(result.Info, c.expected);
        ASSERT_EQ(Reports().size(), 1u);
        EXPECT_EQ(reports[0].kind, TvykLogType::ltFehler);
        EXPECT_EQ(reports[0].text, c.expected);
    }
    EXPECT_TRUE(plc.Writes().isEmpty());
    EXPECT_TRUE(waage->SSDB_PLS_RCV().Lagerort(2).ArtikelNr.isEmpty());
}

TEST_F(WaageBigBagTest, PlaceStatus3ClearsThePlaceEverywhere) {
    SwitchOn();
    ConfirmedPlace(1);
    TvykLagerort_RCV& place = waage->SSDB_PLS_RCV().Lagerort(1);
    place.ArtikelNr = QStringLiteral("A-100");
    place.SetArtikelbezeichnung(QStringLiteral("Weizenmehl"));
    place.LzrIdNr = 815;
    place.Nachlauf = 0.3;
    Tick();
    plc.writes.clear();
    plc.PlcPlace(1, QStringLiteral("Status"), 3);
    Tick();
    EXPECT_EQ(plc.Writes(), (QStringList{QStringLiteral("Lagerorte[1].Artikelbezeichnung="),
                                         QStringLiteral("Lagerorte[1].Chargencode="),
                                         QStringLiteral("Lagerorte[1].Status=0")}));
    EXPECT_TRUE(place.ArtikelNr.isEmpty());
    EXPECT_TRUE(place.Artikelbezeichnung().isEmpty());
    EXPECT_EQ(place.LzrIdNr, 0);
    EXPECT_EQ(place.Nachlauf, 0.0);
    EXPECT_EQ(logFile, QStringList{QStringLiteral("DoLagerortClear 1")});
    MemIniFile onDisk(notes.FileName());
    EXPECT_TRUE(onDisk.SectionExists(QStringLiteral("Lagerort_1")));
    EXPECT_EQ(onDisk.ReadInteger(QStringLiteral("Lagerort_1"), QStringLiteral("LzrIdnr"), -1), 0);
}

TEST_F(WaageBigBagTest, WorkingNotesKeepAPlaceAcrossARestart) {
    notes.SetText(
        QStringLiteral("[Lagerort_3]\nArtikelbezeichnung=Zucker\nLzrIdnr=17\nLbsIdnr=4\n"
                       "ArtikelNr=Z-1\nGrobstrom=70\nFeinstrom=15\nGF_Umschaltung=2,5\n"
                       "Nachlauf=0.35\n"));
    Create();
    waage->MerkInfosRead(3);
    const TvykLagerort_RCV& place = waage->SSDB_PLS_RCV().Lagerort(3);
    EXPECT_EQ(place.Artikelbezeichnung(), QStringLiteral("Zucker"));
    EXPECT_EQ(place.LzrIdNr, 17);
    EXPECT_EQ(place.LbsIdNr, 4);
    EXPECT_EQ(place.ArtikelNr, QStringLiteral("Z-1"));
    EXPECT_EQ(place.Grobstrom, 70);
    EXPECT_EQ(place.Feinstrom, 15);
    EXPECT_DOUBLE_EQ(place.GF_Umschaltung, 2.5) << "a \",\" written elsewhere is read";
    EXPECT_DOUBLE_EQ(place.Nachlauf, 0.35);
    ASSERT_TRUE(waage->MerkInfosWrite(3));
    MemIniFile onDisk(notes.FileName());
    EXPECT_EQ(onDisk.ReadSection(QStringLiteral("Lagerort_3")),
              (QStringList{QStringLiteral("Artikelbezeichnung"), QStringLiteral("LzrIdnr"),
                           QStringLiteral("LbsIdnr"), QStringLiteral("ArtikelNr"),
                           QStringLiteral("Grobstrom"), QStringLiteral("Feinstrom"),
                           QStringLiteral("GF_Umschaltung"), QStringLiteral("Nachlauf")}));
    EXPECT_EQ(onDisk.ReadString(QStringLiteral("Lagerort_3"), QStringLiteral("GF_Umschaltung"), {}),
              QStringLiteral("2.5"));
}

// ---------------------------------------------------------------------------
// Test mode

TEST_F(WaageBigBagTest, TestModePlaysThePlcInTheImageAndNeverWrites) {
    SwitchOn(true);
    EXPECT_EQ(plc.connects, 0);
    ASSERT_TRUE(waage->DoLagerortSet1(QStringLiteral("A-100"), 815, 0).Success);
    EXPECT_EQ(waage->SSDB_PLS_SND().Lagerort(0).Mirror_ArtikelNr(), QStringLiteral("A-100"));
    Tick();
    EXPECT_EQ(waage->SSDB_PLS_SND().Lagerort(0).Status(), 2);

    ASSERT_TRUE(waage->DoDosierung_Step1(0, 25.0, 20.0, 0.4, 80, 20).Success);
    EXPECT_TRUE(waage->SSDB_PLS_SND().Dosierdaten_OK());
    Tick();
    EXPECT_EQ(waage->SSDB_PLS_SND().Status(), 12);
    Tick();
    EXPECT_EQ(waage->SSDB_PLS_SND().Status(), 1);
    EXPECT_TRUE(waage->FbDosierung1()) << "test mode waits until step 3";

    waage->WriteTestGewichtIst(25.1);
    waage->WriteTestStatus(11);
    EXPECT_EQ(listener.finished, 1) << "the status reaction runs at once";
    waage->DoDosierung_Cancel();
    waage->DoDosierung_Step3();
    EXPECT_EQ(waage->SSDB_PLS_SND().Status(), 0);
    EXPECT_EQ(waage->SSDB_PLS_SND().Istgewicht_Dosierung(), 0.0);
    waage->WriteTestLagerortstatus(0, 3);
    EXPECT_TRUE(waage->SSDB_PLS_SND().Lagerort(0).Mirror_ArtikelNr().isEmpty());

    Tick(12);
    EXPECT_FALSE(waage->Online()) << "no PLC life bit in test mode";
    EXPECT_TRUE(plc.writes.empty());
    EXPECT_EQ(plc.blockReads, 0);
}

TEST_F(WaageBigBagTest, TestWritesActOnlyInTestMode) {
    SwitchOn();
    waage->WriteTestStatus(11);
    waage->WriteTestGewichtBrutto(5.0);
    waage->WriteTestGewichtIst(5.0);
    waage->WriteTestDosierungOK(true);
    EXPECT_EQ(waage->SSDB_PLS_SND().Status(), 0);
    EXPECT_EQ(waage->SSDB_PLS_SND().Bruttogewicht(), 0.0);
    EXPECT_FALSE(waage->SSDB_PLS_SND().Dosierdaten_OK());
    waage->WriteTestLagerortstatus(1, 3);
    EXPECT_EQ(plc.Writes(), QStringList{});  // goes to the PLC's own block
    ASSERT_FALSE(plc.writes.empty());
    EXPECT_EQ(plc.writes.back().first, SndPlace(1, QStringLiteral("Status")));
}

}  // namespace
