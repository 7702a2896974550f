/*
 * Runs the terminal from start to shut-down: it resolves the paths, prepares trace, crash reports
 * and settings, asks for the log-in, then shows the main window and waits in a local event loop
 * until that window has closed. A termination signal is handled during event processing and sets
 * m_endRequested. Run() tests this flag before the log-in and before the loop, so an early end
 * skips the remaining stages but still passes through the same shut-down sequence. m_mainForm
 * tells the signal path whether there is a window to close.
 */
#include "terminal/TerminalProgram.h"

#include "appserver/AppServerAuth.h"
#include "appserver/AppServerFunctions.h"
#include "appserver/QdsAppl.h"
#include "appserver/QdsAsyncCore.h"
#include "core/ConstTypes.h"
#include "core/KalvioModul.h"
#include "foundation/ProgramPaths.h"
#include "foundation/Trace.h"
#include "platform/inifile/MemIniFile.h"
#include "platform/report/widgets/LabelWindowsOutput.h"
#include "terminal/CrashReport.h"
#include "terminal/InputForm.h"
#include "terminal/PesoraMainForm.h"
#include "terminal/QtTranslations.h"
#include "terminal/TerminationSignals.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <memory>

TTerminalProgram::TTerminalProgram(TTerminalProgramOptions AOptions)
    : m_options(std::move(AOptions)) {
    if (m_options.ProgramFolder.isEmpty()) {
        m_options.ProgramFolder = vykProgramPaths::ProgramFolder();
    }
    if (m_options.IniFileName.isEmpty()) {
        m_options.IniFileName = vykProgramPaths::ProgramIniPath();
    }
    // Needs the resolved ProgramFolder, so this step comes after it: "/opt/t" without a
    // TraceFolder gives "/opt/t/trace". The ini default comes from vykProgramPaths and does not
    // follow a ProgramFolder set by the caller.
    if (m_options.TraceFolder.isEmpty()) {
        m_options.TraceFolder = QDir(m_options.ProgramFolder).filePath(QStringLiteral("trace"));
    }
}

void TTerminalProgram::InitialiseUnits() {
    const TvykFunctionResult trace =
        TvykTrace::Setup({vykProgramPaths::ProgramFileName(), m_options.TraceFolder, QString()});
    m_traceFolderUsable = trace.Success;
    m_traceFolderError = trace.Info;
    AddPesoraTraceChannel();
    // The trace is set up first because its result chooses the folder here.
    TCrashReporter::Install(m_traceFolderUsable ? m_options.TraceFolder : QDir::tempPath(),
                            vykProgramPaths::ProgramFileName());
    const MemIniFile ini(m_options.IniFileName);
    TvykAppServerFunctions::Initialize();
    TvykAppServerFunctions::SetSettings(TvykTransportSettings::FromIni(ini));
    TvykAppServerAuth::SetSettings(TvykTokenSettings::FromIni(ini));
}

void TTerminalProgram::FinaliseUnits() {
    TvykAppServerFunctions::Finalize();
}

void TTerminalProgram::SayTraceFolderUnusable(const QString& AReason) const {
    const QString text =
        QStringLiteral(
            "Das Ablaufprotokoll kann nicht im Ordner \"%1\" angelegt werden (%2). "
            "Das Programm läuft ohne Protokolldatei weiter; Absturzberichte werden "
            "in \"%3\" abgelegt.")
            .arg(QDir::toNativeSeparators(m_options.TraceFolder), AReason,
                 QDir::toNativeSeparators(QDir::tempPath()));
    // Written and flushed before the box, which blocks until somebody answers it.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    if (!m_endRequested) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Kalvio"), text, QMessageBox::Ok);
        box.exec();
    }
}

void TTerminalProgram::RequestEnd(int ASignal) {
    const QString name = TTerminationSignals::SignalName(ASignal);
    if (m_endRequested) {
        TvykTrace::Main().LogWarning(
            QStringLiteral("%1 während des Programmendes: das Programmende läuft bereits")
                .arg(name));
        return;
    }
    TvykTrace::Main().LogWarning(QStringLiteral("Programmende angefordert durch %1").arg(name));
    // Set before a dialog is closed, because closing one can return control to Run(), which tests
    // this flag next.
    m_endRequested = true;
    // A dialog waits for the operator inside an operation of a view: cancelling
    // it lets that operation end; the main window then closes as for "Beenden".
    CancelModalWindows();
    // Closing one dialog can uncover another, and each call closes just the active one. With three
    // nested dialogs the call above takes the first and the ticks after about 100 and 200 ms the
    // other two, if each accepts the close.
    m_cancelModals.start();
    if (m_mainForm != nullptr) {
        m_mainForm->close();
    }
}

void TTerminalProgram::CancelModalWindows() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        TvykTrace::Main().LogMessage(
            QStringLiteral("Programmende: Dialog \"%1\" abgebrochen").arg(modal->windowTitle()));
        modal->close();
    }
}

int TTerminalProgram::Run() {
    TTerminationSignals termination;
    QObject::connect(&termination, &TTerminationSignals::Requested, &termination,
                     [this](int ASignal) { RequestEnd(ASignal); });
    m_cancelModals.setInterval(100);
    QObject::connect(&m_cancelModals, &QTimer::timeout, &termination,
                     [this] { CancelModalWindows(); });
    InitialiseUnits();
    TvykTrace::Main().LogMessage(QStringLiteral("Programmstart"));
    if (QCoreApplication* app = QCoreApplication::instance()) {
        InstallQtGermanTranslations(*app);
    }
    // Closing the log-in or a message box while no other window is open would otherwise make Qt
    // quit the application. The main loop ends through FormClosed instead.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!m_traceFolderUsable) {
        SayTraceFolderUnusable(m_traceFolderError);
    }

    TPesoraMainForm::AsyncCoreCreate();
    auto appl = std::make_unique<TvykQdsAppl>(gQdsAsyncCore, m_options.IniFileName);
    TKalvioModulEnvironment environment;
    environment.ConfigFileName = m_options.IniFileName;
    environment.ProgramFolder = m_options.ProgramFolder;
    // The label-template commands use the application object's server and a
    // fresh token; after shut-down has freed it they fail with a clear error.
    environment.LabelCmdParams = [&appl] {
        // appl is captured by reference, so this test sees the reset() during shut-down, while the
        // module still holds the callback.
        if (!appl) {
            TvykAppServerCmdParams none;
            none.InitVykUserMode();
            return none;
        }
        return appl->AppServerCore().MakeDefaultCmdParams(QString());
    };
    environment.AsyncCore = [] { return gQdsAsyncCore; };
    // Labels go to the default printer or the preview window; the output outlives
    // the module that prints through it.
    TvykLabelWindowsOutput labelOutput;
    auto modul = std::make_unique<TKalvioModul>(std::move(environment));
    modul->SetLabelOutput(&labelOutput);

    std::unique_ptr<TPesoraMainForm> mainForm;
    m_loggedIn = !m_endRequested && TInputForm::ExecuteBenutzerEingabe();
    if (m_loggedIn && !m_endRequested) {
        mainForm = std::make_unique<TPesoraMainForm>(*modul);
        m_mainFormCreated = true;
        m_mainForm = mainForm.get();
        // A quit() sent before exec() has no effect on a loop. The queued connection keeps a
        // FormClosed that comes early until the loop runs.
        QEventLoop loop;
        // The loop ends when the main window has closed (its close may be
        // deferred until a waiting message has ended).
        QObject::connect(mainForm.get(), &TPesoraMainForm::FormClosed, &loop, &QEventLoop::quit,
                         Qt::QueuedConnection);
        mainForm->show();
        if (OnMainFormShown) {
            QTimer::singleShot(0, mainForm.get(),
                               [this, form = mainForm.get()] { OnMainFormShown(*form); });
        }
        // If the end was requested while the window was being built, m_mainForm was still null and
        // RequestEnd() closed nothing. The loop would then wait for a FormClosed that nothing
        // triggers.
        if (!m_endRequested) {
            loop.exec();
        }
        // From here a late signal must not reach the window, which is destroyed below.
        m_mainForm = nullptr;
    }

    // Shut-down, in this order: the hub and the application object, the input
    // dialog, the main window with its views, last the weighing module that they
    // use until they are gone.
    TPesoraMainForm::AsyncCoreDestroy();
    appl.reset();
    TInputForm::FreeInstance();
    mainForm.reset();
    modul.reset();
    FinaliseUnits();
    // Runs on until the objects are gone, so that a dialog opened during shut-down after a signal
    // is cancelled too.
    m_cancelModals.stop();
    TvykTrace::Main().LogMessage(QStringLiteral("Programmende"));
    TvykTrace::Flush();
    return 0;
}
