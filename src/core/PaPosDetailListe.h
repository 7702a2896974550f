#pragma once

#include "core/AppServerDataList.h"
#include "core/DummyRecord.h"
#include "core/RowFilter.h"

#include <QString>

#include <cstdint>

class TvykMemTable;

// The detail records of one production order: the weighings saved for its
// positions and the control records of whole containers (weighing type 99).
// dsPapdBC shows the weighings only, dsPapdA (attached) every record.
class TvykPaPosDetailListe : public TAppServerDataList {
    Q_OBJECT

public:
    static constexpr std::int32_t kWiegetypKontrolle = 99;

    TvykPaPosDetailListe(QObject* AOwner, const QString& AHost, const QString& AMandant,
                         const QString& AWaagenName, std::int32_t AUserId);
    ~TvykPaPosDetailListe() override;

    // Loads the records of order APakIdNr; dsPapdBC is then filtered to the weighings.
    bool Load(std::int32_t APakIdNr);
    // Reloads the records of the order after a saved weighing.
    bool SpeichernToPapdBC(std::int32_t APakIdNr);
    // Appends one control record (type 99, controlled) locally.
    void SpeichernToPapdA(const QString& ABarcode, std::int32_t APakIdNr, std::int32_t APapIdnr,
                          std::int32_t ALzrIdnr);
    // Whole containers of position APapIdNr controlled so far.
    std::int32_t GetGanzeEinheitenKontrolliert(std::int32_t APapIdNr) const;
    // "Wiegungen: " + controlled records + " / " + all records of order APakIdNr.
    QString GetMengeOffenKontrolliert(std::int32_t APakIdNr) const;
    // One sample weighing record for the label designer.
    void MakeDummyDaten();
    // The values of that sample record.
    static TvykFieldValues DummyWerte();

    // "papd_wiegetyp < 99": the weighings, without control records.
    static TvykRowFilter WiegungenFilter();
    // The weighings narrowed to the record APapdIdNr (label printing).
    static TvykRowFilter WiegungFilter(std::int32_t APapdIdNr);
    // Puts dsPapdBC's filter back to the weighings.
    void SetWiegungenFilter();

    TvykMemTable* GetdsPapdBC() const { return FdsPapdBC; }
    TvykMemTable* dsPapdBC() const { return FdsPapdBC; }
    TvykMemTable* GetdsPapdA() const { return FdsPapdA; }
    TvykMemTable* dsPapdA() const { return FdsPapdA; }

private:
    TvykMemTable* FdsPapdBC = nullptr;  // owned through the QObject tree
    TvykMemTable* FdsPapdA = nullptr;   // attached to FdsPapdBC
};
