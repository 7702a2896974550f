#pragma once

#include "appserver/CmdParams.h"
#include "core/AppServerDataList.h"
#include "core/RowFilter.h"

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>

class TvykMemTable;
class TvykRecordRef;

// The stock batches of one goods-receipt reference: free quantity per storage
// place and per configured store, the oldest batch with free stock, and the usable
// batches as a filtered view (dsLbs over dsLbsDetail).
class TvykLbsListe : public TAppServerDataList {
    Q_OBJECT

public:
    // ARestriction: further stores as "lp_lo_idnr = <id>" joined with " OR "
    // (MakeRestrictionZusatz); empty for none.
    TvykLbsListe(QObject* AOwner, const QString& AHost, const QString& AMandant,
                 const QString& AWaagenName, const QString& ARestriction, std::int32_t AUserId,
                 std::int32_t ALoIdNrB, std::int32_t ALoIdNrC);
    ~TvykLbsListe() override;

    // The extra store restriction for the given store ids (ids of 0 or below are
    // left out): "lp_lo_idnr = 2 OR lp_lo_idnr = 3".
    static QString MakeRestrictionZusatz(const QList<std::int32_t>& ALoIdNrs);

    // Loads the batches of reference ALzrIdNr for issuing store ALoIdNr, optionally
    // one storage place ALpIdNr (0: any). AdsPap (may be null) is the position
    // table whose packing size decides which batches are usable; AFilterStklg seeks
    // the oldest batch only among batches holding a whole container.
    bool Load(std::int32_t ALzrIdNr, std::int32_t ALoIdNr, std::int32_t ALpIdNr,
              TvykMemTable* AdsPap, bool AFilterStklg);
    // Narrows the usable batches by AFilter and seeks the oldest batch among them
    // again; LbsIdNr and LpIdNr follow the first batch still usable.
    void AddFilter(const TvykRowFilter& AFilter);
    // The BigBag dosing data of the loaded article (ArtikelNr); AArtikelNr is the
    // article number the result carries.
    TvykResulArtikelInfoBigBag GetArtikelInfos4BigBag(const QString& AArtikelNr);

    TvykMemTable* GetdsLbs() const { return FdsLbs; }
    TvykMemTable* dsLbs() const { return FdsLbs; }
    TvykMemTable* dsLbsDetail() const { return FdsLbsDetail; }
    // The usable-batch filter as text (for the trace); empty when none is set.
    const QString& FilterText() const { return FFilter.Text; }
    const QString& RestrictionZusatz() const { return FsRestrictionZusatz; }
    const QString& ArtikelNr() const { return FArtikelNr; }
    double MengeFV() const { return FMengeFV; }
    double MengeFV_B() const { return FMengeFV_B; }
    double MengeFV_C() const { return FMengeFV_C; }
    double MengeFV_LzrGesamt() const { return FMengeFV_LzrGesamt; }
    // Receipt date of the oldest batch with free stock; null when none.
    const QDate& ChargenDatumMin() const { return FChargenDatumMin; }
    std::int32_t CharegeDatumMinLzr() const { return FCharegeDatumMinLzr; }
    std::int32_t LpIdNr() const { return FLpIdNr; }
    const QString& LpKz() const { return FLpKz; }
    std::int32_t LzrIdNr() const { return FLzrIdNr; }
    std::int32_t LbsIdNr() const { return FLbsIdNr; }
    std::int32_t LoIdNrB() const { return FLoIdNr_B; }
    std::int32_t LoIdNrC() const { return FLoIdNr_C; }

    // Free quantity of a batch row: menge_lbs_fv - menge_kom.
    static double FreieMenge(const TvykRecordRef& ARow);

private:
    void ResetFigures();
    void OldestBatchStep(const TvykRecordRef& ARow);
    void SumWithStoreRestriction(std::int32_t ALzrIdNr, std::int32_t ALoIdNr);
    void SumWithoutStoreRestriction(std::int32_t ALzrIdNr, std::int32_t ALoIdNr,
                                    std::int32_t ALpIdNr);
    void SetUsableBatchFilter(std::int32_t ALzrIdNr, std::int32_t ALoIdNr, std::int32_t ALpIdNr,
                              TvykMemTable* AdsPap, bool AFilterStklg);
    void TakeFirstUsableBatch();

    QString FsRestrictionZusatz;
    QString FArtikelNr;
    QDate FChargenDatumMin;
    std::int32_t FCharegeDatumMinLzr = 0;
    std::int32_t FLoIdNr_B = 0;
    std::int32_t FLoIdNr_C = 0;
    std::int32_t FLpIdNr = 0;
    QString FLpKz;
    std::int32_t FLzrIdNr = 0;
    std::int32_t FLbsIdNr = 0;
    double FMengeFV = 0.0;
    double FMengeFV_B = 0.0;
    double FMengeFV_C = 0.0;
    double FMengeFV_LzrGesamt = 0.0;
    TvykMemTable* FdsLbs = nullptr;        // attached to FdsLbsDetail
    TvykMemTable* FdsLbsDetail = nullptr;  // owned through the QObject tree
    TvykRowFilter FFilter;                 // the usable-batch filter of dsLbs
};
