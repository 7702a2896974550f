/*
 * Drives label printing, preview and design through the real module against a simulated server,
 * with a recording output in place of the printer and designer. A test calls Start, which logs in
 * and begins loading the templates, then usually sets an order or loads weighings and asks the
 * module for a label. The module hands a job to the output, which renders it to a PDF so that
 * texts and barcodes can be read back. What went to the server is checked in the simulator's
 * request list. Much depends on the current record of shared in-memory tables, so the order of
 * calls inside a test matters.
 */
#include "appserver/QdsAppl.h"
#include "appserver/ReportItemsModel.h"
#include "core/Config.h"
#include "core/PaKopfListe.h"
#include "core/PaPosDetailListe.h"
#include "core/module/ModulTestSupport.h"
#include "platform/report/LabelOutput.h"
#include "platform/report/LabelRenderer.h"
#include "support/LabelFiles.h"
#include "support/WaitFor.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

// The window side as a test sees it: records where each label went and writes
// it to a PDF file, as a printer would receive it.
class RecordingOutput : public IvykLabelOutput {
public:
    // The folder must outlive this object; Put adds the slash and the file name.
    explicit RecordingOutput(QString folder) : m_folder(std::move(folder)) {}

    TvykReportResult Print(const TvykLabelJob& job) override { return Put("print", job); }
    TvykReportResult Preview(const TvykLabelJob& job) override { return Put("preview", job); }
    // Plays the operator in the designer: with DesignSaves set the dialog ends with that template
    // saved, otherwise it ends successfully but unsaved. The job is recorded and drawn in both
    // cases.
    TvykLabelDesignResult Design(const TvykLabelJob& job) override {
        TvykLabelDesignResult result;
        result.Result = Put("design", job);
        result.Saved = DesignSaves.has_value();
        result.Template = DesignSaves.value_or(TvykLabelTemplate());
        return result;
    }

    // One entry per job in the form "print:TITLE". Its length also numbers the PDFs, so clearing
    // it in mid-test starts again at 1.pdf.
    QStringList Calls;
    QString LastPdf;
    TvykLabelJob LastJob;
    // While set, this result is returned for every job; a test must reset it before it expects
    // success again.
    std::optional<TvykReportResult> Fails;
    std::optional<TvykLabelTemplate> DesignSaves;

private:
    // Common path of print, preview and design; they differ in the word put before the title.
    TvykReportResult Put(const QString& where, const TvykLabelJob& job) {
        Calls << where + QLatin1Char(':') + job.Title;
        LastJob = job;
        LastPdf = m_folder + QStringLiteral("/%1.pdf").arg(Calls.size());
        // Drawn even when a failure is to be simulated, so LastPdf then still points at this job's
        // output. Without a simulated failure, the renderer's own errors reach the module.
        const TvykLabelRenderer::Outcome outcome =
            TvykLabelRenderer::RenderToPdf(job.Template, job.Data, LastPdf);
        if (Fails) {
            return *Fails;
        }
        return outcome.Result;
    }

    QString m_folder;
};

class LabelsTest : public ModulTest {
protected:
    void PrepareEnvironment(TKalvioModulEnvironment& environment) override {
        ModulTest::PrepareEnvironment(environment);
        // The pointer variable itself is handed over, since a unique_ptr cannot be copied; Start
        // fills it after the module has been made.
        UseApplication(environment, m_appl, m_hub);
    }
    void TearDown() override {
        ModulTest::TearDown();
        // This global outlives the fixture, so a handler left in it would carry over into the next
        // test.
        gAppServerCmdsDefaultParamsHandler = nullptr;
        // The application object was given a pointer to m_hub and is released while the hub still
        // exists.
        m_appl.reset();
    }

    // The module after log-in and CreateData, with the application object that
    // reads the same configuration.
    TKalvioModul& Start(std::vector<Setting> settings = {}) {
        // Added to whatever settings the test passes, so that the module talks to the simulator.
        settings.emplace_back("Main", "Server", m_sim.HttpUrl());
        TKalvioModul& modul = MakeModul(settings);
        m_appl = std::make_unique<TvykQdsAppl>(&m_hub, ConfigFile());
        // Set before log-in and CreateData, so the recorder is in place before any label can be
        // asked for.
        modul.SetLabelOutput(&m_output);
        // An EXPECT, because the ASSERT macros need a void function. A failed log-in is recorded
        // and the code carries on.
        EXPECT_TRUE(modul.IsUserOk("meister", "waage123"));
        modul.CreateData();
        return modul;
    }

    // The module's live table, not a copy: Locate, edits and field reads here act on the same
    // current record the module uses. Valid once Start has made the module.
    TvykMemTable& Templates() { return *m_modul->ReportsModel()->dsReportItems(); }

    // The current order as a loaded order list would hold it.
    void SetCurrentOrder(const QString& pakNr, const QString& artbez) {
        TvykMemTable& orders = *m_modul->PaKopfListe()->dsPak();
        if (!orders.Active()) {
            // Columns are defined only if the dataset has none, so further calls just add a row.
            if (orders.FieldDefs().isEmpty()) {
                orders.AddFieldDef(QStringLiteral("pak_idnr"), TFieldType::ftInteger);
                orders.AddFieldDef(QStringLiteral("pak_nr"), TFieldType::ftString, 20);
                orders.AddFieldDef(QStringLiteral("pak_artnr"), TFieldType::ftString, 20);
                orders.AddFieldDef(QStringLiteral("artbez"), TFieldType::ftString, 60);
                orders.AddFieldDef(QStringLiteral("pak_menge"), TFieldType::ftFloat);
                orders.AddFieldDef(QStringLiteral("art_einh"), TFieldType::ftString, 10);
            }
            orders.Open();
        }
        // The posted row is left as the current one, and that is where the control label takes its
        // order data from. Each call uses the same pak_idnr, so two calls give two rows with one
        // id.
        orders.Append();
        orders.FieldByName(QStringLiteral("pak_idnr")).SetValue(4711);
        orders.FieldByName(QStringLiteral("pak_nr")).SetValue(pakNr);
        orders.FieldByName(QStringLiteral("artbez")).SetValue(artbez);
        orders.FieldByName(QStringLiteral("pak_menge")).SetValue(12.5);
        orders.FieldByName(QStringLiteral("art_einh")).SetValue(QStringLiteral("kg"));
        orders.Post();
    }

    void SetStoredTemplate(const QString& classKey, const QByteArray& bytes) {
        // Ends this helper alone if the key is missing; the calling test runs on with the template
        // unchanged.
        ASSERT_TRUE(Templates().Locate(QStringLiteral("mri_classkey"), {classKey}));
        // Changes the table in memory without sending anything, so the server keeps its own
        // template.
        Templates().Edit();
        Templates().FieldByName(QStringLiteral("mri_template")).SetValue(bytes);
        Templates().Post();
    }

    // Declared before m_output, which takes its path during construction, and so also removed
    // after it.
    QTemporaryDir m_pdfDir;
    // Declared before m_appl so that it is destroyed later; m_appl holds a pointer to it.
    TvykQdsAsyncCore m_hub;
    std::unique_ptr<TvykQdsAppl> m_appl;
    RecordingOutput m_output{m_pdfDir.path()};
};

TEST_F(LabelsTest, StartUpLoadsTheTemplatesFromTheOneServerWithAFreshToken) {
    int ends = 0;
    // Hooked in before Start, because the load begins in there and its end would otherwise be
    // missed.
    m_hub.SetOnAsyncWork([&ends](TvykQdsAsyncWorkType type, const QString&) {
        ends += type == TvykQdsAsyncWorkType::awtEnd ? 1 : 0;
    });
    TKalvioModul& modul = Start();
    // With false a finished or running load is used: one end and one request are counted although
    // the function was called after start-up had begun loading.
    EXPECT_TRUE(modul.LoadEtiketten(false).Success);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(Templates().RecordCount(), 2);
    const QJsonArray requests = m_sim.Requests(QStringLiteral("ReportFileListGet"));
    // Fatal, since the lines below index the first request.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0]["token_valid"].toBool())
        << requests[0]["token_error"].toString().toStdString();
    EXPECT_EQ(requests[0]["claims"].toObject()["vykUserID"].toInt(), -1);
    EXPECT_EQ(vykRequestParam(requests[0], "Gruppe"), "ET_PESORA");
    EXPECT_EQ(vykRequestParam(requests[0], "ClassKey"), "");
    EXPECT_EQ(vykRequestParam(requests[0], "Name"), "Etikett");
    EXPECT_EQ(vykRequestParam(requests[0], "ReportAsBlob"), "True");
}

TEST_F(LabelsTest, FailedOrHangingTemplateLoadIsReportedAndPrintsNothing) {
    // Must be set before Start, which already triggers the template load.
    m_sim.AddFault({{"command", "ReportFileListGet"},
                    {"kind", "error"},
                    {"code", "X01"},
                    {"text", "keine Vorlagen"}});
    TKalvioModul& modul = Start();
    TvykFunctionResult loaded = modul.LoadEtiketten(false);
    EXPECT_FALSE(loaded.Success);
    EXPECT_TRUE(loaded.Info.contains(QStringLiteral("X01 - keine Vorlagen")))
        << loaded.Info.toStdString();
    // With no templates the print is refused by the module itself and no job reaches the output.
    EXPECT_FALSE(modul.DruckKontrollEtikett().Success);
    EXPECT_TRUE(m_output.Calls.isEmpty());

    m_sim.AddFault({{"command", "ReportFileListGet"}, {"kind", "hang"}, {"seconds", 2}});
    // The server hangs for 2 seconds but the wait ends after 300 ms. The 1500 ms bound lies
    // between the two, so it fails if the code waits for the answer.
    modul.SetLabelWaitLimitMs(300);
    QElapsedTimer timer;
    timer.start();
    loaded = modul.LoadEtiketten(true);
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_FALSE(loaded.Success);
    EXPECT_TRUE(loaded.Info.contains(QStringLiteral("nicht rechtzeitig")))
        << loaded.Info.toStdString();
    EXPECT_TRUE(modul.DruckKontrollEtikett().Info.contains(QStringLiteral("nicht rechtzeitig")));
    // The late end of the load is still taken in, after the wait gave up.
    ASSERT_TRUE(
        vykWaitFor([&modul] { return !modul.ReportsModel()->LastError().contains("X01"); }));
    // The late load may have brought rows or not; what must hold is that the reported success
    // agrees with the table.
    EXPECT_EQ(modul.LoadEtiketten(false).Success, Templates().RecordCount() > 0);
}

TEST_F(LabelsTest, ControlLabelGoesToThePrinterOrToThePreviewAsConfigured) {
    TKalvioModul& modul = Start();
    // The label's number and amount come from this row, while "meister" comes from the log-in.
    SetCurrentOrder(QStringLiteral("1F2020000001"), QStringLiteral("Weißwurst"));
    const TvykFunctionResult printed = modul.DruckKontrollEtikett();
    ASSERT_TRUE(printed.Success) << printed.Info.toStdString();
    EXPECT_EQ(m_output.Calls, QStringList{QStringLiteral("print:DORMAK_KONTROLL_ETIKETT")});
    const QString text = vykLabelFiles::PdfText(m_output.LastPdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Kontrolle Auftrag 1F2020000001")))
        << text.toStdString();
    // 12.5 from the order row is printed with a decimal comma and three places.
    EXPECT_TRUE(text.contains(QStringLiteral("Menge: 12,500 kg"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Kontrolliert von meister"))) << text.toStdString();
    EXPECT_TRUE(vykLabelFiles::PdfBarcodes(m_output.LastPdf)
                    .contains(QStringLiteral("CODE-128:1F2020000001")));
    // The views' controls are back on.
    EXPECT_FALSE(modul.PaKopfListe()->dsPak()->ControlsDisabled());
    EXPECT_FALSE(modul.memUsers().ControlsDisabled());

    // Changed on the running module: the next label already goes to the preview, with no restart
    // and the same title.
    modul.Config().ReportPreView = true;
    ASSERT_TRUE(modul.DruckKontrollEtikett().Success);
    EXPECT_EQ(m_output.Calls.last(), QStringLiteral("preview:DORMAK_KONTROLL_ETIKETT"));
}

TEST_F(LabelsTest, PrinterErrorUnreadableOrEmptyTemplateAreReportedNeverPrintedBlank) {
    TKalvioModul& modul = Start();
    SetCurrentOrder(QStringLiteral("1F2020000001"), QStringLiteral("Weißwurst"));
    m_output.Fails =
        TvykReportResult::Failed(QStringLiteral("Drucker \"Etiketten\" ist nicht bereit"));
    TvykFunctionResult printed = modul.DruckKontrollEtikett();
    EXPECT_FALSE(printed.Success);
    // The printer's message reaches the caller word for word.
    EXPECT_EQ(printed.Info, QStringLiteral("Drucker \"Etiketten\" ist nicht bereit"));
    // Both are cleared so that the later checks for "no job sent" speak for the next steps alone.
    m_output.Fails.reset();
    m_output.Calls.clear();

    // Bytes that are not a label layout. The module must notice this before it hands a job to the
    // output.
    SetStoredTemplate(QStringLiteral("DORMAK_KONTROLL_ETIKETT"), "TPF0\x0bTppReport\x00");
    printed = modul.DruckKontrollEtikett();
    EXPECT_FALSE(printed.Success);
    EXPECT_TRUE(printed.Info.contains(QStringLiteral("kein Etikettenformat")))
        << printed.Info.toStdString();
    // The designer is not opened on it either: saving would overwrite the stored layout.
    EXPECT_FALSE(modul.DesignReportKontrollEtikett().Success);
    QString asked;
    // Keeps the reason it is asked with, to show that the operator is told why before deciding.
    const auto refuse = [&asked](const QString& AReason) {
        asked = AReason;
        return false;
    };
    EXPECT_FALSE(modul.DesignReportKontrollEtikett(refuse).Success);
    EXPECT_TRUE(asked.contains(QStringLiteral("kein Etikettenformat"))) << asked.toStdString();
    EXPECT_TRUE(m_output.Calls.isEmpty());
    // With the operator's yes the designer starts on a new layout; closed
    // without saving, the stored one stays as it is.
    const auto agree = [](const QString&) { return true; };
    ASSERT_TRUE(modul.DesignReportKontrollEtikett(agree).Success);
    EXPECT_EQ(m_output.Calls, QStringList{QStringLiteral("design:DORMAK_KONTROLL_ETIKETT")});
    // The designer starts with no elements; nothing is carried over from the unreadable bytes.
    EXPECT_TRUE(m_output.LastJob.Template.Elements.isEmpty());
    EXPECT_EQ(Templates().FieldByName(QStringLiteral("mri_template")).AsBytes(),
              QByteArray("TPF0\x0bTppReport\x00"));
    EXPECT_TRUE(m_sim.Requests(QStringLiteral("ReportFilePost")).isEmpty());
    m_output.Calls.clear();

    // An empty template is a separate case with its own message, not the "kein Etikettenformat"
    // one.
    SetStoredTemplate(QStringLiteral("DORMAK_KONTROLL_ETIKETT"), QByteArray());
    printed = modul.DruckKontrollEtikett();
    EXPECT_FALSE(printed.Success);
    EXPECT_TRUE(printed.Info.contains(QStringLiteral("leer"))) << printed.Info.toStdString();
    EXPECT_TRUE(m_output.Calls.isEmpty());
}

TEST_F(LabelsTest, WeighingLabelPrintsTheRecordAskedForReloadingOtherOrdersDetailsOnce) {
    TKalvioModul& modul = Start();
    TvykPaPosDetailListe& details = *modul.PaPosDetailListe();
    ASSERT_TRUE(details.Load(5004));
    TvykMemTable& weighings = *details.dsPapdBC();
    // Two or more rows are needed so that the last differs from the first; a print that took just
    // any record would then show.
    ASSERT_GE(weighings.RecordCount(), 2);
    const int count = weighings.RecordCount();
    // The values are copied out here, because the next Load replaces the rows.
    weighings.Last();
    const int papdIdNr = weighings.FieldByName(QStringLiteral("papd_idnr")).AsInteger();
    const QString barcode = weighings.FieldByName(QStringLiteral("papd_barcode")).AsString();
    const QString pakNr = weighings.FieldByName(QStringLiteral("pak_nr")).AsString();
    // The details on hand belong to another order: they are loaded again once.
    ASSERT_TRUE(details.Load(5001));
    // Drops the requests of the two loads above, so that the count below covers the print alone.
    m_sim.Reset();

    const TvykFunctionResult printed = modul.DruckWiegeEtikett(5004, papdIdNr);
    ASSERT_TRUE(printed.Success) << printed.Info.toStdString();
    // The details of 5004 are fetched again because 5001 is on hand, and one request has to be
    // enough.
    EXPECT_EQ(m_sim.Requests(QStringLiteral("GetPaPosListeDetail_Dormak")).size(), 1);
    EXPECT_EQ(m_output.Calls, QStringList{QStringLiteral("print:DORMAK_WIEGE_ETIKETT")});
    const QString text = vykLabelFiles::PdfText(m_output.LastPdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Wiegung Auftrag ") + pakNr)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("meister"))) << text.toStdString();
    EXPECT_TRUE(vykLabelFiles::PdfBarcodes(m_output.LastPdf)
                    .contains(QStringLiteral("CODE-128:") + barcode));
    // Afterwards the list shows all weighings again.
    EXPECT_EQ(weighings.RecordCount(), count);
    EXPECT_FALSE(weighings.ControlsDisabled());
}

TEST_F(LabelsTest, ReprintOfAWeighingThatCannotBeFoundIsRefused) {
    TKalvioModul& modul = Start();
    // No details are loaded beforehand and the number does not exist, so the lookup has to end in
    // an error that names both numbers, not in a label for another record.
    const TvykFunctionResult printed = modul.DruckWiegeEtikett(5004, 999999);
    EXPECT_FALSE(printed.Success);
    EXPECT_TRUE(
        printed.Info.contains(QStringLiteral("Wiegung 999999 von Auftrag 5004 nicht gefunden")))
        << printed.Info.toStdString();
    EXPECT_TRUE(m_output.Calls.isEmpty());
}

TEST_F(LabelsTest, DesignerGetsSampleRowsAndTheSavedLayoutRoundTripsByteForByte) {
    TKalvioModul& modul = Start();
    // DesignSaves is unset here, so this first round stands for closing the designer without
    // saving.
    const TvykFunctionResult designed = modul.DesignReportWiegeEtikett();
    ASSERT_TRUE(designed.Success) << designed.Info.toStdString();
    ASSERT_EQ(m_output.Calls, QStringList{QStringLiteral("design:DORMAK_WIEGE_ETIKETT")});
    // The demo weighing label drawn from the sample rows.
    const QString text = vykLabelFiles::PdfText(m_output.LastPdf);
    // No order was set, so these values can come only from the sample rows.
    EXPECT_TRUE(text.contains(QStringLiteral("ROHS000044 Ingwer klein"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Menge: 5,349 KG"))) << text.toStdString();
    EXPECT_TRUE(vykLabelFiles::PdfBarcodes(m_output.LastPdf)
                    .contains(QStringLiteral("CODE-128:100000000004910004")));
    EXPECT_TRUE(m_output.LastJob.Data.FieldPaths().contains(QStringLiteral("User.mu_idnr")));
    // The sample rows stay out of the live lists.
    TvykMemTable* orders = modul.PaKopfListe()->dsPak();
    // Either state will do: the list was never opened, or it is open and empty.
    EXPECT_TRUE(!orders->Active() || orders->RecordCount() == 0);
    // Closed without saving: nothing goes to the server.
    EXPECT_TRUE(m_sim.Requests(QStringLiteral("ReportFilePost")).isEmpty());

    TvykLabelTemplate layout = m_output.LastJob.Template;
    // Characters beyond ASCII are used so that an encoding slip on the way to the server or back
    // would change the bytes.
    layout.Elements[1].Text = QStringLiteral("Wägung {PosDetail.pak_nr} – ½");
    m_output.DesignSaves = layout;
    ASSERT_TRUE(modul.DesignReportWiegeEtikett().Success);
    ASSERT_EQ(m_sim.Requests(QStringLiteral("ReportFilePost")).size(), 1);
    // Relies on the design call leaving the weighing template as the current record.
    const QByteArray stored = Templates().FieldByName(QStringLiteral("mri_template")).AsBytes();
    EXPECT_EQ(stored, layout.ToJson());

    // Loaded again from the server: the same bytes.
    Templates().EmptyTable();
    ASSERT_TRUE(modul.LoadEtiketten(true).Success);
    // The reload does not promise a current record, so the row is looked up before its bytes are
    // compared.
    ASSERT_TRUE(Templates().Locate(QStringLiteral("mri_classkey"),
                                   {QStringLiteral("DORMAK_WIEGE_ETIKETT")}));
    EXPECT_EQ(Templates().FieldByName(QStringLiteral("mri_template")).AsBytes(), stored);
}

TEST_F(LabelsTest, RejectedSaveIsReportedAndANewTemplateRowIsCreatedAndSent) {
    TKalvioModul& modul = Start();
    m_sim.AddFault(
        {{"command", "ReportFilePost"}, {"kind", "error"}, {"code", "P05"}, {"text", "abgelehnt"}});
    // An empty template still counts as saved, so the module tries to send it and meets the
    // rejection.
    m_output.DesignSaves = TvykLabelTemplate();
    TvykFunctionResult designed = modul.DesignReportKontrollEtikett();
    EXPECT_FALSE(designed.Success);
    EXPECT_TRUE(designed.Info.contains(QStringLiteral("P05 - abgelehnt")))
        << designed.Info.toStdString();

    // The key is unknown, so a third row is added with default name and group and becomes the
    // current one, as the field reads below show.
    ASSERT_TRUE(modul.PrepareReport(QStringLiteral("DORMAK_NEU")).Success);
    EXPECT_EQ(Templates().RecordCount(), 3);
    EXPECT_EQ(Templates().FieldByName(QStringLiteral("mri_name")).AsString(),
              QStringLiteral("Etikett"));
    EXPECT_EQ(Templates().FieldByName(QStringLiteral("mri_gruppe")).AsString(),
              QStringLiteral("ET_PESORA"));
    // Sends the current row, the new one. The fault set above was used up by the first post, so
    // this one succeeds.
    ASSERT_TRUE(modul.SaveReport().Success);
    const QJsonArray posts = m_sim.Requests(QStringLiteral("ReportFilePost"));
    // The last entry is taken because the rejected post may stand before it.
    EXPECT_EQ(vykRequestParam(posts.last(), "mri_classkey"), "DORMAK_NEU");
    EXPECT_EQ(vykRequestParam(posts.last(), "mri_name"), "Etikett");
}

}  // namespace
