#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <stdexcept>

// The validation error of the edits. Exactly this class never produces a crash
// report; classes derived from it do.
class EcxEditValidationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The crash reporter: fatal signals and exceptions that nobody handled write the
// stack (backward-cpp) to the trace channel "Main" and to a crash file.
class TCrashReporter {
public:
    // Installs the signal handlers and the terminate handler; crash files go to
    // AFolder as "<program>-crash-<yyyy-MM-dd_HHmmss>.txt".
    static void Install(const QString& AFolder, const QString& AProgramName);
    // Whether an exception deserves a report (the filter of the main window).
    static bool ReportWanted(const std::exception_ptr& AError);
    // Writes a report for an exception that reached the event loop and returns
    // the crash file's name (empty when it could not be written).
    static QString ReportException(const std::exception_ptr& AError, const QString& AWhere);
    // The last crash file written in this run.
    static QString LastCrashFile();
};

// The terminal's application object: an exception that leaves an event handler
// is caught here and reported instead of ending the program.
class TTerminalApplication : public QApplication {
    Q_OBJECT

public:
    TTerminalApplication(int& argc, char** argv);
    bool notify(QObject* AReceiver, QEvent* AEvent) override;
};
