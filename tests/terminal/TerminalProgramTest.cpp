/*
 * Runs the terminal program from its ini file through log-in and main window to its end, against a
 * simulated server. Most of these runs happen inside the test process: Run blocks until the
 * program ends, so hooks set beforehand act when a dialog or the main window shows, and their
 * findings are kept in locals and checked afterwards. One test starts the real executable and ends
 * it with SIGTERM. The last tests take termination signals, Qt's translations and crash reports by
 * themselves. Signal handling and stderr belong to the whole process, so tests that change them
 * put them back.
 */
#include "TerminalTestSupport.h"

#include "controls/ActionList.h"
#include "controls/CurrencyEdit.h"
#include "controls/TextEdit.h"
#include "core/Config.h"
#include "core/KalvioModul.h"
#include "core/PaKopfListe.h"
#include "core/PaPosListe.h"
#include "core/windows/DeviceSimulator.h"
#include "platform/memtable/MemTable.h"
#include "terminal/CrashReport.h"
#include "terminal/InputForm.h"
#include "terminal/PesoraMainForm.h"
#include "terminal/PositionenView.h"
#include "terminal/ProduktionenView.h"
#include "terminal/QtTranslations.h"
#include "terminal/TerminalProgram.h"
#include "terminal/TerminationSignals.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

class TerminalProgramTest : public TerminalTest {
protected:
    // The demo's way in: HTTPS with the stand-in's own CA.
    TTerminalProgramOptions Options(std::vector<Setting> AExtra = {}) {
        std::vector<Setting> settings{{"Main", "Server", m_sim.HttpsUrl()},
                                      {"AppServer", "CaFile", m_sim.CaFile()}};
        // A test's own settings are written after the connection settings, so each test lists just
        // what differs from a plain start.
        settings.insert(settings.end(), AExtra.begin(), AExtra.end());
        const QString ini = WriteConfig(settings);
        // The trace gets a folder of its own below the test's temporary one, where TraceText looks
        // for exactly one log file.
        return {ini, m_dir.path(), m_dir.filePath(QStringLiteral("trace"))};
    }

    // The operator logs in at the dialog with the keyboard.
    static void LogIn(TInputForm& AForm, const QString& AUser, const QString& APassword) {
        // Without a window manager (Xvfb) the dialog may never become active:
        // the keys go to the fields directly.
        AForm.activateWindow();
        (void)QTest::qWaitFor([&] { return AForm.edtUser->hasFocus(); }, 1000);
        QTest::keyClicks(AForm.edtUser, AUser);
        QTest::keyClick(AForm.edtUser, Qt::Key_Return);
        QTest::keyClicks(AForm.edtPassword, APassword);
        // Return in the password field submits the log-in; no button is clicked.
        QTest::keyClick(AForm.edtPassword, Qt::Key_Return);
    }

    // The one trace file of a trace folder.
    static QByteArray TraceText(const QString& AFolder) {
        const QStringList logs = QDir(AFolder).entryList({QStringLiteral("*.log")}, QDir::Files);
        // No log file, or more than one, gives an empty text, which fails the callers' check for a
        // closing line break.
        if (logs.size() != 1) {
            return {};
        }
        QFile file(QDir(AFolder).filePath(logs.first()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// Everything written to stderr while it lives.
class StderrCapture {
public:
    // Redirects the file descriptor itself, so output from C, C++ and Qt is caught alike. The
    // flush comes first, so that text buffered earlier still goes to the old target and not into
    // the file.
    explicit StderrCapture(const QString& AFile) : m_file(AFile) {
        std::fflush(stderr);
        // The duplicate keeps the original stderr reachable after the descriptor is pointed at the
        // file.
        m_saved = ::dup(STDERR_FILENO);
        const int fd =
            ::open(QFile::encodeName(AFile).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StderrCapture() { Restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture before reading, so the file is complete and whatever is written to stderr
    // later goes to its usual place.
    QString Text() {
        Restore();
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    // Safe to call twice: after Text has run, the destructor finds m_saved at -1 and does nothing.
    void Restore() {
        if (m_saved >= 0) {
            // Flushed while the descriptor still points at the file; otherwise buffered text would
            // appear on the real stderr and be absent from the capture.
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
    }

    QString m_file;
    // The saved copy of stderr, or -1 once it has been put back.
    int m_saved = -1;
};

TEST_F(TerminalProgramTest, CancelledLogInEndsWithoutMainWindow) {
    TTerminalProgram program(Options());
    // Closing the dialog counts as cancelling and is a normal end, so the exit code is 0.
    WhenInputFormShows([](TInputForm& AForm) { AForm.close(); });
    EXPECT_EQ(program.Run(), 0);
    EXPECT_FALSE(program.LoggedIn());
    EXPECT_FALSE(program.MainFormCreated());
    // The program object is still in scope here, so Run itself must have released the module and
    // the dialog, not a destructor.
    EXPECT_FALSE(TKalvioModul::InstanceExists());
    EXPECT_FALSE(TInputForm::InstanceExists());
}

TEST_F(TerminalProgramTest, LogInOrderListModeSwitchAndBeenden) {
    TTerminalProgram program(Options());
    WhenInputFormShows([](TInputForm& AForm) { LogIn(AForm, "meister", "waage123"); });
    QStringList modes;
    // Stays at -1 when the hook does not get that far, so the check for more than 0 also proves
    // that the hook ran.
    int rows = -1;
    QRect window;
    QRect screen;
    // A failing ASSERT in here leaves just the lambda, not the test; the values checked after Run
    // then show the failure.
    program.OnMainFormShown = [&](TPesoraMainForm& AForm) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return AForm.CurrentView() != nullptr; }));
        // Also where no window manager maximises it, the window fills the screen.
        window = AForm.geometry();
        screen = AForm.screen()->availableGeometry();
        auto& view = *static_cast<TProduktionenView*>(AForm.View(TStepView::Produktionen));
        rows = view.grPak->model()->rowCount();
        modes << AForm.ModusPanel()->text();
        view.actChangeMode->trigger();
        modes << AForm.ModusPanel()->text();
        // Ends the program as the operator would; this is what lets Run return.
        view.actClose->trigger();
    };
    EXPECT_EQ(program.Run(), 0);
    EXPECT_TRUE(program.MainFormCreated());
    EXPECT_GT(rows, 0);
    EXPECT_EQ(modes, QStringList({"Modus:B-Wiegung", "Modus:C-Wiegung"}));
    // Contains and not equals: the window may be larger than the free screen area but must leave
    // none of it uncovered.
    EXPECT_TRUE(window.contains(screen)) << window.width() << "x" << window.height();
    EXPECT_FALSE(TKalvioModul::InstanceExists());
    // The label templates came at start-up through the application object.
    const QJsonArray templates = m_sim.Requests(QStringLiteral("ReportFileListGet"));
    ASSERT_FALSE(templates.isEmpty());
    EXPECT_EQ(templates.first()["answer"]["status"].toString(), QStringLiteral("OK"));
    const QJsonArray logins = m_sim.Requests(QStringLiteral("LoginAppServer"));
    ASSERT_EQ(logins.size(), 1);
    // The name was typed as "meister" and reaches the server in capitals.
    EXPECT_EQ(vykRequestParam(logins.first(), "User"), QStringLiteral("MEISTER"));
}

// SIGTERM in the middle of a weighing ends the program as "Beenden" does: the
// position is unlocked, and the trace holds everything up to "Programmende",
// with no cut line.
TEST_F(TerminalProgramTest, SigtermDuringAWeighingEndsAsBeendenAndKeepsTheWholeTrace) {
    // The simulated scale stands in for a real one. The ini value uses a decimal point while the
    // simulator's field takes a decimal comma: "0,5000" lies above the MinimumTara of "0.2".
    TTerminalProgram program(Options({{"Device1", "Active", "1"},
                                      {"Device", "Simulation", "1"},
                                      {"Main", "MinimumTara", "0.2"}}));
    WhenInputFormShows([](TInputForm& AForm) { LogIn(AForm, "demo", "demo"); });
    int stepAtSignal = -1;
    program.OnMainFormShown = [&](TPesoraMainForm& AForm) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return AForm.CurrentView() != nullptr; }));
        TKalvioModul& modul = TKalvioModul::GetInstance();
        TvykPaKopfListe& kopf = *modul.PaKopfListe();
        // This bypasses the Next button, so what Next needs is done by hand: the order is selected
        // and its positions are loaded before step 1 is shown.
        ASSERT_TRUE(kopf.dsPak()->Locate(QStringLiteral("pak_idnr"), {5001}));
        ASSERT_TRUE(modul.PaPosListe()->Load(5001, modul.Config().ViewModus()));
        ASSERT_TRUE(AForm.ShowStep(1));
        ASSERT_NE(TfrmDeviceSimulator::Instance(), nullptr);
        TfrmDeviceSimulator::Instance()->edtMenge1()->setText(QStringLiteral("0,5000"));
        auto& positionen = *static_cast<TPositionenView*>(AForm.View(TStepView::Positionen));
        positionen.BarcodeEdit()->setFocus();
        // A scanned barcode arrives as key strokes closed by Return, so it is typed into the field
        // the same way.
        QTest::keyClicks(positionen.BarcodeEdit(), QStringLiteral("100001000001"));
        QTest::keyClick(positionen.BarcodeEdit(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return AForm.Step() == 2; }));
        // Noted before the signal is sent, so the check after Run proves that the signal met an
        // open weighing.
        stepAtSignal = AForm.Step();
        ::kill(::getpid(), SIGTERM);
    };
    EXPECT_EQ(program.Run(), 0);
    EXPECT_EQ(stepAtSignal, 2);
    EXPECT_TRUE(program.EndedBySignal());
    EXPECT_FALSE(TKalvioModul::InstanceExists());

    const QJsonArray locks = m_sim.Requests(QStringLiteral("DormakPaPosLockUnlock"));
    // At least the lock and its release; the last request must carry "False", or the position
    // would stay locked on the server after the program's end.
    ASSERT_GE(locks.size(), 2);
    EXPECT_EQ(vykRequestParam(locks.last().toObject(), QStringLiteral("Sperre")),
              QStringLiteral("False"));

    const QByteArray trace = TraceText(m_dir.filePath(QStringLiteral("trace")));
    // A cut last line would lack its line break, and so would the empty text of a missing trace.
    ASSERT_TRUE(trace.endsWith('\n')) << trace.right(200).toStdString();
    const QList<QByteArray> lines = trace.trimmed().split('\n');
    EXPECT_TRUE(lines.last().endsWith("[Main] info: Programmende")) << lines.last().toStdString();
    const qsizetype signal = trace.indexOf("Programmende angefordert durch SIGTERM");
    ASSERT_GT(signal, 0);
    // The search starts at the signal's own line, so the earlier lock request cannot satisfy it; a
    // missing unlock gives -1, which is below any position.
    EXPECT_GT(trace.indexOf("DormakPaPosLockUnlock", signal), signal)
        << "the unlock after the signal is traced";
}

// A trace folder that cannot be used is said on stderr and in a message; the
// program runs on, and crash reports go to the temporary folder.
TEST_F(TerminalProgramTest, AnUnusableTraceFolderIsSaidAtStartAndTheProgramRunsOn) {
    // No folder can be created below a plain file, whatever rights the user has. A folder with its
    // write permission removed would not stop root.
    const QString blocker = m_dir.filePath(QStringLiteral("keinOrdner"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TTerminalProgramOptions options = Options();
    options.TraceFolder = blocker + QStringLiteral("/trace");
    TTerminalProgram program(options);
    QString shown;
    // The message is modal, so the hook has to close it before the program can go on to the
    // log-in.
    WhenModalShows<QMessageBox>([&](QMessageBox& ABox) {
        shown = ABox.text();
        ABox.close();
    });
    bool logInOffered = false;
    WhenInputFormShows([&](TInputForm& AForm) {
        logInOffered = true;
        AForm.close();
    });
    // Started just before Run, so the text holds what the run itself wrote.
    StderrCapture stderrText(m_dir.filePath(QStringLiteral("stderr.txt")));
    EXPECT_EQ(program.Run(), 0);
    const QString said = stderrText.Text();

    EXPECT_TRUE(logInOffered);
    const QString expected =
        QStringLiteral(
            "Das Ablaufprotokoll kann nicht im Ordner \"%1\" angelegt werden (Ist kein "
            "Verzeichnis). Das Programm läuft ohne Protokolldatei weiter; "
            "Absturzberichte werden in \"%2\" abgelegt.")
            .arg(options.TraceFolder, QDir::tempPath());
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(said.contains(expected)) << said.toStdString();
    // Reported after Run has ended: the temporary folder chosen at start must still be in force
    // for crash reports.
    const QString crashFile = TCrashReporter::ReportException(
        std::make_exception_ptr(std::runtime_error("Probe")), QStringLiteral("Test"));
    EXPECT_EQ(QFileInfo(crashFile).absolutePath(), QDir::tempPath());
    // The crash file lies outside the test's own folder, so it is removed here.
    QFile::remove(crashFile);
}

// The program itself, as the plant runs it, ends on SIGTERM at its log-in with
// exit code 0 and a whole trace. Started under nohup or as a background job
// (SIGHUP and SIGINT ignored on entry), it outlives those signals and still ends
// on SIGTERM.
TEST_F(TerminalProgramTest, TheProgramEndsOnSigtermWithAWholeTrace) {
    struct Case {
        const char* name;
        bool ignoredOnEntry;
    };
    for (const Case& c :
         {Case{"as the plant runs it", false}, Case{"under nohup, as a background job", true}}) {
        // The wait below looks for a user list request; one left over from the first case would
        // satisfy it before the second program is ready.
        m_sim.Reset();
        const QString folder =
            m_dir.filePath(QString::fromLatin1(c.ignoredOnEntry ? "nohup" : "plain"));
        ASSERT_TRUE(QDir().mkpath(folder)) << c.name;
        // Each case runs a copy in its own folder. The ini file next to it bears the program's
        // name plus ".ini", and the trace folder is expected there too, so the two runs cannot mix
        // their files.
        const QString program = QDir(folder).filePath(QStringLiteral(VYK_PROGRAM_NAME));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VYK_PROGRAM_FILE), program)) << c.name;
        ASSERT_TRUE(QFile::copy(Options().IniFileName, program + QStringLiteral(".ini"))) << c.name;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child is an independent program and needs its own platform setting to start without
        // a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        // The modifier runs in the child between fork and exec, so it must be set before start and
        // leaves the test process's own signals alone.
        if (c.ignoredOnEntry) {
            // An ignored signal stays ignored across exec, as nohup relies on.
            process.setChildProcessModifier([] {
                ::signal(SIGHUP, SIG_IGN);
                ::signal(SIGINT, SIG_IGN);
            });
        }
        process.start(program, {});
        ASSERT_TRUE(process.waitForStarted()) << c.name;
        const QString traceFolder = QDir(folder).filePath(QStringLiteral("trace"));
        // The log-in dialog is up once the user list has been loaded.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_sim.Requests(QStringLiteral("GetvykUserList")).size() > 0; }, 20000))
            << c.name;
        // The request has been seen, but the answer and the dialog still need a moment, so the
        // signals come when the log-in stands.
        QTest::qWait(300);
        if (c.ignoredOnEntry) {
            // Caught by mistake, they would end the program or be traced as coming
            // during its end.
            ::kill(static_cast<pid_t>(process.processId()), SIGHUP);
            ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        }
        process.terminate();  // SIGTERM
        ASSERT_TRUE(process.waitForFinished(20000)) << c.name;
        // A process killed by SIGTERM's default action would report a crash exit, so this shows
        // that the program caught the signal and ended by itself.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(process.exitCode(), 0) << c.name;
        const QByteArray trace = TraceText(traceFolder);
        ASSERT_TRUE(trace.endsWith('\n')) << c.name << ": " << trace.right(300).toStdString();
        EXPECT_TRUE(trace.contains("Programmende angefordert durch SIGTERM")) << c.name;
        // All three are pending together: a caught one would be traced whichever
        // handler runs first.
        EXPECT_FALSE(trace.contains("SIGHUP")) << c.name;
        EXPECT_FALSE(trace.contains("SIGINT")) << c.name;
        EXPECT_TRUE(trace.trimmed().endsWith("[Main] info: Programmende"))
            << c.name << ": " << trace.right(300).toStdString();
    }
}

// A handler that can be told from SIG_DFL and SIG_IGN by its address, so the test can recognise it
// when it is put back.
void NoteNothing(int) {}

// Each termination signal reaches the main loop once; afterwards the handling
// that was there before is back. SIGINT and SIGHUP that were ignored before stay
// ignored; SIGTERM is always caught.
TEST(TerminationSignals, EachArrivesOnTheMainLoopUnlessIgnoredAndTheFormerHandlingReturns) {
    struct Case {
        const char* name;
        void (*before)(int);
        QList<int> arriving;
    };
    // Raised in this order, and expected to arrive in this order.
    const int kinds[] = {SIGTERM, SIGINT, SIGHUP};
    for (const Case& c : {Case{"handled before", &NoteNothing, {SIGTERM, SIGINT, SIGHUP}},
                          Case{"ignored before", SIG_IGN, {SIGTERM}}}) {
        struct sigaction entry {};
        entry.sa_handler = c.before;
        sigemptyset(&entry.sa_mask);
        struct sigaction saved[3]{};
        // Keeps the handling the test process had, so that it can be put back at the end of the
        // case.
        for (int i = 0; i < 3; ++i) {
            sigaction(kinds[i], &entry, &saved[i]);
        }
        {
            // Built after the former handling is set, because it decides then what to catch. Its
            // scope ends before the check below, since its destructor is what brings that handling
            // back.
            TTerminationSignals termination;
            QList<int> arrived;
            QObject::connect(&termination, &TTerminationSignals::Requested,
                             [&](int ASignal) { arrived << ASignal; });
            // Each handler has run when raise returns: the pipe holds them all
            // before the main loop reads it once.
            for (int kind : kinds) {
                std::raise(kind);
            }
            EXPECT_TRUE(QTest::qWaitFor([&] { return !arrived.isEmpty(); }, 2000)) << c.name;
            // Compares order and number: a signal delivered twice fails, and in the ignored case
            // SIGTERM must be the single arrival.
            EXPECT_EQ(arrived, c.arriving) << c.name;
        }
        for (int i = 0; i < 3; ++i) {
            struct sigaction now {};
            // One call does both: it puts the test process's handling back and hands out what was
            // in force until now, which must be the handler from before.
            sigaction(kinds[i], &saved[i], &now);
            EXPECT_EQ(now.sa_handler, c.before) << c.name << ": " << kinds[i];
        }
    }
    EXPECT_EQ(TTerminationSignals::SignalName(SIGHUP), QStringLiteral("SIGHUP"));
}

TEST(QtTranslations, QtsOwnButtonsSpeakGermanAndMissingFilesAreNoError) {
    // A folder without translation files gives a null pointer instead of an error, so the program
    // can start without them.
    EXPECT_EQ(InstallQtGermanTranslations(*qApp, QStringLiteral("/nonexistent/vyk-translations")),
              nullptr);
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                       QStringLiteral("/qtbase_de.qm"))) {
        GTEST_SKIP() << "Qt's German translations are not installed";
    }
    QTranslator* translator = InstallQtGermanTranslations(*qApp);
    ASSERT_NE(translator, nullptr);
    // The buttons are created after the translator is installed, so their texts pass through it.
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(box.button(QDialogButtonBox::Close)->text(), QStringLiteral("Schließen"));
    // Later tests share this application object, so German texts must not stay installed.
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

TEST(CrashReport, EditValidationErrorsAreNotReported) {
    EXPECT_FALSE(TCrashReporter::ReportWanted(
        std::make_exception_ptr(EcxEditValidationError("Eingabe ungültig"))));
    // Only the exact type is exempt from reporting. A class derived from it still counts as an
    // unexpected error, which a plain catch of the base class would have swallowed.
    struct Derived : EcxEditValidationError {
        using EcxEditValidationError::EcxEditValidationError;
    };
    EXPECT_TRUE(TCrashReporter::ReportWanted(std::make_exception_ptr(Derived("abgeleitet"))));
    EXPECT_TRUE(TCrashReporter::ReportWanted(std::make_exception_ptr(std::runtime_error("x"))));
}

TEST(CrashReport, ExceptionInAnEventHandlerGoesToACrashFileAndTheProgramGoesOn) {
    QTemporaryDir dir;
    TCrashReporter::Install(dir.path(), QStringLiteral("vykPesoraDormak64"));
    // Null when the tests run under a plain QApplication. The check further down then skips, since
    // the crash file depends on the terminal's own application class.
    auto* app = qobject_cast<TTerminalApplication*>(qApp);
    QObject target;
    // Thrown from inside the event loop, as by a failing button handler. That qWait returns at all
    // shows that the exception was caught and the program goes on.
    QTimer::singleShot(0, &target, [] { throw std::runtime_error("Testfehler im Handler"); });
    QTest::qWait(20);
    const QString file = TCrashReporter::LastCrashFile();
    if (app == nullptr) {
        GTEST_SKIP() << "the test's application object is not the terminal's";
    }
    ASSERT_FALSE(file.isEmpty());
    QFile crash(file);
    ASSERT_TRUE(crash.open(QIODevice::ReadOnly));
    const QByteArray text = crash.readAll();
    EXPECT_TRUE(text.contains("Testfehler im Handler"));
    EXPECT_TRUE(text.contains("Stack trace")) << text.left(400).toStdString();
}

}  // namespace
