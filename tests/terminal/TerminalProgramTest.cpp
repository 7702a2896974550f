#include "TerminalTestSupport.h"

#include "controls/ActionList.h"
#include "controls/TextEdit.h"
#include "core/PaKopfListe.h"
#include "terminal/CrashReport.h"
#include "terminal/InputForm.h"
#include "terminal/PesoraMainForm.h"
#include "terminal/ProduktionenView.h"
#include "terminal/QtTranslations.h"
#include "terminal/TerminalProgram.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTranslator>

namespace {

class TerminalProgramTest : public TerminalTest {
protected:
    // The demo's way in: HTTPS with the stand-in's own CA.
    TTerminalProgramOptions Options() {
        const QString ini = WriteConfig(
            {{"Main", "Server", m_sim.HttpsUrl()}, {"AppServer", "CaFile", m_sim.CaFile()}});
        return {ini, m_dir.path(), m_dir.filePath(QStringLiteral("trace"))};
    }
};

TEST_F(TerminalProgramTest, CancelledLogInEndsWithoutMainWindow) {
    TTerminalProgram program(Options());
    WhenInputFormShows([](TInputForm& AForm) { AForm.close(); });
    EXPECT_EQ(program.Run(), 0);
    EXPECT_FALSE(program.LoggedIn());
    EXPECT_FALSE(program.MainFormCreated());
    EXPECT_FALSE(TKalvioModul::InstanceExists());
    EXPECT_FALSE(TInputForm::InstanceExists());
}

TEST_F(TerminalProgramTest, LogInOrderListModeSwitchAndBeenden) {
    TTerminalProgram program(Options());
    WhenInputFormShows([](TInputForm& AForm) {
        // Without a window manager (Xvfb) the dialog may never become active:
        // the keys go to the fields directly.
        AForm.activateWindow();
        (void)QTest::qWaitFor([&] { return AForm.edtUser->hasFocus(); }, 1000);
        QTest::keyClicks(AForm.edtUser, QStringLiteral("meister"));
        QTest::keyClick(AForm.edtUser, Qt::Key_Return);
        QTest::keyClicks(AForm.edtPassword, QStringLiteral("waage123"));
        QTest::keyClick(AForm.edtPassword, Qt::Key_Return);
    });
    QStringList modes;
    int rows = -1;
    QRect window;
    QRect screen;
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
        view.actClose->trigger();
    };
    EXPECT_EQ(program.Run(), 0);
    EXPECT_TRUE(program.MainFormCreated());
    EXPECT_GT(rows, 0);
    EXPECT_EQ(modes, QStringList({"Modus:B-Wiegung", "Modus:C-Wiegung"}));
    EXPECT_TRUE(window.contains(screen)) << window.width() << "x" << window.height();
    EXPECT_FALSE(TKalvioModul::InstanceExists());
    // The label templates came at start-up through the application object.
    const QJsonArray templates = m_sim.Requests(QStringLiteral("ReportFileListGet"));
    ASSERT_FALSE(templates.isEmpty());
    EXPECT_EQ(templates.first()["answer"]["status"].toString(), QStringLiteral("OK"));
    const QJsonArray logins = m_sim.Requests(QStringLiteral("LoginAppServer"));
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(vykRequestParam(logins.first(), "User"), QStringLiteral("MEISTER"));
}

TEST(QtTranslations, QtsOwnButtonsSpeakGermanAndMissingFilesAreNoError) {
    EXPECT_EQ(InstallQtGermanTranslations(*qApp, QStringLiteral("/nonexistent/vyk-translations")),
              nullptr);
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                       QStringLiteral("/qtbase_de.qm"))) {
        GTEST_SKIP() << "Qt's German translations are not installed";
    }
    QTranslator* translator = InstallQtGermanTranslations(*qApp);
    ASSERT_NE(translator, nullptr);
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(box.button(QDialogButtonBox::Close)->text(), QStringLiteral("Schließen"));
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

TEST(CrashReport, EditValidationErrorsAreNotReported) {
    EXPECT_FALSE(TCrashReporter::ReportWanted(
        std::make_exception_ptr(EcxEditValidationError("Eingabe ungültig"))));
    struct Derived : EcxEditValidationError {
        using EcxEditValidationError::EcxEditValidationError;
    };
    EXPECT_TRUE(TCrashReporter::ReportWanted(std::make_exception_ptr(Derived("abgeleitet"))));
    EXPECT_TRUE(TCrashReporter::ReportWanted(std::make_exception_ptr(std::runtime_error("x"))));
}

TEST(CrashReport, ExceptionInAnEventHandlerGoesToACrashFileAndTheProgramGoesOn) {
    QTemporaryDir dir;
    TCrashReporter::Install(dir.path(), QStringLiteral("vykPesoraDormak64"));
    auto* app = qobject_cast<TTerminalApplication*>(qApp);
    QObject target;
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
