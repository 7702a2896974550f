// Labels of the weighing module: the template list from the application
// server, the four data pipelines, printing, preview and the designer.
#include "appserver/QdsAsyncCore.h"
#include "appserver/ReportItemColumns.h"
#include "appserver/ReportItemsModel.h"
#include "core/Config.h"
#include "core/DatasetColumns.h"
#include "core/KalvioModul.h"
#include "core/PaKopfListe.h"
#include "core/PaPosDetailListe.h"
#include "core/PaPosListe.h"
#include "foundation/EventWait.h"
#include "foundation/Trace.h"
#include "platform/memtable/MemTable.h"
#include "platform/report/LabelOutput.h"

#include <memory>
#include <optional>

namespace {

// These two keys are matched against mri_classkey in the template list. The group and name
// constants serve twice: LoadEtiketten asks the server for templates with them, and PrepareReport
// writes them into a row it has to add, so such a row carries what the load asks for.
const QString kWiegeEtikett = QStringLiteral("DORMAK_WIEGE_ETIKETT");
const QString kKontrollEtikett = QStringLiteral("DORMAK_KONTROLL_ETIKETT");
const QString kEtikettName = QStringLiteral("Etikett");
const QString kEtikettGruppe = QStringLiteral("ET_PESORA");
const QString kKeineAusgabe = QStringLiteral("Keine Etikettenausgabe eingerichtet.");

// The hub is asked when the work ends, not when it starts, so it answers with the core of that
// moment. An empty hub or a null core is accepted and nothing is reported.
void NotifyAsyncWorkEnd(const std::function<TvykQdsAsyncCore*()>& hub) {
    TvykQdsAsyncCore* core = hub ? hub() : nullptr;
    if (core != nullptr) {
        core->NotifyAsyncWorkEnd();
    }
}

// The label-template commands go to the server address the environment names,
// each with a token made for it.
TvykDefaultCmdParamsHandler LabelCmdParams(const TKalvioModulEnvironment& environment) {
    if (environment.LabelCmdParams) {
        return environment.LabelCmdParams;
    }
    // The model gets a callable handler even when the environment names none, so a load without a
    // server runs the normal way and its error reaches the caller through LoadEtiketten.
    return [] {
        TvykAppServerCmdParams none;
        none.InitVykUserMode();  // no host: the command fails with a clear error
        return none;
    };
}

// Puts the user list on the logged-in user's row; false when it has none.
bool LocateUser(TvykMemTable& users, int userId) {
    // Active is tested first, so Locate is not tried on a closed table. A hit moves the cursor of
    // the shared user table, and pipeUsers prints from that row.
    return users.Active() && users.Locate(UserColumns::mu_idnr, {userId});
}

// The table's fields (null values) with the sample values on top; sample fields
// the table lacks are added, so the designer offers every field a label may use.
TvykFieldValues SampleFields(TvykMemTable* table, const TvykFieldValues& values) {
    TvykFieldValues fields;
    if (table != nullptr) {
        for (const TvykFieldDef& def : table->FieldDefs()) {
            fields.append({def.Name, QVariant()});
        }
    }
    for (const auto& sample : values) {
        // Names are compared without regard to case: a sample for ANZ_GE fills the table's anz_ge
        // and adds no second field. The search covers samples appended earlier too, so a sample
        // name given twice ends as one field with the later value.
        auto it = std::find_if(fields.begin(), fields.end(), [&sample](const auto& field) {
            return field.first.compare(sample.first, Qt::CaseInsensitive) == 0;
        });
        if (it != fields.end()) {
            it->second = sample.second;
        } else {
            fields.append(sample);
        }
    }
    return fields;
}

}  // namespace

// The report objects of the module: the template list, the pipelines the
// layouts print from, the layout in use and the window side that puts it out.
class TKalvioModulLabels {
public:
    std::unique_ptr<TvykReportItemsModelXml> ReportsModel;  // FReportsModel
    TvykMemTable* dsoEtiketten = nullptr;                   // bound once a load ended
    TvykLabelDataPipeline pipePaKopf{QStringLiteral("Kopf")};
    TvykLabelDataPipeline pipePaPos{QStringLiteral("Pos")};
    TvykLabelDataPipeline pipePaPosDetail{QStringLiteral("PosDetail")};
    TvykLabelDataPipeline pipeUsers{QStringLiteral("User")};
    // Whether the user pipeline's dataset stands on the logged-in user.
    bool UserLocated = false;
    // The layout PrepareReport put into the report (ppReport) and its name.
    TvykLabelTemplate Report;
    QString ReportName;
    // True when the row holds no template or only white space. PrintLabel refuses such a layout,
    // while DesignReport takes it as the start of a new one.
    bool ReportEmpty = true;
    // The stored layout of the current row could not be read.
    bool ReportUnreadable = false;
    // Filled by MakeDummyDaten. DesignReport dereferences it without a test, so that call has to
    // come first.
    std::optional<TvykLabelData> SampleData;
    IvykLabelOutput* Output = nullptr;  // not owned
    // Limits each single wait for the server, in the load as well as in the save.
    int WaitLimitMs = TKalvioModul::kLabelWaitLimitMs;
    // Set while a forced load waits for its answer; another forced load is refused during that
    // time.
    bool Loading = false;
    // Why the last forced load did not finish in time; empty when it did.
    QString LoadTimeout;
    bool DataSourcesPrepared = false;
    // The tables whose controls were switched off, kept so that exactly these are switched on
    // again, even if a list object hands out another table by then.
    QList<TvykMemTable*> DisabledTables;

    // Takes the pipelines as they stand, so they must be bound and UserLocated must be set before.
    // Without a located user, an unbound pipeline of the same name goes in, so the label does not
    // show whichever user the table happens to stand on.
    TvykLabelData PrintData() const {
        TvykLabelData data;
        pipePaKopf.AddTo(data);
        pipePaPos.AddTo(data);
        pipePaPosDetail.AddTo(data);
        if (UserLocated) {
            pipeUsers.AddTo(data);
        } else {
            TvykLabelDataPipeline(pipeUsers.UserName()).AddTo(data);
        }
        return data;
    }
};

// Defined where TKalvioModulLabels is a complete type, so that delete runs its destructor.
void TKalvioModulLabelsDeleter::operator()(TKalvioModulLabels* labels) const {
    delete labels;
}

// Creates the object on first use. The user pipeline is bound here once and stays bound, because
// PreparePrintDataSource sets and clears only the other three.
TKalvioModulLabels& TKalvioModul::Labels() {
    if (!m_labels) {
        m_labels.reset(new TKalvioModulLabels);
        m_labels->pipeUsers.SetDataSet(&m_memUsers);
    }
    return *m_labels;
}

void TKalvioModul::SetLabelOutput(IvykLabelOutput* AOutput) {
    Labels().Output = AOutput;
}

// Null until the first LoadEtiketten call has created the model; unlike Labels(), asking creates
// nothing.
TvykReportItemsModelXml* TKalvioModul::ReportsModel() const {
    return m_labels ? m_labels->ReportsModel.get() : nullptr;
}

void TKalvioModul::SetLabelWaitLimitMs(int AMilliseconds) {
    Labels().WaitLimitMs = AMilliseconds;
}

// With AForce the templates are fetched from the server and the call waits for them, at most
// WaitLimitMs. Without it nothing is sent: the call only reports whether a list with rows is
// there, which is how the print methods use it. The model is created once and kept for later loads
// and saves.
TvykFunctionResult TKalvioModul::LoadEtiketten(bool AForce) {
    const TvykTraceScope trace(TvykTrace::Main(), QStringLiteral("TKalvioModul.LoadEtiketten"));
    TKalvioModulLabels& labels = Labels();
    if (!labels.ReportsModel) {
        labels.ReportsModel = std::make_unique<TvykReportItemsModelXml>(
            nullptr, &vykProtocol(), LabelCmdParams(m_environment));
    }
    TvykReportItemsModelXml& model = *labels.ReportsModel;
    if (AForce) {
        // Events are handled during the wait below, so a second forced load can arrive before the
        // first has ended. It is turned away before it can change the request parameters.
        if (labels.Loading) {
            return TvykFunctionResult::Failed(
                QStringLiteral("Die Etikettenvorlagen werden gerade geladen."));
        }
        labels.Loading = true;
        model.ReportItemsParams.Gruppe = kEtikettGruppe;
        model.ReportItemsParams.ClassKey.clear();
        model.ReportItemsParams.Name = kEtikettName;
        model.ReportItemsParams.IncludeTemplate = true;
        // Shared with the handler, because the handler can outlive this call after a time-out; a
        // local variable would be gone by then.
        auto finished = std::make_shared<bool>(false);
        TvykMemTable* table = model.dsReportItems();
        // The handler may come after the wait gave up; it then only binds the list.
        model.LoadReportsAsync([finished, &labels, table, hub = m_environment.AsyncCore](bool) {
            NotifyAsyncWorkEnd(hub);
            labels.dsoEtiketten = table;
            *finished = true;
        });
        const bool inTime = vykWaitPumping([finished] { return *finished; }, labels.WaitLimitMs);
        // Cleared before the result is looked at, so a time-out does not block the next attempt.
        labels.Loading = false;
        labels.LoadTimeout.clear();
        if (!inTime) {
            const QString text = QStringLiteral(
                "Die Etikettenvorlagen kamen nicht rechtzeitig vom Server; es werden keine "
                "Etiketten gedruckt.");
            TvykTrace::Main().LogError(QStringLiteral("TKalvioModul.LoadEtiketten: ") + text);
            vykProtocol().LogFehler(QStringLiteral("LoadEtiketten"), text);
            labels.LoadTimeout = text;
            return TvykFunctionResult::Failed(text);
        }
    }
    // The handler ignores its success flag; the list itself decides here. It is null until a load
    // has ended, and a closed or empty list counts as not loaded. A list that arrived after a
    // time-out is accepted by the next call.
    TvykMemTable* list = labels.dsoEtiketten;
    if (list != nullptr && list->Active() && list->RecordCount() > 0) {
        return TvykFunctionResult::Ok();
    }
    QString text = QStringLiteral("Keine Etikettenvorlagen geladen.");
    // The reason goes with it, also for later calls that only look at the list.
    const QString reason = labels.LoadTimeout.isEmpty() ? model.LastError() : labels.LoadTimeout;
    if (!reason.isEmpty()) {
        text += QLatin1Char('\n') + reason;
    }
    return TvykFunctionResult::Failed(text);
}

// Puts the list on the row of AReportKey and reads its template into Report. An empty template is
// still a success, marked by ReportEmpty, since the designer needs that case; each caller decides
// what to do with it. The list stays on this row, and DesignReport relies on that.
TvykFunctionResult TKalvioModul::PrepareReport(const QString& AReportKey) {
    const TvykFunctionResult loaded = LoadEtiketten(false);
    if (!loaded.Success) {
        return loaded;
    }
    TKalvioModulLabels& labels = Labels();
    TvykMemTable& list = *labels.dsoEtiketten;
    if (!list.Locate(ReportItemColumns::mri_classkey, {AReportKey})) {
        // An unknown key gets a row of its own without a template. Printing then stops at
        // ReportEmpty, and the designer has a row to store the new layout in.
        list.Append();
        list.FieldByName(ReportItemColumns::mri_classkey).SetValue(AReportKey);
        list.FieldByName(ReportItemColumns::mri_name).SetValue(kEtikettName);
        list.FieldByName(ReportItemColumns::mri_gruppe).SetValue(kEtikettGruppe);
        list.Post();
    }
    labels.ReportName = list.FieldByName(ReportItemColumns::mri_classkey).AsString();
    // The previous layout is dropped before the new one is read, so a later failure cannot leave
    // another key's layout under this name.
    labels.Report = TvykLabelTemplate();
    labels.ReportUnreadable = false;
    const QByteArray stored = list.FieldByName(ReportItemColumns::mri_template).AsBytes();
    labels.ReportEmpty = stored.trimmed().isEmpty();
    if (labels.ReportEmpty) {
        return TvykFunctionResult::Ok();
    }
    // A layout that cannot be read is refused, not replaced by an empty one: it
    // would print a blank label, and a designer run would overwrite it.
    const TvykReportResult read = TvykLabelTemplate::FromJson(stored, labels.Report);
    if (!read.Success) {
        labels.Report = TvykLabelTemplate();
        labels.ReportUnreadable = true;
        const QString text = QStringLiteral("Etikett %1: %2").arg(labels.ReportName, read.Info);
        vykProtocol().LogFehler(QStringLiteral("PrepareReport"), text);
        return TvykFunctionResult::Failed(text);
    }
    return TvykFunctionResult::Ok();
}

// Binds the three data pipelines and switches off the controls of their tables, or undoes both. A
// repeated call with the same value does nothing. TPrintScope calls it in pairs, so use that class
// rather than calling it directly.
void TKalvioModul::PreparePrintDataSource(bool APrepare) {
    TKalvioModulLabels& labels = Labels();
    if (APrepare == labels.DataSourcesPrepared) {
        return;  // keeps the controls' switches balanced
    }
    labels.DataSourcesPrepared = APrepare;
    if (APrepare) {
        // A list that does not exist gives a null dataset; its pipeline stays unbound and the
        // table is left out of the loop below.
        labels.pipePaKopf.SetDataSet(PaKopfListe() ? PaKopfListe()->dsPak() : nullptr);
        labels.pipePaPos.SetDataSet(PaPosListe() ? PaPosListe()->dsPapDruck() : nullptr);
        labels.pipePaPosDetail.SetDataSet(PaPosDetailListe() ? PaPosDetailListe()->dsPapdBC()
                                                             : nullptr);
        for (TvykMemTable* table : {labels.pipePaKopf.DataSet(), labels.pipePaPos.DataSet(),
                                    labels.pipePaPosDetail.DataSet(), &m_memUsers}) {
            if (table != nullptr) {
                table->DisableControls();
                labels.DisabledTables.append(table);
            }
        }
        return;
    }
    for (TvykMemTable* table : labels.DisabledTables) {
        table->EnableControls();
    }
    labels.DisabledTables.clear();
    labels.pipePaKopf.SetDataSet(nullptr);
    labels.pipePaPos.SetDataSet(nullptr);
    labels.pipePaPosDetail.SetDataSet(nullptr);
}

namespace {

// Unbinds the print pipelines (and puts back what the caller set) however the
// print ends.
class TPrintScope {
public:
    TPrintScope(TKalvioModul& modul, std::function<void()> restore = nullptr)
        : m_modul(modul), m_restore(std::move(restore)) {
        m_modul.PreparePrintDataSource(true);
    }
    ~TPrintScope() {
        // The restore runs first, while the controls are still switched off, so they do not follow
        // the change of filter row by row.
        if (m_restore) {
            m_restore();
        }
        m_modul.PreparePrintDataSource(false);
    }
    TPrintScope(const TPrintScope&) = delete;
    TPrintScope& operator=(const TPrintScope&) = delete;

private:
    TKalvioModul& m_modul;
    std::function<void()> m_restore;
};

}  // namespace

// Expects the caller to have bound the pipelines through a TPrintScope, placed the tables on the
// rows to print and set UserLocated. The checks run from the template to the output, and nothing
// is sent unless all of them pass.
TvykFunctionResult TKalvioModul::PrintLabel(const QString& AReportKey) {
    const TvykFunctionResult prepared = PrepareReport(AReportKey);
    if (!prepared.Success) {
        return prepared;
    }
    TKalvioModulLabels& labels = Labels();
    if (labels.ReportEmpty) {
        return TvykFunctionResult::Failed(
            QStringLiteral("Die Etikettenvorlage %1 ist leer (noch nicht gestaltet).")
                .arg(AReportKey));
    }
    if (labels.Output == nullptr) {
        return TvykFunctionResult::Failed(kKeineAusgabe);
    }
    const TvykLabelJob job{labels.ReportName, labels.Report, labels.PrintData()};
    const bool preview = m_config->ReportPreView;
    TvykTrace::Main().LogMessage(
        QStringLiteral("TKalvioModul: Etikett %1 an %2")
            .arg(AReportKey, preview ? QStringLiteral("Vorschau") : QStringLiteral("Drucker")));
    // The configuration alone chooses between preview and printer; both get the same job, so the
    // preview shows the data that would be printed.
    const TvykReportResult done = preview ? labels.Output->Preview(job) : labels.Output->Print(job);
    if (!done.Success) {
        vykProtocol().LogFehler(QStringLiteral("Etikett ") + AReportKey, done.Info);
        return TvykFunctionResult::Failed(done.Info);
    }
    return TvykFunctionResult::Ok();
}

// Narrows the weighing table to the one record APapdIdNr, prints it and puts the usual filter
// back. The templates are checked first, so a missing list ends the call before the table is
// touched.
TvykFunctionResult TKalvioModul::DruckWiegeEtikett(int APakIdNr, int APapdIdNr) {
    const TvykTraceScope trace(TvykTrace::Main(), QStringLiteral("TKalvioModul.DruckWiegeEtikett"));
    const TvykFunctionResult loaded = LoadEtiketten(false);
    if (!loaded.Success) {
        return loaded;
    }
    TvykPaPosDetailListe* details = PaPosDetailListe();
    if (details == nullptr || details->dsPapdBC() == nullptr) {
        return TvykFunctionResult::Failed(
            QStringLiteral("Die Produktionsdaten sind nicht geladen."));
    }
    TvykMemTable& weighings = *details->dsPapdBC();
    if (!weighings.Active()) {
        details->Load(APakIdNr);
    }
    // Filters to the one weighing and goes to its row, since the pipeline prints from the table's
    // position. A closed table gives false and is not filtered.
    const auto narrow = [&] {
        if (weighings.Active()) {
            TvykPaPosDetailListe::WiegungFilter(APapdIdNr).ApplyTo(weighings);
            weighings.First();
        }
        return weighings.Active() && weighings.RecordCount() > 0;
    };
    bool found = narrow();
    // The loaded rows may be older than the weighing, so a miss leads to one fresh load and a
    // second look before the label is refused.
    if (!found) {
        details->Load(APakIdNr);
        found = narrow();
    }
    // Created after the filter is set and before the check of found, so the filter is put back on
    // the refusal as well as after the print.
    TPrintScope scope(*this, [details] { details->SetWiegungenFilter(); });
    // A weighing record that cannot be found is refused: the label would show
    // another weighing's data.
    if (!found) {
        return TvykFunctionResult::Failed(
            QStringLiteral("Wiegung %1 von Auftrag %2 nicht gefunden; kein Etikett gedruckt.")
                .arg(APapdIdNr)
                .arg(APakIdNr));
    }
    Labels().UserLocated = LocateUser(m_memUsers, m_userId);
    return PrintLabel(kWiegeEtikett);
}

// Prints from the rows on which the order and position tables stand at the moment; unlike
// DruckWiegeEtikett it sets no filter, so the scope has nothing extra to restore.
TvykFunctionResult TKalvioModul::DruckKontrollEtikett() {
    const TvykTraceScope trace(TvykTrace::Main(),
                               QStringLiteral("TKalvioModul.DruckKontrollEtikett"));
    const TvykFunctionResult loaded = LoadEtiketten(false);
    if (!loaded.Success) {
        return loaded;
    }
    Labels().UserLocated = LocateUser(m_memUsers, m_userId);
    TPrintScope scope(*this);
    return PrintLabel(kKontrollEtikett);
}

// Opens the designer on sample data and stores the result in the list and on the server. The list
// is written only after the designer reports a save, so leaving it without saving keeps even an
// unreadable stored layout.
TvykFunctionResult TKalvioModul::DesignReport(const QString& AReportKey,
                                              const TvykConfirmReplaceLayout& AConfirmReplace) {
    const TvykTraceScope trace(TvykTrace::Main(),
                               QStringLiteral("TKalvioModul.DesignReport ") + AReportKey);
    TKalvioModulLabels& labels = Labels();
    if (labels.Output == nullptr) {
        return TvykFunctionResult::Failed(kKeineAusgabe);
    }
    MakeDummyDaten();
    TPrintScope scope(*this);
    const TvykFunctionResult prepared = PrepareReport(AReportKey);
    if (!prepared.Success) {
        // A stored layout that cannot be read would be lost by a save: it is
        // replaced by a new one only when the operator agrees.
        if (!labels.ReportUnreadable || !AConfirmReplace || !AConfirmReplace(prepared.Info)) {
            return prepared;
        }
        labels.Report = TvykLabelTemplate();
        labels.ReportEmpty = true;
    }
    // Design gets the sample data, not PrintData, so a layout can be made without a loaded order.
    const TvykLabelDesignResult designed =
        labels.Output->Design({labels.ReportName, labels.Report, *labels.SampleData});
    if (!designed.Result.Success) {
        return TvykFunctionResult::Failed(designed.Result.Info);
    }
    if (!designed.Saved) {
        return TvykFunctionResult::Ok();  // unchanged: the server keeps what it has
    }
    TvykMemTable& list = *labels.dsoEtiketten;
    // Edit works on the current row, the one PrepareReport found or added. Code placed in between
    // must not move the list, or the layout ends up under another key.
    list.Edit();
    list.FieldByName(ReportItemColumns::mri_template).SetValue(designed.Template.ToJson());
    list.Post();
    labels.Report = designed.Template;
    labels.ReportEmpty = false;
    labels.ReportUnreadable = false;
    return SaveReport();
}

TvykFunctionResult TKalvioModul::DesignReportWiegeEtikett(
    const TvykConfirmReplaceLayout& AConfirmReplace) {
    return DesignReport(kWiegeEtikett, AConfirmReplace);
}

TvykFunctionResult TKalvioModul::DesignReportKontrollEtikett(
    const TvykConfirmReplaceLayout& AConfirmReplace) {
    return DesignReport(kKontrollEtikett, AConfirmReplace);
}

// Sends the changes of the list and waits for the server's answer. The new layout is already in
// the local list, so after a failure it can still be printed here although the server has not
// confirmed it.
TvykFunctionResult TKalvioModul::SaveReport() {
    const TvykTraceScope trace(TvykTrace::Main(), QStringLiteral("TKalvioModul.SaveReport"));
    TKalvioModulLabels& labels = Labels();
    if (!labels.ReportsModel) {
        return TvykFunctionResult::Failed(QStringLiteral("Keine Etikettenvorlagen geladen."));
    }
    // Three states: empty while no answer is there, then true or false. The wait needs the empty
    // state to tell a refused save from an answer still to come.
    auto outcome = std::make_shared<std::optional<bool>>();
    labels.ReportsModel->SaveReportAsync([outcome, hub = m_environment.AsyncCore](bool success) {
        NotifyAsyncWorkEnd(hub);
        *outcome = success;
    });
    if (!vykWaitPumping([outcome] { return outcome->has_value(); }, labels.WaitLimitMs)) {
        const QString text = QStringLiteral(
            "Der Server hat das Speichern der Etikettenvorlage nicht rechtzeitig bestätigt.");
        vykProtocol().LogFehler(QStringLiteral("SaveReport"), text);
        return TvykFunctionResult::Failed(text);
    }
    if (!**outcome) {
        return TvykFunctionResult::Failed(
            QStringLiteral("Die Etikettenvorlage konnte nicht gespeichert werden.\n") +
            labels.ReportsModel->LastError());
    }
    return TvykFunctionResult::Ok();
}

// Builds the data under the same pipeline names the print uses, so field references made in the
// designer also fit at print time. Tables that are not there contribute no fields; the sample
// values go in regardless.
void TKalvioModul::MakeDummyDaten() {
    TKalvioModulLabels& labels = Labels();
    TvykLabelData data;
    data.AddPipeline(labels.pipePaKopf.UserName(),
                     SampleFields(PaKopfListe() ? PaKopfListe()->dsPak() : nullptr,
                                  TvykPaKopfListe::DummyWerte()));
    data.AddPipeline(labels.pipePaPos.UserName(),
                     SampleFields(PaPosListe() ? PaPosListe()->dsPapDruck() : nullptr,
                                  TvykPaPosListe::DummyWerte()));
    data.AddPipeline(labels.pipePaPosDetail.UserName(),
                     SampleFields(PaPosDetailListe() ? PaPosDetailListe()->dsPapdBC() : nullptr,
                                  TvykPaPosDetailListe::DummyWerte()));
    // The logged-in user's own row, when the user list has it.
    TvykLabelDataPipeline users(labels.pipeUsers.UserName());
    // Uses a pipeline of its own, so neither pipeUsers nor UserLocated changes. Without a row for
    // the user it stays unbound.
    users.SetDataSet(LocateUser(m_memUsers, m_userId) ? &m_memUsers : nullptr);
    users.AddTo(data);
    labels.SampleData = data;
}
