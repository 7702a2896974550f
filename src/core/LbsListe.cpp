#include "core/LbsListe.h"

#include "platform/memtable/MemTable.h"

TvykLbsListe::TvykLbsListe(QObject* AOwner, const QString& AHost, const QString& AMandant,
                           const QString& AWaagenName, const QString& ARestriction,
                           std::int32_t AUserId, std::int32_t ALoIdNrB, std::int32_t ALoIdNrC)
    : TAppServerDataList(AOwner, AHost, AMandant, AWaagenName, AUserId),
      FsRestrictionZusatz(ARestriction),
      FLoIdNr_B(ALoIdNrB),
      FLoIdNr_C(ALoIdNrC),
      FdsLbs(new TvykMemTable(this)),
      FdsLbsDetail(new TvykMemTable(this)) {}

TvykLbsListe::~TvykLbsListe() = default;

QString TvykLbsListe::MakeRestrictionZusatz(const QList<std::int32_t>&) {
    return {};
}

bool TvykLbsListe::Load(std::int32_t, std::int32_t, std::int32_t, TvykMemTable*, bool) {
    return false;
}

void TvykLbsListe::AddFilter(const TvykRowFilter&) {}

TvykResulArtikelInfoBigBag TvykLbsListe::GetArtikelInfos4BigBag(const QString&) {
    return {};
}

double TvykLbsListe::FreieMenge(const TvykRecordRef&) {
    return 0.0;
}

void TvykLbsListe::ResetFigures() {}
void TvykLbsListe::OldestBatchStep(const TvykRecordRef&) {}
void TvykLbsListe::SumWithStoreRestriction(std::int32_t, std::int32_t) {}
void TvykLbsListe::SumWithoutStoreRestriction(std::int32_t, std::int32_t, std::int32_t) {}
void TvykLbsListe::SetUsableBatchFilter(std::int32_t, std::int32_t, std::int32_t, TvykMemTable*,
                                        bool) {}
void TvykLbsListe::TakeFirstUsableBatch() {}
