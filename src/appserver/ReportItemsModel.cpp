/*
 * Keeps the label templates in one in-memory table, fills it from the application server and saves
 * its current row back. The synchronous and asynchronous entry points share LoadReportsInt and
 * SaveRportInt, and every outcome that reaches a living model goes through Finished, which sets
 * the last error, logs a failure and then calls the handler. A save first copies the row out of
 * the table, then asks whether the server is ready, and posts the row only after a good answer.
 */
#include "appserver/ReportItemsModel.h"

#include "appserver/ReportItemColumns.h"
#include "platform/memtable/MemTable.h"

#include <QPointer>
#include <QStringDecoder>

TvykReportItemsModelCustom::TvykReportItemsModelCustom(QObject* AOwner, IvykProtocol* AProtocol)
    : TvykComponentWithProtocol(AOwner, AProtocol) {}

TvykReportItemsModelCustom::~TvykReportItemsModelCustom() = default;

void TvykReportItemsModelCustom::LoadReportsInt(bool /*AAsync*/, TvykBoolHandler /*handler*/) {}

void TvykReportItemsModelCustom::MakeNewReportItem() {
    // Needs a table made by a derived class, since the base class leaves the pointer null.
    // mri_idnr and mri_template are not set here.
    TvykMemTable* table = dsReportItems();
    table->Append();
    table->FieldByName(ReportItemColumns::mri_classkey).SetValue(ReportItemsParams.ClassKey);
    table->FieldByName(ReportItemColumns::mri_name).SetValue(ReportItemsParams.Name);
    table->FieldByName(ReportItemColumns::mri_gruppe).SetValue(ReportItemsParams.Gruppe);
    table->Post();
}

bool TvykReportItemsModelCustom::LoadReportsBoolean() {
    bool loaded = false;
    // The lambda refers to a local variable, so an override must call the handler before returning
    // when AAsync is false. The base version never calls it, which yields false.
    LoadReportsInt(false, [&loaded](bool success) { loaded = success; });
    return loaded;
}

TvykReportItemsModelXml::TvykReportItemsModelXml(
    QObject* AOwner, IvykProtocol* AProtocol,
    TvykDefaultCmdParamsHandler AGetDefaultCmdParamsHandler)
    : TvykReportItemsModelCustom(AOwner, AProtocol) {
    Construct();
    if (AGetDefaultCmdParamsHandler) {
        // The handler is asked before it is moved from; after the move the parameter can no longer
        // be relied on.
        gAppServerCmdsDefaultParams = AGetDefaultCmdParamsHandler();
        gAppServerCmdsDefaultParamsHandler = std::move(AGetDefaultCmdParamsHandler);
    }
}

void TvykReportItemsModelXml::CreateReportItemsDataSet() {
    FdsReportItems = std::make_unique<TvykMemTable>();
    FdsReportItems->setObjectName(kTableName);
    FdsReportItems->AddFieldDef(ReportItemColumns::mri_idnr, TFieldType::ftInteger);
    FdsReportItems->AddFieldDef(ReportItemColumns::mri_classkey, TFieldType::ftString, kTextSize);
    FdsReportItems->AddFieldDef(ReportItemColumns::mri_name, TFieldType::ftString, kTextSize);
    FdsReportItems->AddFieldDef(ReportItemColumns::mri_gruppe, TFieldType::ftString, kTextSize);
    FdsReportItems->AddFieldDef(ReportItemColumns::mri_template, TFieldType::ftBlob);
    FdsReportItems->Open();
}

void TvykReportItemsModelXml::LoadReportsAsync(TvykBoolHandler AFinishedHandler) {
    LoadReportsInt(true, std::move(AFinishedHandler));
}

void TvykReportItemsModelXml::SaveReportAsync(TvykBoolHandler AFinishedHandler) {
    SaveRportInt(true, std::move(AFinishedHandler));
}

bool TvykReportItemsModelXml::SaveReport() {
    bool saved = false;
    SaveRportInt(false, [&saved](bool success) { saved = success; });
    return saved;
}

void TvykReportItemsModelXml::LoadReportsInt(bool AAsync, TvykBoolHandler AFinishedHandler) {
    // The base gets no handler, so the completion cannot be reported twice.
    TvykReportItemsModelCustom::LoadReportsInt(AAsync, nullptr);
    if (!AAsync) {
        Finished(QStringLiteral("LoadReports"),
                 TvykAppServerCmdsReportFunktions::LoadReportFileList(ReportItemsParams,
                                                                      FdsReportItems.get()),
                 AFinishedHandler);
        return;
    }
    // Turns null when the model is destroyed; a late answer is then dropped and the handler is not
    // called.
    QPointer<TvykReportItemsModelXml> self(this);
    TvykAppServerCmdsReportFunktions::LoadReportFileListAsync(
        ReportItemsParams, FdsReportItems.get(),
        [self, handler = std::move(AFinishedHandler)](const TvykFunctionResult& result) {
            if (self) {
                self->Finished(QStringLiteral("LoadReports"), result, handler);
            }
        });
}

TvykFunctionResult TvykReportItemsModelXml::CurrentRow(
    TvykAppServerCmdsReportFunktions::TvykReportFileSaveParams& row) {
    TvykMemTable& table = *FdsReportItems;
    if (table.RecNo() <= 0) {
        return TvykFunctionResult::Failed(QStringLiteral("Keine Etikettenvorlage ausgewählt"));
    }
    row.Init();
    row.Classkey = table.FieldByName(ReportItemColumns::mri_classkey).AsString();
    row.Name = table.FieldByName(ReportItemColumns::mri_name).AsString();
    row.Gruppe = table.FieldByName(ReportItemColumns::mri_gruppe).AsString();
    const QByteArray bytes = table.FieldByName(ReportItemColumns::mri_template).AsBytes();
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call: the bytes 41 C3 fail.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The assignment to a QString is what runs the decoding, so hasError() has a meaning only
    // after it.
    row.Template = utf8.decode(bytes);
    if (utf8.hasError()) {
        return TvykFunctionResult::Failed(
            QStringLiteral("Etikettenvorlage %1 ist kein UTF-8-Text").arg(row.Classkey));
    }
    return TvykFunctionResult::Ok();
}

void TvykReportItemsModelXml::SaveRportInt(bool AAsync, TvykBoolHandler AFinishedHandler) {
    TvykAppServerCmdsReportFunktions::TvykReportFileSaveParams row;
    const TvykFunctionResult read = CurrentRow(row);
    // Without a usable row the handler runs before this method returns, even for an asynchronous
    // save.
    if (!read.Success) {
        Finished(QStringLiteral("SaveReport"), read, AFinishedHandler);
        return;
    }
    if (!AAsync) {
        const TvykFunctionResult ping = TvykAppServerCmdsSystem::CheckAppServerReady(false);
        // A failed ping is itself reported as the result of the save, and nothing is posted.
        Finished(QStringLiteral("SaveReport"),
                 ping.Success ? TvykAppServerCmdsReportFunktions::SaveReportFile(row) : ping,
                 AFinishedHandler);
        return;
    }
    QPointer<TvykReportItemsModelXml> self(this);
    // The row is captured by value, so moving to another record or editing the table while the
    // ping is under way does not change what is saved.
    TvykAppServerCmdsSystem::IsAppServerReadyAsync(
        true, [self, row, handler = std::move(AFinishedHandler)](const TvykFunctionResult& ping) {
            if (!self) {
                return;
            }
            if (!ping.Success) {
                self->Finished(QStringLiteral("SaveReport"), ping, handler);
                return;
            }
            TvykAppServerCmdsReportFunktions::SaveReportFileAsync(
                row, [self, handler](const TvykFunctionResult& saved) {
                    // Checked again because the model may have been freed between the ping's
                    // answer and this one.
                    if (self) {
                        self->Finished(QStringLiteral("SaveReport"), saved, handler);
                    }
                });
        });
}

void TvykReportItemsModelXml::Finished(const QString& AOperation, const TvykFunctionResult& AResult,
                                       const TvykBoolHandler& AFinishedHandler) {
    if (AResult.Success) {
        FLastError.clear();
    } else {
        FLastError = AResult.Info;
        vykProtocol().LogFehler(AOperation, AResult.Info);
    }
    // Comes last, so that the handler already finds this outcome in LastError().
    if (AFinishedHandler) {
        AFinishedHandler(AResult.Success);
    }
}
