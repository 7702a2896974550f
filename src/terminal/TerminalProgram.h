#pragma once

#include <QString>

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

private:
    void InitialiseUnits();
    void FinaliseUnits();

    TTerminalProgramOptions m_options;
    bool m_loggedIn = false;
    bool m_mainFormCreated = false;
};
