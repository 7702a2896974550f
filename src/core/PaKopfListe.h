#pragma once

#include "core/AppServerDataList.h"
#include "core/ConstTypes.h"
#include "core/DummyRecord.h"

#include <QString>

#include <cstdint>
#include <optional>

class TvykMemTable;

// The production orders (order heads) that the application server lists for the
// terminal's view mode and area. Keeps the current order's fields at hand, stores
// order states locally and sends the stock posting of an order.
class TvykPaKopfListe : public TAppServerDataList {
    Q_OBJECT

public:
    TvykPaKopfListe(QObject* AOwner, const QString& AHost, const QString& AMandant,
                    const QString& AWaagenName, const QString& ABereich, std::int32_t AUserId);
    ~TvykPaKopfListe() override;

    // Loads the orders of AViewMode and the list's area. Right after a load no
    // order is current (PakIdNr 0) until the table's current row changes.
    bool Load(TViewModus AViewMode);
    // Resets the row count and the cached article; the other cached fields stay.
    void ClearFields();
    // Stores AStatus into the current row, locally only.
    void SpeichernStatus(std::int32_t AStatus);
    // Stores AStatus into the row of order APakIdNr, locally only, wherever the
    // list stands; the current row and PakIdNr stay. Nothing when the list does
    // not show that order.
    void SpeichernStatus(std::int32_t APakIdNr, std::int32_t AStatus);
    // Stock posting of an order ("DormakDoLagerbuchen"); APakStatus receives the
    // answer's "Status" on success and is left unchanged on failure.
    bool DoLagerbuchen(std::int32_t APakIdNr, const QString& AMandant, bool AAbgang, bool AZugang,
                       std::int32_t& APakStatus);
    // One sample order row for the label designer.
    void MakeDummyDaten();
    // The values of that sample row.
    static TvykFieldValues DummyWerte();

    TvykMemTable* GetdsPak() const { return FdsPak; }
    TvykMemTable* dsPak() const { return FdsPak; }
    std::int32_t PakIdNr() const { return FPakIdNr; }
    const QString& ArtikelBez() const { return FArtikelBez; }
    const QString& ArtikelNr() const { return FArtikelNr; }
    // The current row's "pak__ws_status"; 0 when the table is closed or has no current row.
    std::int32_t GetStatus() const;
    std::int32_t Status() const { return GetStatus(); }
    bool MitRKzAbfuell() const { return FMitRKzAbfuell; }
    bool MitRKzMischen() const { return FMitRkzMischen; }
    bool OhneKontrolle() const { return FOhneKontrolle; }
    bool WiegungA() const { return FWiegungA; }
    TViewModus ViewMode() const { return FViewMode; }
    const QString& Bereich() const { return FsBereich; }
    // Rows noted at the end of the last successful load; 0 before and during a load.
    std::int32_t RecordCount() const { return FiRecordCount; }

private:
    void FdsPakAfterScroll(TvykMemTable& ADataSet);
    void ResetCurrentOrder();

    std::int32_t FiRecordCount = 0;
    QString FArtikelNr;
    QString FArtikelBez;
    bool FMitRKzAbfuell = false;
    bool FMitRkzMischen = false;
    bool FOhneKontrolle = false;
    std::int32_t FPakIdNr = 0;
    TvykMemTable* FdsPak = nullptr;  // owned through the QObject tree
    std::optional<int> FfldPak_Id;   // position of "pak_idnr"; none until a load found it
    TViewModus FViewMode = TViewModus::vmBWiegung;
    bool FWiegungA = false;
    QString FsBereich;
};
