/*
 * Turns crashes and escaped exceptions into a text report with a stack trace. Fatal signals,
 * std::terminate and exceptions caught around Qt's event delivery all end in WriteReport, which
 * writes to the trace and to a file. Install has to run early, because it stores the folder and
 * program name that the file name is built from and registers the handlers. The event route works
 * differently from the other two: it filters out plain validation errors and lets the program
 * continue.
 */
#include "terminal/CrashReport.h"

#include "foundation/Trace.h"

// Must be defined before the include, since backward.hpp reads it to select libdw for resolving
// symbols and source positions. The program then has to link against libdw.
#define BACKWARD_HAS_DW 1
#include <backward.hpp>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <typeinfo>

#include <unistd.h>

namespace {

// Filled once at installation, so the signal handler needs no allocation to
// find where it writes.
QString g_folder;
QString g_programName;
QString g_lastCrashFile;

// An empty folder, as before Install has run, falls back to the system's temporary directory.
QString CrashFileName() {
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    return QDir(g_folder.isEmpty() ? QDir::tempPath() : g_folder)
        .filePath(QStringLiteral("%1-crash-%2.txt").arg(g_programName, stamp));
}

// Collects at most 48 frames as plain text. With an address, the walk uses the interrupted context
// from the signal; without one it starts here, so the reporter's own frames can appear on top.
std::string StackText(void* AErrorAddress = nullptr, void* AContext = nullptr) {
    backward::StackTrace stack;
    if (AErrorAddress != nullptr) {
        stack.load_from(AErrorAddress, 48, AContext, AErrorAddress);
    } else {
        stack.load_here(48);
    }
    backward::Printer printer;
    // The text goes to a file and the trace, so source excerpts and terminal colour codes are
    // turned off.
    printer.snippet = false;
    printer.color_mode = backward::ColorMode::never;
    std::ostringstream text;
    printer.print(stack, text);
    return text.str();
}

QString WriteReport(const QString& ATitle, const std::string& AStack) {
    const QString fileName = CrashFileName();
    QFile file(fileName);
    const QByteArray body = ATitle.toUtf8() + "\n\n" + QByteArray::fromStdString(AStack);
    // Logged before the file is opened, so the stack still reaches the trace when the file cannot
    // be written. In that case the result is empty and g_lastCrashFile keeps its former value.
    TvykTrace::Main().LogText(ATitle, QString::fromStdString(AStack));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(body) != body.size()) {
        TvykTrace::Main().LogError(QStringLiteral("Absturzbericht nicht geschrieben: ") + fileName);
        return {};
    }
    g_lastCrashFile = fileName;
    return fileName;
}

// An exception_ptr reveals its type only by being rethrown. It must not be null, which is why
// OnTerminate tests it first. The type name is the implementation's own; GCC, for instance, gives
// "St13runtime_error" for std::runtime_error.
QString Describe(const std::exception_ptr& AError) {
    try {
        std::rethrow_exception(AError);
    } catch (const std::exception& error) {
        return QStringLiteral("%1: %2").arg(QString::fromLatin1(typeid(error).name()),
                                            QString::fromLocal8Bit(error.what()));
    } catch (...) {
        return QStringLiteral("unbekannte Ausnahme");
    }
}

void OnFatalSignal(int ASignal, siginfo_t* AInfo, void* AContext) {
    // The process is lost: write what can be written, then die with the signal.
    WriteReport(QStringLiteral("Absturz durch Signal %1").arg(ASignal),
                StackText(AInfo != nullptr ? AInfo->si_addr : nullptr, AContext));
    // Comes after WriteReport, which still logs to the trace.
    TvykTrace::Shutdown();
    std::signal(ASignal, SIG_DFL);
    std::raise(ASignal);
    _exit(EXIT_FAILURE);
}

void OnTerminate() {
    // Null when terminate was called without an active exception; the title then says "keine".
    const std::exception_ptr error = std::current_exception();
    WriteReport(QStringLiteral("Programmende durch unbehandelte Ausnahme: ") +
                    (error ? Describe(error) : QStringLiteral("keine")),
                StackText());
    TvykTrace::Shutdown();
    std::abort();
}

}  // namespace

// The two names are stored before the handlers are registered, because a report may need them from
// that moment on.
void TCrashReporter::Install(const QString& AFolder, const QString& AProgramName) {
    g_folder = AFolder;
    g_programName = AProgramName;
    // Gives the handler a stack of its own, without which a SIGSEGV from stack overflow could not
    // run it. It is static because it must outlive this call. sigaltstack applies to the calling
    // thread.
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // SA_SIGINFO supplies the address and context that StackText uses, and SA_ONSTACK selects the
    // alternate stack. SA_RESETHAND removes the handler on entry, so the same signal raised during
    // reporting does not enter it again.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS}) {
        sigaction(signal, &action, nullptr);
    }
    std::set_terminate(OnTerminate);
}

bool TCrashReporter::ReportWanted(const std::exception_ptr& AError) {
    try {
        std::rethrow_exception(AError);
    } catch (const std::exception& error) {
        // typeid on the reference yields the dynamic type, so a class derived from the validation
        // error compares unequal and is reported. A catch clause for the base class would swallow
        // it too.
        return typeid(error) != typeid(EcxEditValidationError);
    } catch (...) {
        return true;
    }
}

// Empty also when the filter rejects the exception, not just when writing fails. The stack is
// taken after unwinding, so it shows where the exception was caught, not where it was thrown.
QString TCrashReporter::ReportException(const std::exception_ptr& AError, const QString& AWhere) {
    if (!ReportWanted(AError)) {
        return {};
    }
    return WriteReport(QStringLiteral("Ausnahme in %1: %2").arg(AWhere, Describe(AError)),
                       StackText());
}

QString TCrashReporter::LastCrashFile() {
    return g_lastCrashFile;
}

TTerminalApplication::TTerminalApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Exceptions must not pass through Qt's event loop, so they stop here, including those not derived
// from std::exception. The receiver's class name becomes the "where" of the report. A plain
// validation error ends here without a report, and false tells the sender that the event was not
// handled.
bool TTerminalApplication::notify(QObject* AReceiver, QEvent* AEvent) {
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (...) {
        const QString where = AReceiver != nullptr
                                  ? QString::fromLatin1(AReceiver->metaObject()->className())
                                  : QStringLiteral("?");
        TCrashReporter::ReportException(std::current_exception(), where);
        return false;
    }
}
