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

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <memory>

TTerminalProgram::TTerminalProgram(TTerminalProgramOptions AOptions)
    : m_options(std::move(AOptions)) {
    if (m_options.ProgramFolder.isEmpty()) {
        m_options.ProgramFolder = vykProgramPaths::ProgramFolder();
    }
    if (m_options.IniFileName.isEmpty()) {
        m_options.IniFileName = vykProgramPaths::ProgramIniPath();
    }
    if (m_options.TraceFolder.isEmpty()) {
        m_options.TraceFolder = QDir(m_options.ProgramFolder).filePath(QStringLiteral("trace"));
    }
}

void TTerminalProgram::InitialiseUnits() {
    QDir().mkpath(m_options.TraceFolder);
    TvykTrace::Setup({vykProgramPaths::ProgramFileName(), m_options.TraceFolder, QString()});
    AddPesoraTraceChannel();
    TCrashReporter::Install(m_options.TraceFolder, vykProgramPaths::ProgramFileName());
    const MemIniFile ini(m_options.IniFileName);
    TvykAppServerFunctions::Initialize();
    TvykAppServerFunctions::SetSettings(TvykTransportSettings::FromIni(ini));
    TvykAppServerAuth::SetSettings(TvykTokenSettings::FromIni(ini));
}

void TTerminalProgram::FinaliseUnits() {
    TvykAppServerFunctions::Finalize();
}

int TTerminalProgram::Run() {
    InitialiseUnits();
    TvykTrace::Main().LogMessage(QStringLiteral("Programmstart"));
    if (QCoreApplication* app = QCoreApplication::instance()) {
        InstallQtGermanTranslations(*app);
    }
    QApplication::setQuitOnLastWindowClosed(false);

    TPesoraMainForm::AsyncCoreCreate();
    auto appl = std::make_unique<TvykQdsAppl>(gQdsAsyncCore, m_options.IniFileName);
    TKalvioModulEnvironment environment;
    environment.ConfigFileName = m_options.IniFileName;
    environment.ProgramFolder = m_options.ProgramFolder;
    // The label-template commands use the application object's server and a
    // fresh token; after shut-down has freed it they fail with a clear error.
    environment.LabelCmdParams = [&appl] {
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
    m_loggedIn = TInputForm::ExecuteBenutzerEingabe();
    if (m_loggedIn) {
        mainForm = std::make_unique<TPesoraMainForm>(*modul);
        m_mainFormCreated = true;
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
        loop.exec();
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
    TvykTrace::Main().LogMessage(QStringLiteral("Programmende"));
    return 0;
}
