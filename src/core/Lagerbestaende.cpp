#include "core/Lagerbestaende.h"

#include "platform/memtable/MemTable.h"

TvykLagerbestaende::TvykLagerbestaende(QObject* AOwner, const QString& AHost,
                                       const QString& AMandant, const QString& AWaagenName,
                                       std::int32_t AUserId)
    : TAppServerDataList(AOwner, AHost, AMandant, AWaagenName, AUserId),
      FdsFixerLagerplatz(new TvykMemTable(this)),
      FdsLagerbestaende(new TvykMemTable(this)) {}

TvykLagerbestaende::~TvykLagerbestaende() = default;

bool TvykLagerbestaende::Load(std::int32_t) {
    return false;
}

std::int32_t TvykLagerbestaende::GetLagerplatz4ArtikelNrInLagerort(const QString&, std::int32_t) {
    return 0;
}

bool TvykLagerbestaende::DoArtikelManuellAbbuchen(std::int32_t, std::int32_t, std::int32_t,
                                                  std::int32_t, double) {
    return false;
}

bool TvykLagerbestaende::DoArtikelUmbuchen(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                           std::int32_t, std::int32_t, double) {
    return false;
}

bool TvykLagerbestaende::DoBestandKorrigieren(std::int32_t, std::int32_t, double) {
    return false;
}
