// The longest time the BigBag view's main thread is held while a dose runs and
// the stand-in PLC fails: a 10 ms timer on the main thread records the longest
// gap between its ticks (10 ms when nothing holds the thread). The program runs
// the terminal's main window with the BigBag view against the stand-in
// application server and the stand-in PLC as an operator would: a place is
// assigned, an order opened and a dose started (the PLC holds the run, messages
// are tapped after 300 ms), then
//   - the PLC answers,
//   - the PLC process is stopped (connections stay open, nothing is answered),
//   - the PLC process is killed, and then started again on its port (the
//     harness's own wait for the start is not measured).
//
//   bench_bigbag_view_stall [--fault-seconds N]
//
// Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise; for the figures
// of a real screen: xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb
// bench_bigbag_view_stall.

#include "MainThreadGap.h"
#include "appserver/AppServerAuth.h"
#include "appserver/AppServerFunctions.h"
#include "bigbag/WaageBigBag.h"
#include "controls/ActionList.h"
#include "controls/TextEdit.h"
#include "core/KalvioModul.h"
#include "core/PaKopfListe.h"
#include "foundation/Trace.h"
#include "platform/inifile/MemIniFile.h"
#include "support/AppServerSim.h"
#include "support/PlcSimProcess.h"
#include "terminal/PesoraMainForm.h"
#include "terminal/ProduktionenView.h"
#include "terminal/WaageBigBagView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

[[noreturn]] void Fail(const QString& text) {
    std::fprintf(stderr, "bench_bigbag_view_stall: %s\n", qPrintable(text));
    std::exit(1);
}

void Require(bool condition, const char* what) {
    if (!condition) {
        Fail(QString::fromLatin1(what));
    }
}

// The stand-in application server in a folder of its own, for this run.
class AppServerProcess {
public:
    AppServerProcess() {
        Require(m_dir.isValid(), "no temporary folder");
        Require(Fixture(QStringLiteral("start")) == 0, "the application server did not start");
        m_sim = std::make_unique<AppServerSim>(m_dir.path());
        Require(m_sim->Available(), "the application server is not available");
    }
    ~AppServerProcess() { Fixture(QStringLiteral("stop")); }
    AppServerProcess(const AppServerProcess&) = delete;
    AppServerProcess& operator=(const AppServerProcess&) = delete;

    AppServerSim& Sim() { return *m_sim; }

private:
    int Fixture(const QString& command) {
        return QProcess::execute(
            QStringLiteral("python3"),
            {QStringLiteral(VYK_SOURCE_DIR "/tools/appserver-sim/run_fixture.py"), command,
             QStringLiteral("--dir"), m_dir.path()});
    }

    QTemporaryDir m_dir;
    std::unique_ptr<AppServerSim> m_sim;
};

// The operator: a waiting message of the BigBag view is tapped after 300 ms.
class Operator {
public:
    explicit Operator(TWaageBigBagView& view) : m_view(view) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start(50);
    }

private:
    void Look() {
        if (!m_view.MessageWaiting() || m_view.MessageAnswered()) {
            m_seen.invalidate();
            return;
        }
        if (!m_seen.isValid()) {
            m_seen.start();
            std::printf("  message: %s\n", qPrintable(m_view.MessageLabel()->text().simplified()));
        } else if (m_seen.elapsed() >= 300) {
            m_view.pnlMessageClick();
        }
    }

    TWaageBigBagView& m_view;
    QTimer m_timer;
    QElapsedTimer m_seen;
};

constexpr int kTickMs = 10;

QString PlatzCode(int lpIdNr) {
    return QStringLiteral("95%1").arg(lpIdNr, 8, 10, QLatin1Char('0'));
}

QString ReferenzCode(int lzrIdNr) {
    return QStringLiteral("10%1").arg(lzrIdNr, 10, 10, QLatin1Char('0'));
}

void Scan(TWaageBigBagView& view, const QString& code) {
    view.BarcodeEdit()->setText(code);
    QTest::keyClick(view.BarcodeEdit(), Qt::Key_Return);
    QTest::qWait(0);
}

void WaitFor(const std::function<bool()>& condition, int timeoutMs, const char* what) {
    Require(QTest::qWaitFor(condition, timeoutMs), what);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int faultMs = vykSecondsOptionMs(QStringLiteral("--fault-seconds"), 15000);

    AppServerProcess server;
    PlcSimProcess plc;
    Require(plc.Start(), "the stand-in PLC did not start");
    QTemporaryDir folder;
    const QString configFile = folder.filePath(QStringLiteral("terminal.ini"));
    {
        MemIniFile ini(configFile);
        ini.SetText(MemIniFile(server.Sim().IniFile()).ToText());
        ini.WriteString(QStringLiteral("Main"), QStringLiteral("Mode"), QStringLiteral("3"));
        ini.WriteString(QStringLiteral("BigBag"), QStringLiteral("TestOhneAnlage"),
                        QStringLiteral("0"));
        ini.WriteString(QStringLiteral("BigBag"), QStringLiteral("OpcUaEndpoint"), plc.Url());
        ini.WriteString(QStringLiteral("BigBag"), QStringLiteral("StatusForm"),
                        QStringLiteral("1"));
        for (int platz = 1; platz <= 4; ++platz) {
            ini.WriteString(QStringLiteral("BigBag"), QStringLiteral("Lagerplatz%1").arg(platz),
                            QString::number(14 + platz));
        }
        Require(ini.UpdateFile(), "the configuration could not be written");
    }
    // The trace goes to its file, as in the program.
    TvykTrace::Setup({QStringLiteral("bench_bigbag_view_stall"),
                      folder.filePath(QStringLiteral("trace")), QString()});
    TvykAppServerFunctions::Initialize();
    TvykAppServerAuth::SetSettings(TvykTokenSettings::FromIni(MemIniFile(server.Sim().IniFile())));
    TvykAppServerFunctions::SetSettings({});

    TKalvioModulEnvironment environment;
    environment.ConfigFileName = configFile;
    environment.ProgramFolder = folder.path();
    TKalvioModul modul(std::move(environment));
    Require(modul.IsUserOk(QStringLiteral("demo"), QStringLiteral("demo")), "log-in refused");
    TPesoraMainForm form(modul);
    form.resize(1024, 768);
    form.show();
    WaitFor([&] { return form.CurrentView() != nullptr; }, 10000, "no view shown");
    auto& orders = *static_cast<TProduktionenView*>(form.View(TStepView::Produktionen));
    auto& view = *static_cast<TWaageBigBagView*>(form.View(TStepView::WaageBigBag));
    TvykWaageBigBag& waage = *modul.WaageBigBag();
    Operator tapper(view);
    WaitFor([&] { return waage.Online(); }, 20000, "the line did not come online");

    // Place 0 holds the batch of order 5005's position; the PLC confirms it.
    orders.actChangeMode->trigger();
    view.DoLagerortMethode1(0);
    Scan(view, PlatzCode(15));
    Scan(view, ReferenzCode(1000050));
    WaitFor([&] { return waage.SSDB_PLS_SND().Lagerort(0).Status() == 2; }, 20000,
            "the PLC did not confirm the place");
    view.PrevAction()->trigger();
    Require(modul.PaKopfListe()->dsPak()->Locate(QStringLiteral("pak_idnr"), {5005}),
            "order 5005 not listed");
    orders.NextAction()->trigger();
    WaitFor([&] { return view.Platz(0).actMethode1->isEnabled(); }, 20000,
            "place 0 is not offered");

    plc.Fault(QStringLiteral("never-finish"), true);
    view.Platz(0).actMethode1->trigger();
    WaitFor([&] { return waage.FbDosierung2(); }, 20000, "the dose did not start");

    std::printf("longest main-thread gap (ms) during a dose, 10 ms timer\n");
    const qint64 answering = vykLongestMainThreadGap(5000, kTickMs);
    std::printf("  PLC answering                     %6lld\n", static_cast<long long>(answering));

    Require(plc.Pause(), "the PLC could not be stopped");
    const qint64 stopped = vykLongestMainThreadGap(faultMs, kTickMs);
    plc.Resume();
    std::printf("  PLC stopped %2d s                  %6lld\n", faultMs / 1000,
                static_cast<long long>(stopped));
    QTest::qWait(5000);

    const int port = plc.Port();
    plc.Stop();
    const qint64 killed = vykLongestMainThreadGap(5000, kTickMs);
    Require(plc.Start(port), "the PLC did not start again");
    const qint64 restarted = vykLongestMainThreadGap(faultMs, kTickMs);
    std::printf("  PLC killed                        %6lld\n", static_cast<long long>(killed));
    std::printf("  PLC started again                 %6lld\n", static_cast<long long>(restarted));
    return 0;
}
