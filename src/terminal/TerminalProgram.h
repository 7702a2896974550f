#pragma once

#include <QString>
#include <QTimer>

#include <functional>

class TKalvioModul;
class TPesoraMainForm;

// Where the program takes its files from; empty: beside the program file.
struct TTerminalProgramOptions {
    QString IniFileName;
    QString ProgramFolder;
    // Folder of the trace and crash files; empty: "<program folder>/trace".
    QString TraceFolder;
};

// The program block: prepares the process-wide objects, runs the log-in, shows
// the main window and runs the message loop, then releases everything in a fixed
// order. Runs under an existing application object.
class TTerminalProgram {
public:
    explicit TTerminalProgram(TTerminalProgramOptions AOptions = {});

    // 0 on every orderly path, whether or not a user logged in.
    int Run();

    // Set while the loop runs (tests drive the window through it).
    std::function<void(TPesoraMainForm&)> OnMainFormShown;
    bool LoggedIn() const { return m_loggedIn; }
    bool MainFormCreated() const { return m_mainFormCreated; }
    // Whether a termination signal (SIGTERM, SIGINT, SIGHUP) ended the run.
    bool EndedBySignal() const { return m_endRequested; }

private:
    void InitialiseUnits();
    void FinaliseUnits();
    // A trace folder that cannot be used is said on stderr and to the operator;
    // the program runs on, crash reports go to the temporary folder.
    void SayTraceFolderUnusable(const QString& AReason) const;
    // A termination signal ends the program as "Beenden" does: open dialogs are
    // cancelled, the main window closes once its views have settled their work.
    void RequestEnd(int ASignal);
    void CancelModalWindows();

    TTerminalProgramOptions m_options;
    bool m_loggedIn = false;
    bool m_mainFormCreated = false;
    bool m_traceFolderUsable = true;
    QString m_traceFolderError;
    bool m_endRequested = false;
    TPesoraMainForm* m_mainForm = nullptr;
    QTimer m_cancelModals;
};
