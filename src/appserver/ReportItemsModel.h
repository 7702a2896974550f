#pragma once

#include "appserver/AppServerCmdsReport.h"
#include "foundation/Protocol.h"

#include <functional>
#include <memory>

class TvykMemTable;

using TvykBoolHandler = std::function<void(bool)>;

// The server's report files (label templates) in one in-memory table,
// "memReportItems": mri_idnr, mri_classkey, mri_name, mri_gruppe, mri_template.
class TvykReportItemsModelCustom : public TvykComponentWithProtocol {
public:
    TvykReportItemsModelCustom(QObject* AOwner, IvykProtocol* AProtocol);
    ~TvykReportItemsModelCustom() override;

    virtual TvykMemTable* dsReportItems() const { return FdsReportItems.get(); }
    void RefreshData() { RefreshDataInt(); }
    // Appends and posts a row with the filter's class key, name and group.
    void MakeNewReportItem();
    // Loads the list synchronously; true on success.
    bool LoadReportsBoolean();

    TReportItemsParams ReportItemsParams;

protected:
    // Called by the derived constructor (a base constructor cannot reach the
    // derived class's override).
    void Construct() { CreateReportItemsDataSet(); }
    virtual void CreateReportItemsDataSet() {}
    virtual void RefreshDataInt() {}
    virtual void LoadReportsInt(bool AAsync, TvykBoolHandler AFinishedHandler);

    std::unique_ptr<TvykMemTable> FdsReportItems;
};

// The report files of the application server, loaded with "ReportFileListGet"
// and saved row by row with "PingDB" and "ReportFilePost".
class TvykReportItemsModelXml : public TvykReportItemsModelCustom {
public:
    static inline const QString kTableName = QStringLiteral("memReportItems");
    static constexpr int kTextSize = 60;

    // AGetDefaultCmdParamsHandler, when given, supplies the parameters of every
    // command of the store from now on (it is asked once per command).
    TvykReportItemsModelXml(QObject* AOwner, IvykProtocol* AProtocol,
                            TvykDefaultCmdParamsHandler AGetDefaultCmdParamsHandler);

    // Completions run exactly once on the main thread, unless the model has been
    // freed before the answer came.
    void LoadReportsAsync(TvykBoolHandler AFinishedHandler);
    void SaveReportAsync(TvykBoolHandler AFinishedHandler);
    // Synchronous save of the current row ("Ping", then "ReportFilePost").
    bool SaveReport();

    // Why the last load or save failed ("code - text"); empty after a success.
    const QString& LastError() const { return FLastError; }

protected:
    void CreateReportItemsDataSet() override;
    void RefreshDataInt() override {}
    void LoadReportsInt(bool AAsync, TvykBoolHandler AFinishedHandler) override;
    void SaveRportInt(bool AAsync, TvykBoolHandler AFinishedHandler);

private:
    // The current row as save parameters; fails without a row or when the
    // template is not UTF-8 text (it would not come back byte for byte).
    TvykFunctionResult CurrentRow(TvykAppServerCmdsReportFunktions::TvykReportFileSaveParams& row);
    void Finished(const QString& AOperation, const TvykFunctionResult& AResult,
                  const TvykBoolHandler& AFinishedHandler);

    QString FLastError;
};
